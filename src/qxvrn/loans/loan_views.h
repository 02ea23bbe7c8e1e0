// What the loan browses and listings share: the employee's name beside a loan, the three orders
// of the query browses, and the shape of the select browses over one loan state.
#pragma once
#include <string>
#include <vector>

#include "suite/dictionary/record.h"
#include "suite/dictionary/windows/browse.h"

namespace qx::vrn {

// The employee of the loan (EMP buffer) read by MPC:EMPLEADO; the EMP buffer is cleared when
// there is none.
bool readLoanEmployee(const dict::Record& mpc);
// The surname followed directly by the first name, cut to 25 characters (GLO:NOMBRE); empty when
// the loan's employee is missing. Reads the employee.
std::string loanEmployeeName(const dict::Record& mpc);

// The columns of the query browses: number, employee, "Apellidos          Nombre", description,
// the two dates under "Fecha", class, calendar, value, instalment and state.
std::vector<dict::BrowseColumn> loanQueryColumns();

// "Por Número", "Por Empleado" and "Por Clase" with their locators; numberPicture is the picture
// of the loan-number locator.
std::vector<dict::SortOrder> loanQueryOrders(const std::string& numberPicture);

// The select browse of the loans in one state, as "Consultar Préstamos Transferibles": rows of
// MPC whose state is `state`, one tab "Por Nro de Prestamo" in loan-number order with the locator
// "Numero del Prestamo :" (locatorPicture), the list columns, "&Seleccionar", "Salir", "Ayuda".
dict::BrowseSpec loanStateBrowse(const std::string& title, const std::string& state,
                                 const std::string& locatorPicture);

}  // namespace qx::vrn
