/*
 * Runs one transaction on the connection of database(): the constructor begins it, commit() ends
 * it, and the destructor rolls back whatever is still open.
 */
#include "suite/dictionary/transaction.h"

#include "platform/db/database.h"
#include "suite/dictionary/database.h"
#include "suite/dictionary/error_reporter.h"
#include "suite/dictionary/table.h"

namespace qx::dict {

WriteTransaction::WriteTransaction() {
  try {
    c_ = &database()->connection();
    c_->begin();
    open_ = true;
  } catch (const db::Error& e) {
    tableErrorReporter().report(kWriteFailed, std::string("NO SE PUDO INICIAR LA TRANSACCION: ") + e.what());
  }
}

WriteTransaction::~WriteTransaction() {
  if (!open_) return;
  try {
    c_->rollback();
  } catch (...) {
  }
}

bool WriteTransaction::commit() {
  if (!open_) return false;
  // Cleared before the attempt, so whatever the outcome the destructor does not roll back again
  // and a second commit() returns false.
  open_ = false;
  try {
    c_->commit();
    return true;
  } catch (const db::Error& e) {
    try {
      if (c_->inTransaction()) c_->rollback();
    } catch (...) {
    }
    tableErrorReporter().report(kWriteFailed, std::string("NO SE PUDO CONFIRMAR LA TRANSACCION: ") + e.what());
    return false;
  }
}

}  // namespace qx::dict
