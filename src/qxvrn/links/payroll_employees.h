// The employee loop of the links that read employees by key: the chosen payroll's employees
// through EMP:EMPLLAVE2 (payroll type, class, surname, name, code), with the progress raised for
// every employee read, the first one of another payroll included, over the whole EMP table.
#pragma once
#include <functional>
#include <string_view>

#include "suite/dictionary/record.h"
#include "suite/dictionary/windows/progress.h"

namespace qx::vrn {

// Calls each with the EMP buffer on every employee of GLO:TIPO_NOM and GLO:CLASE_NOM, in key order.
// REQUIRES: progress.start() was called with the EMP count.
void forPayrollEmployees(dict::Progress& progress, const std::function<void(const dict::Record& emp)>& each);

// True when one of the employee's VAC rows (VAC:VACLLAVE from the employee) has a status among
// statuses ("12": status "1" or "2").
bool hasVacationIn(std::string_view employee, std::string_view statuses);

}  // namespace qx::vrn
