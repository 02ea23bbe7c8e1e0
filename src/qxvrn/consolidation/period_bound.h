// A bound of a range of payroll periods (GLO:ANO_D, GLO:MES_D, GLO:PRD_D or the "Hasta" three): its
// year looked up in the payroll calendar (CPR:CPRLLAVE with the type, class, month and period the
// CPR buffer holds) through NOM:SLCCPR; the month and period then taken from that buffer.
#pragma once
#include <string_view>

#include "suite/dictionary/globals.h"
#include "suite/dictionary/table.h"
#include "suite/dictionary/windows/lookup.h"
#include "suite/siblings/services.h"

namespace qx::vrn {

struct PeriodBound {
  dict::TextVar &year, &month, &period;
  dict::FieldLookup lookup;
  PeriodBound(dict::TextVar& y, dict::TextVar& m, dict::TextVar& p, const char* control)
      : year(y), month(m), period(p) {
    lookup.control = control;
    lookup.table = "CPR";
    lookup.key = "CPRLLAVE";
    lookup.window = siblings::NOM_SLCCPR1;
    lookup.keyOf = [](std::string_view value, dict::Record& r) { r.setText("ANO", value); };
    lookup.chosen = [](const dict::Record& r) { return r.text("ANO"); };
  }
  void takeMonthAndPeriod() {
    const dict::Record& cpr = dict::table("CPR").rec();
    month = cpr.text("MES");
    period = cpr.text("PERIODO");
  }
};

}  // namespace qx::vrn
