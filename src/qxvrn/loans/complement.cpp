/*
 * Declares three loan windows over MPC as data (columns, fields, filters) and adds the behaviour
 * that data cannot express. The completion browse lists the loans still open to a decision and
 * names Tvrn_FrmMPC as its form, which receives its request, and returns a refusal, through the
 * dictionary globals. The query browse has no form and adds a detail panel that follows the
 * highlighted row. The employee's surname in the first two windows comes from the EMP buffer,
 * filled by a join in the browse and during set-up in the form.
 */
#include "qxvrn/loans/complement.h"

#include "platform/core/text.h"
#include "qxvrn/frame/exports.h"
#include "qxvrn/frame/procedure_frame.h"
#include "qxvrn/loans/loan_views.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/table.h"
#include "suite/dictionary/windows/browse.h"
#include "suite/dictionary/windows/field_text.h"
#include "suite/dictionary/windows/form.h"
#include "suite/qsf55/qsf55.h"

namespace qx::vrn {

namespace {

using dict::Form;
using dict::Record;

// MPC holds just the employee code; the join copies it into the EMP key field so that the list can
// show the surname beside the loan.
dict::BrowseJoin employeeJoin() {
  return {"EMP", "EMPLLAVE", [](const Record& mpc, Record& emp) { emp.setText("EMPLEADO", mpc.text("EMPLEADO")); }};
}

// --- "Complementar Préstamos" ------------------------------------------------------------------

dict::BrowseSpec complementSpec() {
  dict::BrowseSpec s;
  s.title = "Complementar Préstamos";
  s.listTip = "Muestra de Registros";
  s.columns = {{"Fecha del Préstamo", "d6.", "MPC:F_PRESTAMO"},
               {"Empleado", "s12", "MPC:EMPLEADO"},
               {"Numero del Prestamo :", "s12", "MPC:N_PRESTAMO"},
               {"Apellido", "s25", "EMP:APELLIDO"},
               {"Valor", "n-12", "MPC:VALOR"},
               {"Estado", "s1", "MPC:ESTADO"},
               {"Observaciones", "s15", "MPC:OBS_ERR"}};
  s.joins = {employeeJoin()};
  dict::SortOrder byEmployee;
  byEmployee.tab = "Por Empleado";
  byEmployee.key = "MPCLLAVE1";
  byEmployee.locator = {"MPC:EMPLEADO", "Empleado :", "s12"};
  s.orders = {byEmployee};
  // (mpc:estado = ' ' or mpc:estado = '2')
  s.filter = [](const Record& mpc) {
    const std::string state = mpc.text("ESTADO");
    return blank(state) || state == "2";
  };
  s.form = Tvrn_FrmMPC;
  s.buttons = {"?Select", "?Insert", "?Change", "?Delete", "?Close", "?Button6"};
  return s;
}

// --- "Registro Complementar Préstamos" ---------------------------------------------------------

dict::FormSpec complementFormSpec() {
  dict::FormSpec s;
  s.title = "Registro Complementar Préstamos";
  s.tab = "General";
  s.actionInTitle = true;
  s.changeText = "Complementar Préstamos";
  s.insertText = "";
  dict::FormField employee{"MPC:EMPLEADO", "Empleado :", "s12"};
  // The surname is a display bound to the EMP buffer and not a field of the loan. It shows
  // whatever employee that buffer holds, which is why the form's set-up calls readLoanEmployee().
  employee.after = [](ui::Window& w) {
    w.string("?EMP:APELLIDO", "s25", dict::bindField(dict::table("EMP").rec(), dict::table("EMP").rec().index("APELLIDO")));
  };
  dict::FormField approval{"MPC:F_INICIO", "Fecha de Aprobación :", "D6.", "Fecha de Iniciación"};
  // This adds just the button; the press is handled in Tvrn_FrmMPC, which finds it by the same
  // name "?Button3".
  approval.after = [](ui::Window& w) { w.button("?Button3", "..."); };
  dict::FormField amortisation{"MPC:TP_AMORTIZA", "Amortización por ", "", "TIPO DE AMORTIZACIóN"};
  amortisation.radios = {"Cuotas", "Constantes"};
  dict::FormField calendar{"MPC:CALENDAR", "Tipo de Calendario", "", "TIPO DE CALENDARIO"};
  calendar.radios = {"Comercial", "Juliano"};
  dict::FormField payment{"MPC:F_PAGO", "Forma de Pago", "", "FORMA DE PAGO"};
  payment.radios = {"Nómina"};
  dict::FormField every{"MPC:AMORTIZACION", "Amortizar cada :", "n5"};
  every.after = [](ui::Window& w) { w.prompt("?String:Dias", "días"); };
  dict::FormField state{"MPC:ESTADO", "Estado", "", "'' PEND ; '1' APRO.; 2 NEGADO"};
  // Each caption begins with the state it stands for, a blank in the first case. Cut to one
  // character they store " ", "1" and "2", the values the browse filter tests, so rewording a
  // caption must keep its first character.
  state.radios = {" - Pendiente", "1 - Aprobado", "2 - Negado"};
  s.fields = {{"MPC:N_PRESTAMO", "Numero del Prestamo :", "s12", "Año del Préstamo"},
              employee,
              {"MPC:DESCRIPCION", "Descripción :", "s30"},
              {"MPC:CLASE_PRE", "Clase de Préstamo :", "s4"},
              {"MPC:F_PRESTAMO", "Fecha de Solicitud :", "d6."},
              approval,
              amortisation,
              calendar,
              payment,
              {"MPC:VALOR", "Valor del Préstamo:", "n-12"},
              every,
              {"MPC:CUOTA", "Valor Cuota :", "n-12", "CUOTA PACTADA"},
              {"MPC:OBS_ERR", "Observaciones :", "s15", "Observaciones/Inconsistencias"},
              state};
  // Only a new row would be primed, and the form refuses new rows.
  s.prime = [](Record& mpc) {
    mpc.setText("TP_AMORTIZA", "C");
    mpc.setText("F_PAGO", "N ");
    mpc.setText("ESTADO", "");
  };
  return s;
}

void pickApprovalDate(Form& f) {
  ui::Window& w = f.window();
  // Takes over what the user has typed so far before the record is read. Otherwise the calendar
  // would start from an old date and the display below would put old values back on the screen.
  w.update();
  Record& mpc = f.rec();
  mpc.setDate("F_INICIO", qsf55::O_CALENDAR(mpc.date("F_INICIO"), 0));
  w.display();
}

// --- "Consultar Préstamos" ---------------------------------------------------------------------

dict::BrowseSpec querySpec() {
  // No filter and no form are set: the list covers the whole table and offers no way to change a
  // loan. Columns and orders come from the shared loan views.
  dict::BrowseSpec s;
  s.title = "Consultar Préstamos";
  s.columns = loanQueryColumns();
  s.orders = loanQueryOrders("n08");
  return s;
}

// The highlighted loan's other fields, below the list.
void addLoanDetail(dict::Browse& b) {
  struct Shown {
    const char* field;
    const char* prompt;
    const char* picture;
  };
  static const Shown kShown[] = {{"OBS_ERR", "Observación :", "s15"},  {"VALOR", "Valor :", "n-12"},
                                 {"CUOTA", "Cuota :", "n-12"},         {"CALENDAR", "Calendario :", "s1"},
                                 {"PLAZO", "Plazo :", "n5"},           {"AMORTIZACION", "Amortización :", "n5"},
                                 {"TP_AMORTIZA", "Tipo Amortización :", "s1"}, {"ESTADO", "Estado :", "s1"}};
  ui::Window& w = b.window();
  for (const Shown& s : kShown) {
    // Control names are derived from the column: "VALOR" gives the string "?MPC:VALOR" and its
    // label "?MPC:VALOR:Prompt".
    const std::string name = std::string("?MPC:") + s.field;
    w.prompt(name + ":Prompt", s.prompt);
    // Copied into the getter, which runs long after this loop has ended. The browse itself is
    // captured by reference and has to outlive its window's strings.
    const std::string field = s.field;
    w.string(name, s.picture, ui::bind(
                                  [&b, field] {
                                    // No row is highlighted when the list is empty, and the panel
                                    // then shows blanks. Reading through current() at each
                                    // display, instead of keeping a record, is what makes the
                                    // panel follow the selection.
                                    const Record* cur = b.current();
                                    return cur ? dict::fieldText(*cur, cur->index(field)) : std::string();
                                  },
                                  [](std::string_view) { return true; }));
  }
  b.onEvent([](dict::Browse& br, const ui::Event& ev) {
    // The getters run when the window is displayed, so a new selection needs a redraw. Answering
    // false leaves the event to the browse as well.
    if (ev.is(ui::EventKind::NewSelection)) br.window().display();
    return false;
  });
}

}  // namespace

void Tvrn_BrwMPC() {
  ProcedureFrame frame("Tvrn:BrwMPC", {"?MPC:EMPLEADO", "?Insert", "?Change", "?Delete", "?Select", "?Button6", "?Close"});
  dict::Browse b(dict::tableDef("MPC"), complementSpec(), frame);
  b.run();
}

void Tvrn_FrmMPC() {
  dict::Globals& g = dict::globals();
  if (g.GLOBALREQUEST == dict::kInsert) {
    // Loans enter the table only through the import: the form does not open.
    g.GLOBALREQUEST = dict::kNoRequest;
    // This exit comes before the frame and the form exist, so the request is cleared and the
    // cancelled response set by hand for the caller.
    g.GLOBALRESPONSE = dict::kCancelled;
    return;
  }
  ProcedureFrame frame("Tvrn:FrmMPC", {"?MPC:N_PRESTAMO", "?MPC:EMPLEADO", "?MPC:DESCRIPCION", "?MPC:CLASE_PRE",
                                       "?Button3", "?MPC:F_PRESTAMO", "?MPC:F_INICIO", "?MPC:VALOR",
                                       "?MPC:AMORTIZACION", "?MPC:CUOTA", "?MPC:OBS_ERR", "?OK", "?Cancel"});
  Form f(dict::tableDef("MPC"), complementFormSpec(), frame);
  f.onSetUp([](Form& form) {
    readLoanEmployee(form.rec());
    // The button writes a date straight into the record, which must not happen while a loan is
    // merely viewed or about to be deleted.
    if (form.request() == dict::kView || form.request() == dict::kDelete) form.window().at("?Button3").disable();
  });
  f.onEvent([](Form& form, const ui::Event& ev) {
    if (!ev.accepted("?Button3")) return false;
    pickApprovalDate(form);
    return true;
  });
  f.run();
}

void Tvrn_SlcMPC() {
  ProcedureFrame frame("Tvrn:SlcMPC", {"?MPC:N_PRESTAMO", "?MPC:EMPLEADO", "?MPC:CLASE_PRE", "?Close", "?Help"});
  dict::Browse b(dict::tableDef("MPC"), querySpec(), frame);
  // The panel's controls and its event handler must be in place before run() starts the window.
  addLoanDetail(b);
  b.run();
}

QXVRN_PROCEDURE("TVRN:BRWMPC", Tvrn_BrwMPC);
QXVRN_PROCEDURE("TVRN:FRMMPC", Tvrn_FrmMPC);
QXVRN_PROCEDURE("TVRN:SLCMPC", Tvrn_SlcMPC);

}  // namespace qx::vrn
