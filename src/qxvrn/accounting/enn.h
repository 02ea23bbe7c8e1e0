// ENN, the accounting entries: 76-byte records written by the accounting generation (debits
// positive, credits negative) and read by the voucher report and the accounting export.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/keyed_file.h"
#include "platform/files/record_file.h"
#include "platform/files/record_layout.h"

namespace qx::vrn {

// The ENN record: field, kind, width in bytes, in record order.
#define QXVRN_ENN_FIELDS(F)                                        \
  F(COMPROBANTE, Text, 5)  /* 0 */                                \
  F(CUENTA, Text, 16)      /* 5 */                                \
  F(CCOSTO, Text, 6)       /* 21 */                               \
  F(TERCERO, Text, 12)     /* 27 */                               \
  F(TIPO_TERCERO, Text, 1) /* 39 */                               \
  F(SEMANA, Text, 2)       /* 40 */                               \
  F(FECHA, Int32, 4)       /* 42  day number */                   \
  F(VALOR, Packed, 7)      /* 46  13 digits, 2 decimals */        \
  F(AJUSTE_D, Text, 1)     /* 53 */                               \
  F(GRUPO, Text, 2)        /* 54 */                               \
  F(CONCEPTO, Text, 4)     /* 56 */                               \
  F(HORAS, Packed, 4)      /* 60  7 digits, 2 decimals */         \
  F(EMPLEADO, Text, 12)    /* 64 */

// One ENN record (texts and amounts as in MekRecord).
struct EnnRecord {
  static constexpr const char* kCode = "ENN";
  QX_RECORD_FIELDS(EnnRecord, QXVRN_ENN_FIELDS)

  static const files::FileLayout& layout();
};

static_assert(EnnRecord::kLength == 76 && EnnRecord::offsetOf(EnnRecord::Field::EMPLEADO) == 64);

class EnnFile : public files::RecordFile<EnnRecord> {
 public:
  enum Key {
    LLAVE = 0,  // ENN:LLAVE  COMPROBANTE, CUENTA, CCOSTO, TERCERO
    LLAVE1,     // ENN:LLAVE1 COMPROBANTE, CCOSTO, GRUPO, CONCEPTO
  };
};

}  // namespace qx::vrn
