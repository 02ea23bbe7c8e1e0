// ANN, the cost-centre accumulation: one 52-byte record per consolidated row of a generated period,
// kept period after period; written by the cost-centre generation, read by the cost-centre reports.
#pragma once
#include <string>
#include <string_view>

#include "platform/files/keyed_file.h"
#include "platform/files/record_file.h"

namespace qx::vrn {

// One ANN record (texts and amounts as in MekRecord).
struct AnnRecord {
  static constexpr const char* kCode = "ANN";
  static constexpr std::size_t kLength = 52;

  std::string TP_CL;     // offset 0, 4: payroll type and class
  std::string PER_PRO;   // 4, 8: year, month, period
  std::string CCOSTO;    // 12, 6
  std::string GRUPO;     // 18, 2
  std::string CONCEPTO;  // 20, 4
  std::string CUENTA;    // 24, 16
  std::string TIPO_C;    // 40, 1
  double VALOR = 0;      // 41, packed 7 bytes (13 digits, 2 decimals)
  double HORAS = 0;      // 48, packed 4 bytes (7 digits, 2 decimals)

  // CONCEPTO followed by CUENTA, blank padded (20).
  std::string CPTO_CTA() const;

  // Throws files::FieldError when an amount does not fit its field.
  std::string pack() const;
  // REQUIRES: bytes.size() == kLength. Throws files::FieldError on a damaged amount.
  static AnnRecord unpack(std::string_view bytes);
  static const files::FileLayout& layout();
};

class AnnFile : public files::RecordFile<AnnRecord> {
 public:
  enum Key {
    LLAVE = 0,  // ANN:LLAVE  TP_CL, PER_PRO, CCOSTO, GRUPO, CONCEPTO
    LLAVE1,     // ANN:LLAVE1 TP_CL, PER_PRO, GRUPO, CPTO_CTA
    LLAVE2,     // ANN:LLAVE2 TP_CL, GRUPO, CPTO_CTA
  };
};

}  // namespace qx::vrn
