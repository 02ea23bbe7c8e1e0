// The concepts of a concept grouping (CAD) as the links read them.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace qx::vrn {

// One concept of a grouping.
struct GroupingConcept {
  std::string code;    // CAD:CONCEPTO
  std::string sign;    // CAD:SIGNO
  double percent = 0;  // CAD:PORCENTAJE
};

// The concepts of a grouping read by key (CAD:CADLLAVE from the grouping and an empty concept up
// to the first row of another grouping), rows with an empty concept skipped, in concept order.
// Uses the thread's CAD buffer and position.
std::vector<GroupingConcept> groupingByKey(std::string_view grouping);

}  // namespace qx::vrn
