/*
 * Builds the joined texts of a MEK record from its fields and defines its four keys.
 */
#include "qxvrn/consolidation/mek.h"

namespace qx::vrn {

QX_RECORD_DEFINE(MekRecord, QXVRN_MEK_FIELDS)

using files::fitText;

std::string MekRecord::TP_CL() const { return fitText(TIPO, 2) + fitText(CLASE, 2); }
std::string MekRecord::PER_PRO() const { return fitText(ANO, 4) + fitText(MES, 2) + fitText(PERIODO, 2); }
// Padded to 12 before cutting, so a short code such as "123" gives "123 " here and eight blanks in
// RESTO(), where substr(4) stays in range.
std::string MekRecord::CIA() const { return fitText(EMPLEADO, 12).substr(0, 4); }
std::string MekRecord::RESTO() const { return fitText(EMPLEADO, 12).substr(4); }

const files::FileLayout& MekRecord::layout() {
  using F = Field;
  static const files::FileLayout l = fields().layout({
      {"MEK:LLAVE", {F::EMPLEADO, F::CONCEPTO}},
      {"MEK:LLAVE1", {F::BANCO, F::EMPLEADO}},
      {"MEK:LLAVE2", {F::EMPLEADO, F::CONCEPTO, F::N_PRESTAMO}},
      {"MEK:LLAVE3", {F::TIPO, F::CLASE, F::ANO, F::MES, F::PERIODO}},
  });
  return l;
}

}  // namespace qx::vrn
