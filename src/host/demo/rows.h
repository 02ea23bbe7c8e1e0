// Rows of the demo written in batches: many rows per INSERT, in statements of the builder.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/date.h"
#include "platform/core/text.h"
#include "platform/db/statement.h"

namespace qx::host::demo {

using db::Value;

// Values of the four kinds as the tables store them.
inline Value S(std::string_view s) { return Value(rtrimmed(s)); }
inline Value I(std::int64_t n) { return Value(n); }
inline Value R(double d) { return Value(d); }
inline Value D(std::int32_t day) { return day ? Value(isoDate(day)) : Value(); }

// The rows of one table of the dictionary, given column by column in the order named; counted
// per table in counts when written.
class Inserter {
 public:
  // REQUIRES: the table and its columns are in the dictionary.
  Inserter(db::Connection& c, std::string table, const std::vector<std::string>& columns,
           std::map<std::string, std::int64_t>& counts);
  Inserter(const Inserter&) = delete;
  Inserter& operator=(const Inserter&) = delete;

  // REQUIRES: one value per column.
  void row(std::vector<Value> values);
  // Writes the rows given since the last flush.
  void flush();

 private:
  db::Connection& c_;
  std::string table_;
  db::TableShape shape_;
  std::vector<int> columns_;
  std::map<std::string, std::int64_t>& counts_;
  std::size_t perBatch_ = 1;
  std::size_t rows_ = 0;
  std::vector<Value> pending_;
};

}  // namespace qx::host::demo
