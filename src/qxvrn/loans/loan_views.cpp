/*
 * Supplies the loan windows with ready-made columns, sort orders and filters, so that they show
 * the same data in the same way. The employee's name is not part of the loan row: it is read from
 * EMP through the thread's shared table buffer while a row is being shown. Callers receive plain
 * values that they may still extend, as the marked transfer does when it inserts its own first
 * column.
 */
#include "qxvrn/loans/loan_views.h"

#include "platform/core/text.h"
#include "suite/dictionary/table.h"

namespace qx::vrn {

// Moves the shared EMP buffer, which callers go on using after a true answer: the transfer takes
// the payroll type from it, and loanEmployeeName the two name fields.
bool readLoanEmployee(const dict::Record& mpc) {
  dict::Table& emp = dict::table("EMP");
  emp.rec().clear();
  emp.rec().setText("EMPLEADO", mpc.text("EMPLEADO"));
  if (emp.fetch("EMPLLAVE")) return true;
  emp.rec().clear();
  return false;
}

std::string loanEmployeeName(const dict::Record& mpc) {
  if (!readLoanEmployee(mpc)) return {};
  const dict::Record& emp = dict::table("EMP").rec();
  // Padding gives the joined name its fixed 25 characters, and the trim then drops the blanks at
  // the end, so a short name carries none.
  return rtrimmed(u8pad(emp.text("APELLIDO") + emp.text("NOMBRE"), 25));
}

// The name column has no field, only a function, so showing a row also replaces what the EMP
// buffer held.
std::vector<dict::BrowseColumn> loanQueryColumns() {
  return {{"Numero", "s12", "MPC:N_PRESTAMO"},
          {"Empleado", "s12", "MPC:EMPLEADO"},
          {"Apellidos          Nombre", "s25", {}, [](const dict::Record& mpc) { return loanEmployeeName(mpc); }},
          {"Descripción", "s30", "MPC:DESCRIPCION"},
          {"Solicitud", "d6.", "MPC:F_PRESTAMO", {}, "Fecha"},
          {"Inicio", "d6.", "MPC:F_INICIO", {}, "Fecha"},
          {"Clase de Préstamo", "s4", "MPC:CLASE_PRE"},
          {"Calendario", "s1", "MPC:CALENDAR"},
          {"Valor", "n-12", "MPC:VALOR"},
          {"Cuota", "n-12", "MPC:CUOTA"},
          {"Estado", "s1", "MPC:ESTADO"}};
}

// The position in this list matters: the marked transfer uses the browse's current order as an
// index into it to find the key for its own pass over the loans.
std::vector<dict::SortOrder> loanQueryOrders(const std::string& numberPicture) {
  dict::SortOrder byNumber, byEmployee, byClass;
  byNumber.tab = "Por Número";
  byNumber.key = "MPCLLAVE";
  byNumber.locator = {"MPC:N_PRESTAMO", "Numero del Prestamo :", numberPicture, "Año del Préstamo"};
  byEmployee.tab = "Por Empleado";
  byEmployee.key = "MPCLLAVE1";
  byEmployee.locator = {"MPC:EMPLEADO", "Empleado:", "s12"};
  byClass.tab = "Por Clase";
  byClass.key = "MPCLLAVE4";
  byClass.locator = {"MPC:CLASE_PRE", "Clase de Préstamo :", "s4"};
  return {byNumber, byEmployee, byClass};
}

dict::BrowseSpec loanStateBrowse(const std::string& title, const std::string& state,
                                 const std::string& locatorPicture) {
  dict::BrowseSpec s;
  s.title = title;
  s.columns = {{"Numero del Prestamo", "s12", "MPC:N_PRESTAMO"},
               {"Empleado", "s12", "MPC:EMPLEADO"},
               {"Descripción", "s30", "MPC:DESCRIPCION"},
               {"Solicitud", "d6.", "MPC:F_PRESTAMO", {}, "Fecha"},
               {"Iniciación", "d6.", "MPC:F_INICIO", {}, "Fecha"},
               {"Clase de Préstamo", "s4", "MPC:CLASE_PRE"},
               {"Calendario", "s1", "MPC:CALENDAR"},
               {"Valor", "n-12", "MPC:VALOR"},
               {"Cuota", "n-12", "MPC:CUOTA"},
               {"Estado", "s1", "MPC:ESTADO"}};
  dict::SortOrder byNumber;
  byNumber.tab = "Por Nro de Prestamo";
  byNumber.key = "MPCLLAVE";
  byNumber.locator = {"MPC:N_PRESTAMO", "Numero del Prestamo :", locatorPicture, "Año del Préstamo"};
  s.orders = {byNumber};
  // The state is captured by value because the filter is called long after this function and its
  // reference parameter are gone.
  s.filter = [state](const dict::Record& mpc) { return textEq(mpc.text("ESTADO"), state); };
  return s;
}

}  // namespace qx::vrn
