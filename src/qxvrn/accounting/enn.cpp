/*
 * Defines the ENN layout, built once on first use, whose keys stand in the order in which
 * EnnFile::Key indexes them.
 */
#include "qxvrn/accounting/enn.h"

namespace qx::vrn {

QX_RECORD_DEFINE(EnnRecord, QXVRN_ENN_FIELDS)

const files::FileLayout& EnnRecord::layout() {
  using F = Field;
  static const files::FileLayout l = fields().layout({
      {"ENN:LLAVE", {F::COMPROBANTE, F::CUENTA, F::CCOSTO, F::TERCERO}},
      {"ENN:LLAVE1", {F::COMPROBANTE, F::CCOSTO, F::GRUPO, F::CONCEPTO}},
  });
  return l;
}

}  // namespace qx::vrn
