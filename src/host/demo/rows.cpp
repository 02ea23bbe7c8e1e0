/*
 * Buffers the rows of one table and writes them as multi-row INSERT statements. The constructor
 * turns column names into positions in the table's shape, row() appends values to one flat list,
 * and flush() builds the statement and binds that list. A full batch is flushed by row() itself,
 * so the caller must call flush() after the last row to write the remainder.
 */
#include "host/demo/rows.h"

#include <algorithm>
#include <stdexcept>

#include "suite/dictionary/schema.h"

namespace qx::host::demo {

// The batch size keeps a statement near 2000 parameters: 30 columns give 2000 / 30 = 66 rows, or
// 1980 values. A table wider than 2000 columns would still get one row per statement. The column
// list must not be empty, since its size is the divisor.
Inserter::Inserter(db::Connection& c, std::string table, const std::vector<std::string>& columns,
                   std::map<std::string, std::int64_t>& counts)
    : c_(c), table_(std::move(table)), shape_(dict::shapeOf(dict::tableDef(table_))), counts_(counts) {
  for (const std::string& name : columns) {
    int col = shape_.find(name);
    if (col < 0) throw std::logic_error("columna " + name + " inexistente en " + table_);
    columns_.push_back(col);
  }
  // Both backends take some thousands of parameters per statement.
  perBatch_ = std::max<std::size_t>(1, 2000 / columns_.size());
}

void Inserter::row(std::vector<Value> values) {
  if (values.size() != columns_.size())
    throw std::logic_error("fila de " + table_ + " con " + std::to_string(values.size()) + " valores");
  for (Value& v : values) pending_.push_back(std::move(v));
  if (++rows_ == perBatch_) flush();
}

void Inserter::flush() {
  if (!rows_) return;
  db::Statement s = db::Insert(shape_).columns(columns_).rows(rows_).build(c_.dialect());
  s.params = std::move(pending_);
  c_.execute(s);
  // Counted after execute() returns, so a rejected statement adds nothing.
  counts_[table_] += static_cast<std::int64_t>(rows_);
  pending_.clear();
  rows_ = 0;
}

}  // namespace qx::host::demo
