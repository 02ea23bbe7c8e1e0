// A fresh database with the suite's tables as the module's database, and rows put in by field name.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "suite/dictionary/database.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/migrations.h"
#include "suite/dictionary/table.h"
#include "support/test_db.h"

namespace qx::test {

using FieldValues = std::vector<std::pair<std::string, db::Value>>;

// Fields not named keep what clear() leaves. The assertion returns from this function only: after
// a failure the calling test goes on unless it checks for it.
inline void putRow(std::string_view prefix, const FieldValues& values) {
  dict::Table t(dict::tableDef(prefix));
  t.rec().clear();
  for (const auto& [field, v] : values) t.rec().setValue(t.rec().index(field), v);
  ASSERT_TRUE(t.add()) << prefix;
}

inline std::int64_t rowCount(std::string_view prefix) {
  dict::Table t(dict::tableDef(prefix));
  return t.count();
}

class SuiteDbTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::vector<dict::TableDef> defs;
    // A table is created for the tests only if its prefix is in this list, so add it here before
    // using it in putRow or in a procedure.
    for (const char* p : {"USR", "PRC", "DER", "SPR", "SCC", "SFL", "SFC", "LOG", "CNS", "DOC", "EST", "INS", "EMP",
                          "HSL", "PCD", "CMP", "NOM", "CPR", "CPC", "AGC", "CPT", "RSI", "PLT", "DTX", "DTS"})
      defs.push_back(dict::tableDef(p));
    dict::ensureSchema(db(), defs);
    dict::useDatabase(database());
  }
  void TearDown() override {
    // Must come before the base TearDown, so the dictionary no longer refers to the database when
    // that one is put away.
    dict::useDatabase(nullptr);
    BackendTest::TearDown();
  }
};

}  // namespace qx::test
