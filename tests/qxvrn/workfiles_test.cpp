/*
 * Checks the MEK, ANN and ENN work file records and the indexed files that hold them. The layout
 * tests pin each record to an exact byte string: text is padded with blanks on the right or cut to
 * width, amounts are packed decimals, dates are 4-byte day numbers. The file tests write records
 * to a temporary directory and read them back by key: set() positions, next() reads forward from
 * there, and the caller's loop decides when to stop.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/date.h"
#include "platform/core/text.h"
#include "platform/files/temp_dir.h"
#include "qxvrn/accounting/enn.h"
#include "qxvrn/consolidation/ann.h"
#include "qxvrn/consolidation/mek.h"

namespace qx::vrn {
namespace {

using qx::testing::TempDir;

// The length is passed because the packed literals contain zero bytes, and a string built from the
// pointer alone would end at the first one.
std::string bin(const char* s, std::size_t n) { return std::string(s, n); }

// Packed decimals hold two digits a byte and end in a sign nibble, C for plus and D for minus,
// with the decimals implied. CANTIDAD 2.5 becomes 250 and ends in 25 0C; VALOR -1234567.89 ends in
// 78 9D. F_LIQ is little-endian: 81527 is hex 13E77, written 77 3E 01 00.
TEST(WorkFileLayouts, MekRecordByteForByte) {
  MekRecord r;
  r.TIPO = "01";
  r.CLASE = "02";
  r.BANCO = "00701";  // bank and branch joined: first 4 kept
  r.CTA_BCO = "123456789";
  r.ANO = "2024";
  r.MES = "03";
  r.PERIODO = "2";
  r.EMPLEADO = "1234567890123";  // 13 characters: cut to 12
  r.CONCEPTO = "001";
  r.CANTIDAD = 2.5;
  r.HORAS = 8.5;
  r.VALOR = -1234567.89;
  r.F_LIQ = qx::dayNumber(2024, 3, 15);
  r.CCOSTO = "A100";
  r.CUENTA = "51050601";
  r.DPTO = "ADM";
  r.MES_CONTABLE = "03";
  r.TIPO_C = "D";
  r.TP_NOVED = "1";
  r.N_PRESTAMO = "200600000123";
  const std::string expected = std::string("0102") + "0070" + "123456789      " + "2024" + "03" +
                               "2 " + "123456789012" + "001 " +
                               bin("\x00\x00\x00\x00\x25\x0C", 6) +      // CANTIDAD 2.50
                               bin("\x00\x00\x00\x85\x0C", 5) +          // HORAS 8.50
                               bin("\x00\x00\x12\x34\x56\x78\x9D", 7) +  // VALOR -1234567.89
                               bin("\x77\x3E\x01\x00", 4) +              // F_LIQ day 81527
                               "A100  " + "51050601     " + "ADM" + "03" + "D" + "1" + "20060000";
  ASSERT_EQ(expected.size(), 103u);
  EXPECT_EQ(r.pack(), expected);
  // Unpacking keeps the padding, and what pack() cut is lost: N_PRESTAMO keeps 8 of its 12
  // characters. Packing the result again must still give the same bytes.
  MekRecord u = MekRecord::unpack(expected);
  EXPECT_EQ(u.PERIODO, "2 ");
  EXPECT_EQ(u.EMPLEADO, "123456789012");
  EXPECT_EQ(u.VALOR, -1234567.89);
  EXPECT_EQ(u.F_LIQ, 81527);
  EXPECT_EQ(u.N_PRESTAMO, "20060000");
  EXPECT_EQ(u.pack(), expected);
  // Groups are read as joined neighbours: TP_CL is TIPO and CLASE, PER_PRO is ANO, MES and the
  // padded PERIODO, while CIA and RESTO split EMPLEADO after its fourth character.
  EXPECT_EQ(u.TP_CL(), "0102");
  EXPECT_EQ(u.PER_PRO(), "2024032 ");
  EXPECT_EQ(u.CIA(), "1234");
  EXPECT_EQ(u.RESTO(), "56789012");
}

// A cleared number is not blank: each packed field still needs its plus sign C, and the date is
// four zero bytes. The 47 blanks are the text before CANTIDAD, the 34 those after F_LIQ.
TEST(WorkFileLayouts, ClearedMekRecordIsBlanksAndZeros) {
  const std::string expected = std::string(47, ' ') + bin("\x00\x00\x00\x00\x00\x0C", 6) +
                               bin("\x00\x00\x00\x00\x0C", 5) +
                               bin("\x00\x00\x00\x00\x00\x00\x0C", 7) + std::string(4, '\0') +
                               std::string(34, ' ');
  EXPECT_EQ(MekRecord{}.pack(), expected);
}

TEST(WorkFileLayouts, AnnRecordByteForByte) {
  AnnRecord r;
  r.TP_CL = "0102";
  r.PER_PRO = "20240302";
  r.CCOSTO = "A100";
  r.GRUPO = "01";
  r.CONCEPTO = "041";
  r.CUENTA = "2215";
  r.TIPO_C = "D";
  r.VALOR = -500.5;
  r.HORAS = 12.25;
  const std::string expected = std::string("0102") + "20240302" + "A100  " + "01" + "041 " +
                               "2215            " + "D" +
                               bin("\x00\x00\x00\x00\x50\x05\x0D", 7) +  // VALOR -500.50
                               bin("\x00\x01\x22\x5C", 4);              // HORAS 12.25
  ASSERT_EQ(expected.size(), 52u);
  EXPECT_EQ(r.pack(), expected);
  AnnRecord u = AnnRecord::unpack(expected);
  EXPECT_EQ(u.VALOR, -500.5);
  EXPECT_EQ(u.HORAS, 12.25);
  EXPECT_EQ(u.CPTO_CTA(), "041 2215            ");
  EXPECT_EQ(u.pack(), expected);
}

TEST(WorkFileLayouts, EnnRecordByteForByte) {
  EnnRecord r;
  r.COMPROBANTE = "00012";
  r.CUENTA = "2505050000000001X";  // 17 characters: cut to 16
  r.CCOSTO = "00000";
  r.TERCERO = "800123456";
  r.TIPO_TERCERO = "N";
  r.SEMANA = "07";
  r.FECHA = qx::dayNumber(2006, 3, 15);
  // Thirteen digits, the most that 7 packed bytes hold, so this also covers a VALOR with no
  // leading zeros.
  r.VALOR = -98765432109.87;
  r.AJUSTE_D = "S";
  r.GRUPO = "03";
  r.CONCEPTO = "0100";
  r.EMPLEADO = "000123";
  const std::string expected = std::string("00012") + "2505050000000001" + "00000 " +
                               "800123456   " + "N" + "07" +
                               bin("\xC8\x24\x01\x00", 4) +              // FECHA day 74952
                               bin("\x98\x76\x54\x32\x10\x98\x7D", 7) +  // VALOR
                               "S" + "03" + "0100" + bin("\x00\x00\x00\x0C", 4) +  // HORAS 0
                               "000123      ";
  ASSERT_EQ(expected.size(), 76u);
  EXPECT_EQ(r.pack(), expected);
  EnnRecord u = EnnRecord::unpack(expected);
  EXPECT_EQ(u.VALOR, -98765432109.87);
  EXPECT_EQ(u.FECHA, 74952);
  EXPECT_EQ(u.pack(), expected);
}

TEST(WorkFileLayouts, KeysAreNamedAndCoverTheirFields) {
  struct Case {
    const files::FileLayout& layout;
    std::vector<std::string> names;
    std::vector<std::size_t> lengths;
  } cases[] = {
      {MekRecord::layout(), {"MEK:LLAVE", "MEK:LLAVE1", "MEK:LLAVE2", "MEK:LLAVE3"}, {16, 16, 24, 12}},
      {AnnRecord::layout(), {"ANN:LLAVE", "ANN:LLAVE1", "ANN:LLAVE2"}, {24, 34, 26}},
      {EnnRecord::layout(), {"ENN:LLAVE", "ENN:LLAVE1"}, {39, 17}},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(c.layout.keys.size(), c.names.size());
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(c.layout.keys[i].name, c.names[i]);
      EXPECT_EQ(c.layout.keys[i].length(), c.lengths[i]) << c.names[i];
    }
  }
}

// The field tables against the offsets of the record layouts.
TEST(WorkFileLayouts, FieldTablesGiveTheLayoutOffsets) {
  // Each offset is the sum of the widths before it: MEK:CTA_BCO starts at 8 and takes 15 bytes, so
  // MEK:ANO starts at 23.
  struct Case {
    const files::FieldTable& table;
    std::vector<std::pair<std::string, std::size_t>> fields;  // name, offset
  } cases[] = {
      {MekRecord::fields(),
       {{"MEK:TIPO", 0}, {"MEK:CLASE", 2}, {"MEK:BANCO", 4}, {"MEK:CTA_BCO", 8}, {"MEK:ANO", 23},
        {"MEK:MES", 27}, {"MEK:PERIODO", 29}, {"MEK:EMPLEADO", 31}, {"MEK:CONCEPTO", 43},
        {"MEK:CANTIDAD", 47}, {"MEK:HORAS", 53}, {"MEK:VALOR", 58}, {"MEK:F_LIQ", 65}, {"MEK:CCOSTO", 69},
        {"MEK:CUENTA", 75}, {"MEK:DPTO", 88}, {"MEK:MES_CONTABLE", 91}, {"MEK:TIPO_C", 93},
        {"MEK:TP_NOVED", 94}, {"MEK:N_PRESTAMO", 95}}},
      {AnnRecord::fields(),
       {{"ANN:TP_CL", 0}, {"ANN:PER_PRO", 4}, {"ANN:CCOSTO", 12}, {"ANN:GRUPO", 18}, {"ANN:CONCEPTO", 20},
        {"ANN:CUENTA", 24}, {"ANN:TIPO_C", 40}, {"ANN:VALOR", 41}, {"ANN:HORAS", 48}}},
      {EnnRecord::fields(),
       {{"ENN:COMPROBANTE", 0}, {"ENN:CUENTA", 5}, {"ENN:CCOSTO", 21}, {"ENN:TERCERO", 27},
        {"ENN:TIPO_TERCERO", 39}, {"ENN:SEMANA", 40}, {"ENN:FECHA", 42}, {"ENN:VALOR", 46},
        {"ENN:AJUSTE_D", 53}, {"ENN:GRUPO", 54}, {"ENN:CONCEPTO", 56}, {"ENN:HORAS", 60},
        {"ENN:EMPLEADO", 64}}},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(c.table.size(), c.fields.size()) << c.table.code();
    for (std::size_t i = 0; i < c.fields.size(); ++i) {
      EXPECT_EQ(c.table[static_cast<int>(i)].name, c.fields[i].first);
      EXPECT_EQ(c.table[static_cast<int>(i)].offset, c.fields[i].second) << c.fields[i].first;
    }
  }
  // A group in a key is one text segment over its fields (ANN:CPTO_CTA).
  const files::KeySegment cptoCta = AnnRecord::layout().keys[AnnFile::LLAVE1].segments[3];
  // ANN:CONCEPTO covers bytes 20 to 23 and ANN:CUENTA 24 to 39, so the joined segment is 20 bytes
  // long.
  EXPECT_EQ(cptoCta.offset, 20u);
  EXPECT_EQ(cptoCta.length, 20u);
}

MekRecord mek(const char* emp, const char* cpt, double valor, const char* per = "02") {
  MekRecord r;
  r.TIPO = "01";
  r.CLASE = "01";
  r.ANO = "2024";
  r.MES = "03";
  r.PERIODO = per;
  r.EMPLEADO = emp;
  r.CONCEPTO = cpt;
  r.VALOR = valor;
  return r;
}

// Two of the four records share employee 000100 and concept 0001, and add() must accept both.
// Closing and reopening shows that buffered adds reached the file.
TEST(WorkFiles, MekReadByEmployeeAndConceptWithDuplicates) {
  TempDir dir;
  MekFile f;
  ASSERT_TRUE(f.openOrStop(dir.file("MEK0101")));
  f.setBuffered(true);
  for (const auto& r : {mek("000200", "0001", 1.0), mek("000100", "0002", 2.0, "01"),
                        mek("000100", "0001", 1000.40), mek("000100", "0001", 2000.20)})
    ASSERT_TRUE(f.add(r));
  ASSERT_TRUE(f.close());
  ASSERT_TRUE(f.open(dir.file("MEK0101")));
  EXPECT_EQ(f.records(), 4u);

  // The sum of one employee's concept, read forward from the key.
  f.set(MekFile::LLAVE, mek("000100", "0001", 0), 2);
  // next() runs on past the wanted key, so the loop has to compare it itself. Fields come back
  // padded to their width, which is why textEq() is used here and rtrimmed() below rather than a
  // plain comparison.
  MekRecord r;
  double sum = 0;
  while (f.next(r) && textEq(r.EMPLEADO, "000100") && textEq(r.CONCEPTO, "0001")) sum += r.VALOR;
  EXPECT_DOUBLE_EQ(sum, 3000.60);

  // By period: the one record of period 01 first.
  f.set(MekFile::LLAVE3);
  std::vector<std::string> order;
  while (f.next(r)) order.push_back(rtrimmed(r.PERIODO) + ":" + rtrimmed(r.EMPLEADO));
  // Within period 02 employee 000200 comes before 000100: records with an equal LLAVE3 are read in
  // the order they were added, not by employee.
  EXPECT_EQ(order, (std::vector<std::string>{"01:000100", "02:000200", "02:000100", "02:000100"}));
}

TEST(WorkFiles, AnnClearingOfOnePeriodKeepsTheOthers) {
  TempDir dir;
  AnnFile f;
  ASSERT_TRUE(f.open(dir.file("ANN0101")));
  auto ann = [](const char* per, const char* cc, double v) {
    AnnRecord r;
    r.TP_CL = "0101";
    r.PER_PRO = per;
    r.CCOSTO = cc;
    r.GRUPO = "01";
    r.CONCEPTO = "0001";
    r.VALOR = v;
    return r;
  };
  for (const auto& r : {ann("20240301", "A1", 1), ann("20240302", "B1", 2), ann("20240302", "A1", 3),
                        ann("20240401", "A1", 4)})
    ASSERT_TRUE(f.add(r));
  AnnRecord probe;
  probe.TP_CL = "0101";
  probe.PER_PRO = "20240302";
  // Just the first two key parts count, so the blank CCOSTO of the probe plays no role and reading
  // starts at the first record of the period.
  f.set(AnnFile::LLAVE, probe, 2);
  // remove() takes out the record just read, and next() still finds the one after it. Plain ==
  // works here because both values fill their fields, 4 and 8 characters, leaving no padding.
  AnnRecord r;
  while (f.next(r) && r.TP_CL == "0101" && r.PER_PRO == "20240302") ASSERT_TRUE(f.remove());
  EXPECT_EQ(f.records(), 2u);
  f.set();
  std::vector<double> left;
  while (f.next(r)) left.push_back(r.VALOR);
  EXPECT_EQ(left, (std::vector<double>{1, 4}));
}

// Text too long for its field is cut, but a number too large makes add() fail: nothing is written
// and the error names the field.
TEST(WorkFiles, AValueThatDoesNotFitIsNotAdded) {
  TempDir dir;
  AnnFile f;
  ASSERT_TRUE(f.open(dir.file("ANN")));
  AnnRecord r;
  r.HORAS = 100000;  // 7 digits with 2 decimals hold up to 99999.99
  EXPECT_FALSE(f.add(r));
  EXPECT_NE(f.error().text.find("ANN:HORAS"), std::string::npos) << f.error().text;
  EXPECT_EQ(f.records(), 0u);
}

// The block ends the first file object before the others open the same path. The message names the
// path and the kind that was expected, not the kind found.
TEST(WorkFiles, EachFileRefusesTheOthers) {
  TempDir dir;
  {
    MekFile m;
    ASSERT_TRUE(m.open(dir.file("W")));
  }
  AnnFile a;
  EXPECT_FALSE(a.open(dir.file("W")));
  EnnFile e;
  EXPECT_FALSE(e.open(dir.file("W")));
  EXPECT_EQ(e.error().text, dir.file("W") + ": no es un archivo de trabajo ENN");
}

}  // namespace
}  // namespace qx::vrn
