// The configuration of the loan import: the import parameters (the single NIP row: folder and name
// of the lenders' text file), kept through the form Tvrn:FrmNIP, and the concept substitutions (CPI
// rows: a lender's concept and the loan class that replaces it), kept through the browse
// Tvrn:BrwCPI and its form Tvrn:FrmCPI.
//
// Tvrn:FrmNIP works on the first NIP row, which it loads into the record buffer when it opens,
// always as a change; with no row yet, its first save inserts one. It closes on "Aceptar" whether
// or not the save was accepted (a rejected save leaves the response cancelled and logs nothing).
#pragma once

#include "qxvrn/frame/record_image.h"

namespace qx::vrn {

// The 10-character CPI record the change log receives: CPT_ANT at 0, CLS_PRS at 5.
const RecordImage& cpiImage();
// The 56-character NIP record: PTH_TXT at 2, NMB_TXT at 43; the first two characters are blank.
const RecordImage& nipImage();

// The message of a substitution saved without its concept or its class.
inline constexpr const char* kEntryMissing = " Debe hacer un ingreso";

// The exported procedures (TVRN:FRMNIP, TVRN:BRWCPI, TVRN:FRMCPI).
void Tvrn_FrmNIP();
void Tvrn_BrwCPI();
void Tvrn_FrmCPI();

}  // namespace qx::vrn
