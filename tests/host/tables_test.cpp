/*
 * Checks the table dictionary without opening a database: names must not repeat, key fields must
 * exist, and the fields of certain tables must start at fixed bytes of the record image. The sizes
 * from imageBytes are added in the order in which the fields are declared, with no padding between
 * them. Inserting, moving or widening a field therefore shifts those after it and fails the layout
 * cases.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "suite/dictionary/schema.h"

namespace qx::dict {
namespace {

// Bytes of a field in a record image: each text keeps a terminator after its characters.
int imageBytes(const FieldDef& f) {
  // A text of width 20 takes 21 bytes. The switch has no default, so a compiler can warn when a
  // new field type is not handled.
  switch (f.type) {
    case FieldType::Text: return f.width + 1;
    case FieldType::Real: return 8;
    case FieldType::Date:
    case FieldType::Long: return 4;
    case FieldType::Flag: return 1;
  }
  return 0;
}

// The start of a field is the sum of the sizes before it: in ENL, FACTOR at 78 takes 8 bytes and
// FACTOR_SI follows at 86. An unknown name gives -1, which no layout expects.
int position(const TableDef& t, const std::string& field) {
  int pos = 0;
  for (const FieldDef& f : t.fields) {
    if (f.name == field) return pos;
    pos += imageBytes(f);
  }
  return -1;
}

int length(const TableDef& t) {
  int n = 0;
  for (const FieldDef& f : t.fields) n += imageBytes(f);
  return n;
}

TEST(Tables, NamesAreUniqueAndEveryKeyFieldExists) {
  std::set<std::string> prefixes;
  for (const TableDef& t : allTables()) {
    // Inserting into a set reports false for a name it already holds. Prefixes are compared across
    // all tables, fields and keys only within their own table.
    EXPECT_TRUE(prefixes.insert(t.prefix).second) << t.prefix;
    std::set<std::string> fields;
    for (const FieldDef& f : t.fields) {
      EXPECT_TRUE(fields.insert(f.name).second) << t.prefix << "." << f.name;
      // Rows have an ID column outside the dictionary, by which other tests sort, so a declared
      // field may not take that name.
      EXPECT_NE("ID", f.name) << t.prefix;
      if (f.type == FieldType::Text) {
        EXPECT_GT(f.width, 0) << t.prefix << "." << f.name;
      }
    }
    std::set<std::string> keys;
    for (const KeyDef& k : t.keys) {
      EXPECT_TRUE(keys.insert(k.name).second) << t.prefix << ":" << k.name;
      EXPECT_FALSE(k.fields.empty()) << t.prefix << ":" << k.name;
      for (const std::string& f : k.fields) EXPECT_GE(t.fieldIndex(f), 0) << t.prefix << ":" << k.name << " " << f;
    }
  }
}

// The positions may cover just some of the fields; the total length also catches a change after
// the last one listed.
struct Layout {
  const char* table;
  int length;
  std::vector<std::pair<const char*, int>> positions;
};

class RecordImage : public ::testing::TestWithParam<Layout> {};

// The change log receives the records of the module's tables at these positions.
TEST_P(RecordImage, FieldsSitAtTheirPositions) {
  const Layout& l = GetParam();
  const TableDef& t = tableDef(l.table);
  EXPECT_EQ(l.length, length(t));
  for (auto [field, pos] : l.positions) EXPECT_EQ(pos, position(t, field)) << l.table << ":" << field;
}

// The table's name becomes the name of the test case, so each table can be listed only once.
INSTANTIATE_TEST_SUITE_P(
    Module, RecordImage,
    ::testing::Values(
        Layout{"ENL", 1301, {{"ARH_CONT", 17}, {"FACTOR", 78}, {"FACTOR_SI", 86}, {"REL_SINDICAL", 94},
                             {"ARH_MTO", 115}, {"AGRUP_MTO", 176}, {"AGRUP_MTO_AJ", 181}, {"ARH_MUTRA", 186},
                             {"AGRUP_MUTRA", 247}, {"ARH_VIV", 410}, {"AGRUP_VIV", 471}, {"AGRUP_VIV_CE", 476},
                             {"AGRUP_VIV_ES", 481}, {"ARH_PRE", 486}, {"AGRUP_PRE", 547}, {"ARH_SAL", 552},
                             {"AGRUP_SAL", 613}, {"ARH_COOP", 618}, {"AGRUP_COOP", 679}, {"ARH_EMP", 750},
                             {"F_CAMB_REG", 821}, {"AGRUP_AJUSTE", 825}}},
        Layout{"CCM", 42, {{"AREA", 0}, {"CCOSTO", 21}}},
        Layout{"DEN", 72, {{"CONCEPTO", 0}, {"GRUPO", 5}, {"CUENTA", 8}, {"TERCERO", 25}, {"TIPO_TERC", 46},
                           {"CUENTA_CR", 48}, {"COMPROBANTE", 65}}},
        Layout{"CPI", 10, {{"CPT_ANT", 0}, {"CLS_PRS", 5}}},
        Layout{"NIP", 56, {{"PTH_TXT", 2}, {"NMB_TXT", 43}}},
        Layout{"DTX", 63 + 61, {{"NIVEL", 0}, {"VALOR", 21}, {"COMPANIA", 42}}}),
    [](const auto& info) { return std::string(info.param.table); });

}  // namespace
}  // namespace qx::dict
