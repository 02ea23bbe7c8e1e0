// ENN, the accounting entries: 76-byte records written by the accounting generation (debits
// positive, credits negative) and read by the voucher report and the accounting export.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/keyed_file.h"
#include "platform/files/record_file.h"

namespace qx::vrn {

// One ENN record (texts and amounts as in MekRecord).
struct EnnRecord {
  static constexpr const char* kCode = "ENN";
  static constexpr std::size_t kLength = 76;

  std::string COMPROBANTE;   // offset 0, 5
  std::string CUENTA;        // 5, 16
  std::string CCOSTO;        // 21, 6
  std::string TERCERO;       // 27, 12
  std::string TIPO_TERCERO;  // 39, 1
  std::string SEMANA;        // 40, 2
  std::int32_t FECHA = 0;    // 42, 4: day number
  double VALOR = 0;          // 46, packed 7 bytes (13 digits, 2 decimals)
  std::string AJUSTE_D;      // 53, 1
  std::string GRUPO;         // 54, 2
  std::string CONCEPTO;      // 56, 4
  double HORAS = 0;          // 60, packed 4 bytes (7 digits, 2 decimals)
  std::string EMPLEADO;      // 64, 12

  // Throws files::FieldError when an amount does not fit its field.
  std::string pack() const;
  // REQUIRES: bytes.size() == kLength. Throws files::FieldError on a damaged amount.
  static EnnRecord unpack(std::string_view bytes);
  static const files::FileLayout& layout();
};

class EnnFile : public files::RecordFile<EnnRecord> {
 public:
  enum Key {
    LLAVE = 0,  // ENN:LLAVE  COMPROBANTE, CUENTA, CCOSTO, TERCERO
    LLAVE1,     // ENN:LLAVE1 COMPROBANTE, CCOSTO, GRUPO, CONCEPTO
  };
};

}  // namespace qx::vrn
