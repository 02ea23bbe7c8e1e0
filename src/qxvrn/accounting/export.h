// The accounting export: the entries of ENN totalled per voucher, account, cost centre and third
// party, written to the accounting system's interface file (ENL:ARH_CONT) as COT lines of 133
// characters; and its window "Exportación Contable".
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/money.h"
#include "platform/ui/window.h"

namespace qx::vrn {

// What a COT line carries besides its amount (the group's values, from its first entry).
struct CotGroup {
  std::string voucher, account, costCentre, thirdParty, thirdPartyType, conceptCode;
};

// One COT line: payroll to export "2" or "1", the period date GLO:F_PERIODO, the group and one
// amount (its magnitude; "N" in COT:CSIGNO when negative).
std::string cotLine(std::string_view payroll, std::int32_t periodDate, const CotGroup& g, Money amount);

// The export (the steps after "Aceptar") to the ENL:ARH_CONT of the ENL buffer; lines above
// ceiling (whole pesos) are written as four.
void accountingExportRun(ui::Window* w, bool erase, std::string_view payroll, std::int64_t ceiling);

void Tvrn_WdwExpCnt();

}  // namespace qx::vrn
