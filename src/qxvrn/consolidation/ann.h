// ANN, the cost-centre accumulation: one 52-byte record per consolidated row of a generated period,
// kept period after period; written by the cost-centre generation, read by the cost-centre reports.
#pragma once
#include <string>
#include <string_view>

#include "platform/files/keyed_file.h"
#include "platform/files/record_file.h"
#include "platform/files/record_layout.h"

namespace qx::vrn {

// The ANN record: field, kind, width in bytes, in record order.
#define QXVRN_ANN_FIELDS(F)                                           \
  F(TP_CL, Text, 4)     /* 0   payroll type and class */             \
  F(PER_PRO, Text, 8)   /* 4   year, month, period */                \
  F(CCOSTO, Text, 6)    /* 12 */                                     \
  F(GRUPO, Text, 2)     /* 18 */                                     \
  F(CONCEPTO, Text, 4)  /* 20 */                                     \
  F(CUENTA, Text, 16)   /* 24 */                                     \
  F(TIPO_C, Text, 1)    /* 40 */                                     \
  F(VALOR, Packed, 7)   /* 41  13 digits, 2 decimals */              \
  F(HORAS, Packed, 4)   /* 48  7 digits, 2 decimals */

// One ANN record (texts and amounts as in MekRecord).
struct AnnRecord {
  static constexpr const char* kCode = "ANN";
  QX_RECORD_FIELDS(AnnRecord, QXVRN_ANN_FIELDS)

  // CONCEPTO followed by CUENTA, blank padded (20): the group ANN:CPTO_CTA.
  std::string CPTO_CTA() const;

  static const files::FileLayout& layout();
};

static_assert(AnnRecord::kLength == 52 && AnnRecord::offsetOf(AnnRecord::Field::HORAS) == 48);

class AnnFile : public files::RecordFile<AnnRecord> {
 public:
  enum Key {
    LLAVE = 0,  // ANN:LLAVE  TP_CL, PER_PRO, CCOSTO, GRUPO, CONCEPTO
    LLAVE1,     // ANN:LLAVE1 TP_CL, PER_PRO, GRUPO, CPTO_CTA
    LLAVE2,     // ANN:LLAVE2 TP_CL, GRUPO, CPTO_CTA
  };
};

}  // namespace qx::vrn
