/*
 * Joins the payroll, loan, module and suite table lists into one vector, built on the first call
 * and returned by reference from then on.
 */
#include "suite/dictionary/tables_parts.h"

namespace qx::dict {

const std::vector<TableDef>& allTables() {
  static const std::vector<TableDef> all = [] {
    std::vector<TableDef> v;
    for (auto part : {tables::payrollTables, tables::loanTables, tables::moduleTables, tables::suiteTables}) {
      std::vector<TableDef> p = part();
      v.insert(v.end(), std::make_move_iterator(p.begin()), std::make_move_iterator(p.end()));
    }
    return v;
  }();
  return all;
}

}  // namespace qx::dict
