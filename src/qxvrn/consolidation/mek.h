// MEK, the consolidated movement of a payroll period: one 103-byte record per liquidated movement
// row and per adjustment, written by the consolidation and read by the cost-centre generation,
// the accounting generation and the export links.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/keyed_file.h"
#include "platform/files/record_file.h"

namespace qx::vrn {

// One MEK record. Texts hold what was set (pack blank-pads and cuts them); unpack gives the
// stored, blank-padded text. Amounts are stored exactly to the cent; F_LIQ is a day number.
struct MekRecord {
  static constexpr const char* kCode = "MEK";
  static constexpr std::size_t kLength = 103;

  std::string TIPO;          // offset 0, 2
  std::string CLASE;         // 2, 2
  std::string BANCO;         // 4, 4: bank code and branch code, joined
  std::string CTA_BCO;       // 8, 15
  std::string ANO;           // 23, 4
  std::string MES;           // 27, 2
  std::string PERIODO;       // 29, 2
  std::string EMPLEADO;      // 31, 12
  std::string CONCEPTO;      // 43, 4
  double CANTIDAD = 0;       // 47, packed 6 bytes (11 digits, 2 decimals)
  double HORAS = 0;          // 53, packed 5 bytes (9 digits, 2 decimals)
  double VALOR = 0;          // 58, packed 7 bytes (13 digits, 2 decimals)
  std::int32_t F_LIQ = 0;    // 65, 4: day number
  std::string CCOSTO;        // 69, 6
  std::string CUENTA;        // 75, 13
  std::string DPTO;          // 88, 3
  std::string MES_CONTABLE;  // 91, 2
  std::string TIPO_C;        // 93, 1
  std::string TP_NOVED;      // 94, 1: blank for a movement row, "1" for an adjustment
  std::string N_PRESTAMO;    // 95, 8

  // The groups over the fields: TIPO and CLASE (4), ANO, MES and PERIODO (8), and the two parts
  // of EMPLEADO (first 4, other 8); all blank padded.
  std::string TP_CL() const;
  std::string PER_PRO() const;
  std::string CIA() const;
  std::string RESTO() const;

  // The 103 bytes. Throws files::FieldError when an amount does not fit its field.
  std::string pack() const;
  // REQUIRES: bytes.size() == kLength. Throws files::FieldError on a damaged amount.
  static MekRecord unpack(std::string_view bytes);
  static const files::FileLayout& layout();
};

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
