// The three cost-centre reports over ANN for the selected payroll type and class, and their two
// selection windows:
//   Tvrn:Nen630r  group and concept of the period (GLO:ANO, GLO:MES, GLO:PRD), by ANN:LLAVE1
//   tvrn:nen620r  cost centre, group and concept of the period, cost centres GLO:CCO_D to
//                 GLO:CCO_H, by ANN:LLAVE; its window Tvrn:Nen620
//   tvrn:nen640r  group and concept accumulated over the periods GLO:ANO_D/MES_D/PRD_D to
//                 GLO:ANO_H/MES_H/PRD_H, by ANN:LLAVE2; its window Tvrn:Nen640
// Every amount is split into a paid column (concept kind "1") and a withheld one (kind "2");
// hours count for every record.
#pragma once

namespace qx::vrn {

void Tvrn_Nen630r();
void tvrn_nen620r();
void tvrn_nen640r();
void Tvrn_Nen620();
void Tvrn_Nen640();

}  // namespace qx::vrn
