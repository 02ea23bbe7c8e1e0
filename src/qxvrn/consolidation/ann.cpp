/*
 * Defines the ANN record's field table and builds its key layout once, on the first layout() call;
 * the three keys stand in the order of AnnFile::Key, which numbers them from 0.
 */
#include "qxvrn/consolidation/ann.h"

namespace qx::vrn {

QX_RECORD_DEFINE(AnnRecord, QXVRN_ANN_FIELDS)

std::string AnnRecord::CPTO_CTA() const { return files::fitText(CONCEPTO, 4) + files::fitText(CUENTA, 16); }

const files::FileLayout& AnnRecord::layout() {
  using F = Field;
  const files::KeyPart cptoCta{F::CONCEPTO, F::CUENTA};
  static const files::FileLayout l = fields().layout({
      {"ANN:LLAVE", {F::TP_CL, F::PER_PRO, F::CCOSTO, F::GRUPO, F::CONCEPTO}},
      {"ANN:LLAVE1", {F::TP_CL, F::PER_PRO, F::GRUPO, cptoCta}},
      {"ANN:LLAVE2", {F::TP_CL, F::GRUPO, cptoCta}},
  });
  return l;
}

}  // namespace qx::vrn
