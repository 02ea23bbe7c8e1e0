// The accounting voucher: the entries of one voucher of ENN (GLO:NROCMP) summed by account and by
// cost centre within it, ordinary and production-days adjustment amounts in their own columns;
// the report "Comprobante Cuenta - Centro de Costo" and its window "Comprobante Contable".
#pragma once

namespace qx::vrn {

void Tvrn_RptCmpCnt();
void Tvrn_WdwRptCnt();

}  // namespace qx::vrn
