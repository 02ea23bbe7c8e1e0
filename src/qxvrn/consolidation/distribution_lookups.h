// The look-ups the cost-centre and the accounting generations make for each consolidated row: the
// employee (renouncer, salary type), the renouncers' equivalent concept, the concept's first
// distribution row and whether a cost centre is a sales one. Each table is read once per value:
// the answers cannot change during a run as far as a generation is concerned.
#pragma once
#include <map>
#include <optional>
#include <string>

#include "suite/dictionary/table.h"

namespace qx::vrn {

class DistributionLookups {
 public:
  // The renouncers are the employees whose union relation is ENL:REL_SINDICAL of the ENL buffer.
  DistributionLookups();

  struct Employee {
    bool renouncer = false;
    std::string salaryType;
  };
  // The employee by EMP:EMPLLAVE (code without trailing blanks); nothing when missing.
  const std::optional<Employee>& employee(const std::string& code);

  // CEQ's equivalent of the code, or the code itself.
  const std::string& equivalent(const std::string& code);

  struct Distribution {
    std::string group, account, thirdParty, thirdPartyType;
  };
  // The code's first DEN row in DEN:DENLLAVE order (by group); nothing when it has none.
  const std::optional<Distribution>& distribution(const std::string& code);

  // True when CCM lists the cost centre (without trailing blanks) under the sales area "VT".
  bool sales(const std::string& costCentre);

 private:
  void prefetch();

  dict::Table &emp_, &ceq_, &den_, &ccm_;
  std::string renouncers_;
  bool prefetched_ = false;
  std::map<std::string, std::optional<Employee>> employees_;
  std::map<std::string, std::string> equivalents_;
  std::map<std::string, std::optional<Distribution>> distributions_;
  std::map<std::string, bool> sales_;
};

}  // namespace qx::vrn
