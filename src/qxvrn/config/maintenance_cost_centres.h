// The maintenance cost centres: the CCM rows of one area (maintenance "MT", sales "VT", ...) in the
// browse Tvrn:BrwCCM, kept through the update form Tvrn:FrmCCM, which checks every cost-centre code
// against the "Ccosto" level of the "APE" cost structure.
//
// The caller of the browse names the area in GLO:STRING99 and the window title in GLO:DESCPMTO;
// the browse copies the area (its first 6 characters) into the module's area filter, lists only the
// rows of that area, primes new rows with it, and empties both globals when it returns.
#pragma once
#include <string>

#include "qxvrn/frame/record_image.h"

namespace qx::vrn {

// The 42-character CCM record the change log receives: AREA at 0, CCOSTO at 21.
const RecordImage& ccmImage();

// The title of the form: "Registro de " and up to 43 characters of the browse's title
// (GLO:DESCPMTO), trailing blanks removed.
std::string ccmFormTitle();

// The exported procedures (TVRN:BRWCCM, TVRN:FRMCCM).
void Tvrn_BrwCCM();
void Tvrn_FrmCCM();

}  // namespace qx::vrn
