// A unit of writes on the module's database: every write the calling thread's access objects
// (and the consecutive numbers of OGENCNS) make between its start and commit() lands together,
// or none does.
//
//   dict::WriteTransaction tx;
//   if (mpc.putIf(stillPending) == Table::PutIf::Written && msp.add() && tx.commit()) ...
//   // leaving the scope without commit() undoes every write since the start
//
// Writers are serialised by the database: on SQLite the transaction takes the write lock when it
// starts; on PostgreSQL a row written here stays locked for other writers until the end.
// REQUIRES: no other transaction is open on the thread's connection; used by one thread.
#pragma once
#include <string>

namespace qx::db {
class Connection;
}

namespace qx::dict {

class WriteTransaction {
 public:
  // Starts the transaction. A database that refuses goes to the table error reporter; the
  // transaction is then not open and commit() returns false.
  WriteTransaction();
  // Rolls back unless committed.
  ~WriteTransaction();
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;

  // True when everything was written; false (reported) when the database refused the commit,
  // which then undoes the whole unit.
  bool commit();
  bool open() const { return open_; }

 private:
  db::Connection* c_ = nullptr;
  bool open_ = false;
};

}  // namespace qx::dict
