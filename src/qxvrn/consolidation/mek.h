// MEK, the consolidated movement of a payroll period: one 103-byte record per liquidated movement
// row and per adjustment, written by the consolidation and read by the cost-centre generation,
// the accounting generation and the export links.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/keyed_file.h"
#include "platform/files/record_file.h"
#include "platform/files/record_layout.h"

namespace qx::vrn {

// The MEK record: field, kind, width in bytes, in record order (offsets follow from the widths).
#define QXVRN_MEK_FIELDS(F)                                                          \
  F(TIPO, Text, 2)         /* 0   payroll type */                                   \
  F(CLASE, Text, 2)        /* 2   payroll class */                                  \
  F(BANCO, Text, 4)        /* 4   bank code and branch code, joined */              \
  F(CTA_BCO, Text, 15)     /* 8   bank account */                                   \
  F(ANO, Text, 4)          /* 23 */                                                 \
  F(MES, Text, 2)          /* 27 */                                                 \
  F(PERIODO, Text, 2)      /* 29 */                                                 \
  F(EMPLEADO, Text, 12)    /* 31 */                                                 \
  F(CONCEPTO, Text, 4)     /* 43 */                                                 \
  F(CANTIDAD, Packed, 6)   /* 47  11 digits, 2 decimals */                          \
  F(HORAS, Packed, 5)      /* 53  9 digits */                                       \
  F(VALOR, Packed, 7)      /* 58  13 digits */                                      \
  F(F_LIQ, Int32, 4)       /* 65  liquidation date, day number */                   \
  F(CCOSTO, Text, 6)       /* 69 */                                                 \
  F(CUENTA, Text, 13)      /* 75 */                                                 \
  F(DPTO, Text, 3)         /* 88 */                                                 \
  F(MES_CONTABLE, Text, 2) /* 91 */                                                 \
  F(TIPO_C, Text, 1)       /* 93 */                                                 \
  F(TP_NOVED, Text, 1)     /* 94  blank for a movement row, "1" for an adjustment */ \
  F(N_PRESTAMO, Text, 8)   /* 95 */

// One MEK record. Texts hold what was set (pack blank-pads and cuts them); unpack gives the
// stored, blank-padded text. Amounts are stored exactly to the cent; F_LIQ is a day number.
struct MekRecord {
  static constexpr const char* kCode = "MEK";
  QX_RECORD_FIELDS(MekRecord, QXVRN_MEK_FIELDS)

  // The groups over the fields: TIPO and CLASE (4), ANO, MES and PERIODO (8), and the two parts
  // of EMPLEADO (first 4, other 8); all blank padded.
  std::string TP_CL() const;
  std::string PER_PRO() const;
  std::string CIA() const;
  std::string RESTO() const;

  static const files::FileLayout& layout();
};

static_assert(MekRecord::kLength == 103 && MekRecord::offsetOf(MekRecord::Field::VALOR) == 58 &&
              MekRecord::offsetOf(MekRecord::Field::N_PRESTAMO) == 95);

// The MEK file. Key numbers for set():
class MekFile : public files::RecordFile<MekRecord> {
 public:
  enum Key {
    LLAVE = 0,  // MEK:LLAVE  EMPLEADO, CONCEPTO
    LLAVE1,     // MEK:LLAVE1 BANCO, EMPLEADO
    LLAVE2,     // MEK:LLAVE2 EMPLEADO, CONCEPTO, N_PRESTAMO
    LLAVE3,     // MEK:LLAVE3 TIPO, CLASE, ANO, MES, PERIODO
  };
};

}  // namespace qx::vrn
