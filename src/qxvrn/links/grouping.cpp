#include "qxvrn/links/grouping.h"

#include "platform/core/text.h"
#include "suite/dictionary/table.h"

namespace qx::vrn {

std::vector<GroupingConcept> groupingByKey(std::string_view grouping) {
  dict::Table& cad = dict::table("CAD");
  dict::Record& r = cad.rec();
  const int group = r.index("AGRUPACION"), code = r.index("CONCEPTO"), sign = r.index("SIGNO"),
            percent = r.index("PORCENTAJE");
  r.clear();
  r.setText(group, grouping);
  // The rows from the grouping's first concept up to the first row of another grouping: a scan on
  // the grouping, so that no rows of the groupings after it are fetched.
  cad.scan("CADLLAVE", 1);
  std::vector<GroupingConcept> out;
  while (cad.next()) {
    if (blank(r.text(code))) continue;
    out.push_back({r.text(code), r.text(sign), r.real(percent)});
  }
  return out;
}

}  // namespace qx::vrn
