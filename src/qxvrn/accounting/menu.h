// "Procesos de Contabilización", the accounting menu opened from the special-links window: the two
// work files (MEK, ENN), the range of payroll periods and the three steps (generation, voucher,
// export); the voucher and the export only while ENN holds entries.
#pragma once

namespace qx::vrn {

void Tvrn_MnuGenCnt();

}  // namespace qx::vrn
