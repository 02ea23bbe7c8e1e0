// The accounting distribution concepts: the DEN rows (per payroll concept its accounting group,
// accounts, third party and voucher) in the browse nen012, by concept or by group, kept through
// the update form nen012f, which takes its concept from the concept table CPT.
#pragma once

#include "qxvrn/frame/record_image.h"

namespace qx::vrn {

// The 72-character DEN record the change log receives: CONCEPTO at 0, GRUPO 5, CUENTA 8,
// TERCERO 25, TIPO_TERC 46, CUENTA_CR 48, COMPROBANTE 65.
const RecordImage& denImage();

// The exported procedures (NEN012, NEN012F).
void nen012();
void nen012f();

}  // namespace qx::vrn
