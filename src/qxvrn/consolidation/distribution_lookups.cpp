/*
 * Answers four look-ups for the generations, each through a map that also remembers misses, so a
 * repeated code costs no second read. employee() fills its map with the whole payroll on first
 * use. The returned references point into std::map nodes, which later insertions do not move, so
 * they hold while the object lives.
 */
#include "qxvrn/consolidation/distribution_lookups.h"

#include "platform/core/text.h"
#include "suite/dictionary/globals.h"

namespace qx::vrn {

// REL_SINDICAL is copied from the ENL buffer here, so the ENL row must be loaded before
// construction.
DistributionLookups::DistributionLookups()
    : emp_(dict::table("EMP")), ceq_(dict::table("CEQ")), den_(dict::table("DEN")), ccm_(dict::table("CCM")),
      renouncers_(dict::table("ENL").rec().text("REL_SINDICAL")) {}

// The employees of the payroll in one query: the rows of the others are fetched one by one.
void DistributionLookups::prefetch() {
  prefetched_ = true;
  dict::Globals& g = dict::globals();
  emp_.query(dict::Query().eq("TIPO_NOM", g.GLO_TIPO_NOM.get()).eq("CLASE_NOM", g.GLO_CLASE_NOM.get()));
  const dict::Record& r = emp_.rec();
  while (emp_.next())
    employees_.emplace(rtrimmed(r.text("EMPLEADO")),
                       Employee{textEq(r.text("REL_SINDICAL"), renouncers_), r.text("TIPO_SALARIO")});
}

const std::optional<DistributionLookups::Employee>& DistributionLookups::employee(const std::string& code) {
  // The type and class globals are read at this first call, not at construction.
  if (!prefetched_) prefetch();
  auto it = employees_.find(code);
  if (it != employees_.end()) return it->second;
  emp_.rec().clear();
  emp_.rec().setText("EMPLEADO", code);
  std::optional<Employee> e;
  if (emp_.fetch("EMPLLAVE"))
    e = Employee{textEq(emp_.rec().text("REL_SINDICAL"), renouncers_), emp_.rec().text("TIPO_SALARIO")};
  return employees_.emplace(code, std::move(e)).first->second;
}

const std::string& DistributionLookups::equivalent(const std::string& code) {
  auto it = equivalents_.find(code);
  if (it != equivalents_.end()) return it->second;
  ceq_.rec().clear();
  ceq_.rec().setText("CONCEPTO", code);
  std::string eq = ceq_.fetch("CEQLLAVE") ? rtrimmed(ceq_.rec().text("CONCEPTO_EQ")) : code;
  return equivalents_.emplace(code, std::move(eq)).first->second;
}

const std::optional<DistributionLookups::Distribution>& DistributionLookups::distribution(const std::string& code) {
  auto it = distributions_.find(code);
  if (it != distributions_.end()) return it->second;
  den_.query(dict::Query().eq("CONCEPTO", code).orderBy("GRUPO"));
  std::optional<Distribution> d;
  const dict::Record& r = den_.rec();
  // Only the lowest GRUPO is used: with rows for groups "02" and "01", the one for "01" is kept.
  if (den_.next()) d = Distribution{r.text("GRUPO"), r.text("CUENTA"), r.text("TERCERO"), r.text("TIPO_TERC")};
  return distributions_.emplace(code, std::move(d)).first->second;
}

bool DistributionLookups::sales(const std::string& costCentre) {
  auto it = sales_.find(costCentre);
  if (it != sales_.end()) return it->second;
  // Cleared first so that no field left from an earlier read remains when the key parts are set.
  ccm_.rec().clear();
  ccm_.rec().setText("AREA", "VT");
  ccm_.rec().setText("CCOSTO", costCentre);
  return sales_.emplace(costCentre, ccm_.fetch("CCMLLAVE")).first->second;
}

}  // namespace qx::vrn
