// The absences and permits import: Tvrn:WndImpAus ("Enlaces de Ausencias y Permisos"), the import
// window on GLO:IMP_TXT, and Tvrn:SrcImpAus, which adds one APE row per line of the file whose
// employee and absence type exist, numbered under "TVAP".
//
// The file: 21 characters a line, then CR LF. Employee (6), absence type (2), start year (4),
// month (2), day (2), whole hours (3), hundredths (2); a digit field without digits counts as 0.
// The start date is built by carriedDate (platform/core/date.h).
#pragma once

namespace qx::vrn {

void Tvrn_WndImpAus();
void Tvrn_SrcImpAus();

}  // namespace qx::vrn
