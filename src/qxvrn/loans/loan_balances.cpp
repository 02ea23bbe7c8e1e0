/*
 * Works out what each employee owes and has paid in interest over a range of loan classes and a
 * period, and prints it. The parameter window writes the globals, computeBalances reads them and
 * fills the shared list QSP, and the layout's accepted callback then uses that list. The balances
 * report works on its own copy of the list and the parameters, taken by reportInput, so it can run
 * on another thread while the window stays open. It walks the employees and finds their amounts
 * with balanceOf; without a computation before it, it prints whatever QSP holds.
 */
#include "qxvrn/loans/loan_balances.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/core/date.h"
#include "platform/core/money.h"
#include "platform/core/text.h"
#include "platform/ui/driver.h"
#include "qxvrn/frame/exports.h"
#include "qxvrn/frame/module.h"
#include "qxvrn/frame/procedure_frame.h"
#include "qxvrn/frame/report_frame.h"
#include "suite/dictionary/table.h"
#include "suite/dictionary/windows/field_text.h"
#include "suite/dictionary/windows/lookup.h"
#include "suite/qsf55/qsf55.h"
#include "suite/siblings/services.h"

namespace qx::vrn {

namespace {

// Year and month as one count, so that a period may run across the turn of a year.
int monthCount(int year, int month) { return year * 12 + month - 1; }
// December 2023 gives 2023 * 12 + 11 = 24287 and January 2024 gives 24288, so neighbouring months
// differ by 1 across the year. The day of the month drops out, which makes a period cover whole
// months.
int monthCount(std::int32_t day) {
  const Ymd d = ymdOf(day);
  return monthCount(d.year, d.month);
}

// The loan classes of the range, in code order.
std::vector<std::string> classesInRange(const std::string& first, const std::string& last) {
  // Both ends belong to the range. The list is read once per computation and reused for each
  // employee.
  dict::Table cmp(dict::tableDef("CMP"));
  cmp.query(dict::Query().ge("CLASE_PRE", first).le("CLASE_PRE", last).orderByKey("CMPLLAVE"));
  std::vector<std::string> out;
  while (cmp.next()) out.push_back(cmp.rec().text("CLASE_PRE"));
  return out;
}

// One employee's balance and interest over the classes, in whole pesos.
struct Totals {
  Money balance, interest;
};

// Adds up the PCD rows of one employee, class by class, with from and to as month counts that both
// belong to the period. Interest is summed over the rows inside it, while a balance is taken from
// one row per loan. For example, a loan with balances 800 and then 700 and a second loan with 300
// give 1000, not 1800.
Totals employeeTotals(const dict::Record& emp, const std::vector<std::string>& classes, int from, int to) {
  Totals t;
  Money loanBalance;
  std::string current;
  bool anyCurrent = false;
  dict::Table pcd(dict::tableDef("PCD"));
  for (const std::string& cls : classes) {
    loanBalance = Money();
    // The result depends on this order: the rows of one loan must come together, with the latest
    // period last, for the last balance seen to be the closing one.
    pcd.query(dict::Query()
                  .eq("TIPO_NOM", emp.text("TIPO_NOM"))
                  .eq("CLASE_NOM", emp.text("CLASE_NOM"))
                  .eq("CLASE_PRE", cls)
                  .eq("EMPLEADO", emp.text("EMPLEADO"))
                  .orderByKey("PCDLLAVE2"));
    while (pcd.next()) {
      const dict::Record& r = pcd.rec();
      const int at = monthCount(std::atoi(r.text("ANO").c_str()), std::atoi(r.text("MES").c_str()));
      // Rows outside the period are dropped before the loan number is looked at, so a loan without
      // rows inside adds nothing.
      if (at < from || at > to) continue;
      const std::string number = r.text("N_PRESTAMO");
      // The flag marks the first row, since an empty loan number could not be told from the
      // initial value of current.
      if (!anyCurrent) {
        current = number;
        anyCurrent = true;
      }
      // A new number closes the loan before it: its last balance goes into the total and the next
      // loan starts from zero.
      if (!textEq(number, current)) {
        current = number;
        t.balance += loanBalance;
        loanBalance = Money();
      }
      // Assigned and not added: each later row of the same loan replaces the balance of the
      // earlier one.
      loanBalance = Money::fromPesos(r.real("VALOR_A")) + Money::fromPesos(r.real("VALOR_B")) -
                    Money::fromPesos(r.real("VALOR_C"));
      t.interest += Money::fromPesos(r.real("INTERES"));
    }
    // The last loan of a class has no following number to close it, so it is added here. With no
    // rows inside the period this adds zero.
    t.balance += loanBalance;
  }
  return t;
}

// --- the parameter window ---------------------------------------------------------------------

// The declaring party starts as "VIVVORN" and its tax identifier as the installation's (entry
// "Nit" of section "Declarante" of the settings object), once per process.
void declarantDefaults() {
  static std::once_flag once;
  // Just blank values are filled, so a declarant set earlier is kept. As this happens once, a
  // field the user empties later stays empty when the window is opened again. Without a settings
  // object the tax identifier is left as it is.
  std::call_once(once, [] {
    dict::Globals& g = dict::globals();
    if (blank(g.GLO_DSCCLR.get())) g.GLO_DSCCLR = "VIVVORN";
    if (files::IniFile* ini = sharedSettings(); ini && blank(g.GLO_NITDCL.get()))
      g.GLO_NITDCL = ini->get("Declarante", "Nit");
  });
}

// Describes one end of the period: its entry, calendar button, picture and tip. The variable is
// reached through a function, so the table can be built without touching the globals.
struct DateEnd {
  const char* entry;
  const char* button;
  const char* picture;
  const char* tip;
  dict::LongVar& (*var)();
};

dict::LongVar& firstDate() { return dict::globals().GLO_FCHINI; }
dict::LongVar& lastDate() { return dict::globals().GLO_FCHFNL; }

const DateEnd kDates[] = {{"?GLO:FCHINI", "?BtnFchIni", "d6.", "Fecha Inicial del Informe", firstDate},
                          {"?GLO:FCHFNL", "?BtnFchFnl", "D6.", "Fecha Final del Informe", lastDate}};

// --- the report ---------------------------------------------------------------------------------

// What the report reads, copied when it starts: a later "Aceptar" cannot change a running report.
struct BalanceReportInput {
  std::vector<dict::QspEntry> qsp;
  bool withBalance = false;
  std::int32_t from = 0, to = 0;
  std::string declarant, nit;
};

// Must run on the thread that changes the parameters and QSP, because it copies them without a
// lock.
BalanceReportInput reportInput() {
  dict::Globals& g = dict::globals();
  BalanceReportInput in;
  in.qsp = g.QSP.rows;
  in.withBalance = g.GLO_INFSLD != 0;
  in.from = g.GLO_FCHINI;
  in.to = g.GLO_FCHFNL;
  in.declarant = g.GLO_DSCCLR.get();
  in.nit = g.GLO_NITDCL.get();
  return in;
}

// Checked: a balance or an interest above 0; unchecked: no balance and some interest.
bool printed(const dict::QspEntry* e, bool withBalance) {
  if (!e) return false;
  // A balance of 0 with interest 5000 is printed either way, a balance of 100 without interest
  // just when checked, and a negative balance without interest in neither case.
  return withBalance ? e->balance > 0 || e->interest > 0 : e->balance <= 0 && e->interest > 0;
}

const char* const kMonthAbbreviations[] = {"Ene", "Feb", "Mar", "Abr", "May", "Jun",
                                           "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"};

// "a 31 de Dic".
std::string strtop(std::int32_t day) {
  // No date gives an empty text. Months count from 1 and the table from 0, so December reads entry
  // 11.
  if (day <= 0) return {};
  const Ymd d = ymdOf(day);
  return "a " + std::to_string(d.day) + " de " + kMonthAbbreviations[d.month - 1];
}

// 15 characters with leading zeros and two decimals: 000000150000.00.
std::string fileAmount(double pesos) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%015.2f", pesos);
  return buf;
}

enum Field { kName, kDocument, kBalance, kInterest };

// Columns: left edge and width (thousandths of an inch).
struct Column {
  int x, w;
};
// Indexed by Field, like the headings and pictures below. The last column ends at 6700 + 1750 =
// 8450, within the report's width of 8490.
constexpr Column kColumns[] = {{0, 3300}, {3400, 1400}, {4900, 1700}, {6700, 1750}};

void describeBalances(const BalanceReportInput& in, report::Report& r) {
  // This order must match Field: the values in balanceRecords, the detail columns and the footer
  // sums all go by these positions.
  for (const char* name : {"LOC:NMBEMP", "EMP:DOCTO_IDENT", "LOC:VLRSLD", "LOC:INTPGD"}) r.field(name);
  report::Band& h = r.pageHeader;
  const int top = kStandardHeaderHeight + 10, w = r.area.w;
  const auto date = [](const char* picture, std::int32_t day) { return ui::Picture(picture).format(std::to_string(day)); };
  h.text({0, top, w, 190}, "Relación de Saldos e Intereses por Préstamo de Vivienda").center().bold().size(10);
  h.text({0, top + 210, 1000, 170}, "Declarante : ");
  h.text({1000, top + 210, 3800, 170}, ui::Picture("s40").format(in.declarant));
  h.text({5000, top + 210, 600, 170}, "NIT : ");
  h.text({5600, top + 210, 1800, 170}, ui::Picture("S15").format(in.nit));
  h.text({0, top + 390, w, 170}, "Presentado a la Administración de Impuestos Nacionales de Medellín").center();
  h.text({0, top + 570, 700, 170}, "Desde el");
  h.text({700, top + 570, 900, 170}, date("d6.", in.from));
  h.text({1700, top + 570, 700, 170}, "hasta el ");
  h.text({2400, top + 570, 1100, 170}, date("D6.", in.to));
  h.text({5000, top + 570, 1200, 170}, "Ref - Vivvorn");
  h.text({6200, top + 570, 1500, 170}, ui::Picture("s12").format(dict::globals().GLO_USUARIO.get()));
  const char* headings[] = {"Nombre", "Nit", "Valor Deuda", "Intereses Pagados"};
  for (int i = 0; i < 4; ++i) {
    auto& t = h.text({kColumns[i].x, top + 780, kColumns[i].w, 170}, headings[i]).bold();
    // From kBalance on, the columns hold amounts: they are aligned right and carry the closing
    // date on a second heading line.
    if (i >= kBalance) {
      t.right();
      h.text({kColumns[i].x, top + 950, kColumns[i].w, 170}, ui::Picture("s20").format(strtop(in.to))).right();
    }
  }
  const int height = r.detail.bandHeight() - 20;
  const char* pictures[] = {"s30", "N12", "n-14", "n-14"};
  for (int i = 0; i < 4; ++i) {
    auto& c = r.detail.field({kColumns[i].x, 0, kColumns[i].w, height}, static_cast<std::size_t>(i), pictures[i]);
    if (i != kName) c.right();
  }
  report::Band& foot = r.pageFooter;
  foot.at = {r.area.x, r.area.y + r.area.h + 20, r.area.w, 250};
  foot.line({0, 0, r.area.w, 0});
  foot.text({0, 30, 2000, 170}, "Totales :").bold();
  // The sums are never reset, so the footer shows the running totals of the pages so far.
  for (int i : {kBalance, kInterest})
    foot.sum({kColumns[i].x, 30, kColumns[i].w, 170}, static_cast<std::size_t>(i), "n-17", report::Reset::Never).right();
}

// Goes through all employees in the order of EMPLLAVE2 and not through QSP, so the report follows
// that key and not the order in which the balances were computed.
void balanceRecords(const BalanceReportInput& in, ReportOutput& out) {
  dict::Table emp(dict::tableDef("EMP"));
  const long long total = emp.count(dict::Query());
  emp.query(dict::Query().orderByKey("EMPLLAVE2"));
  long long done = 0;
  while (emp.next()) {
    if (!out.progress(++done, total)) return;
    const dict::Record& e = emp.rec();
    const dict::QspEntry* entry = balanceOf(in.qsp, e.text("EMPLEADO"));
    // printed also refuses a null entry, so entry can be used below without another test.
    if (!printed(entry, in.withBalance)) continue;
    const std::string name = rtrimmed(e.text("APELLIDO")) + " " + e.text("NOMBRE");
    const std::string document = e.text("DOCTO_IDENT");
    std::vector<std::string> values(4);
    values[kName] = name;
    values[kDocument] = document;
    // The amounts are doubles but were stored as whole pesos, so the conversion loses nothing.
    values[kBalance] = std::to_string(static_cast<long long>(entry->balance));
    values[kInterest] = std::to_string(static_cast<long long>(entry->interest));
    // The line takes the name through picture s40, wider than the s30 of the page, and writes the
    // amounts with two decimals: 150000 becomes 000000150000.00.
    const std::string line = rtrimmed(ui::Picture("s40").format(name)) + "," + trimmed(document) + "," +
                             fileAmount(entry->balance) + "," + fileAmount(entry->interest) + ",";
    if (!out.print(values, line)) return;
  }
}

// The callbacks refer to in, so the caller's copy must last until runReport returns.
void printBalances(const BalanceReportInput& in) {
  ReportDefinition d;
  d.procedure = "Tvrn:RptSldInt";
  d.layout = "#REPORT,AT(260,1896,8490,8552),PAPER(PAPER:USER,9000,11000)#DETAIL,AT(,,,250)";
  d.describe = [&in](report::Report& r) { describeBalances(in, r); };
  d.records = [&in](ReportOutput& out) { balanceRecords(in, out); };
  runReport(d);
}

}  // namespace

void computeBalances(const std::function<void()>& shown) {
  dict::Globals& g = dict::globals();
  // The old list is emptied first and the new one is put in place at the end, so a redraw through
  // shown finds no balances from the previous run.
  g.QSP.clear();
  const std::string first = g.GLO_CLASE_INI.get(), last = g.GLO_CLASE_FNL.get();
  const int from = monthCount(g.GLO_FCHINI), to = monthCount(g.GLO_FCHFNL);
  const std::vector<std::string> classes = classesInRange(first, last);
  std::vector<dict::QspEntry> list;
  dict::Table hip(dict::tableDef("HIP"));
  dict::Table emp(dict::tableDef("EMP"));
  // An employee may have several HIP rows. Ordering by employee puts them side by side, which is
  // what lets a comparison with the previous code find the repeats.
  hip.query(dict::Query().ge("CLASE_PRE", first).le("CLASE_PRE", last).orderBy("EMPLEADO"));
  std::string previous;
  bool any = false;
  while (hip.next()) {
    const std::string code = hip.rec().text("EMPLEADO");
    if (any && textEq(code, previous)) continue;  // his balances are known already
    previous = code;
    any = true;
    emp.rec().clear();
    emp.rec().setText("EMPLEADO", code);
    // An employee code without an EMP row gets no entry.
    if (!emp.fetch("EMPLLAVE")) continue;
    g.GLO_NMBEMP = rtrimmed(emp.rec().text("APELLIDO")) + " " + emp.rec().text("NOMBRE");
    if (shown) shown();
    const Totals t = employeeTotals(emp.rec(), classes, from, to);
    // The test is made on the rounded totals, so an employee with less than half a peso on both
    // sides is left out. Credit balances are not 0 and stay in.
    if (t.balance.pesos() == 0 && t.interest.pesos() == 0) continue;
    // The code is stored without trailing blanks and cut to 12 characters; balanceOf prepares its
    // search text in the same way, and the two must stay alike.
    list.push_back({rtrimmed(code).substr(0, 12), static_cast<double>(t.balance.pesos()),
                    static_cast<double>(t.interest.pesos())});
  }
  g.QSP.rows = std::move(list);
}

const dict::QspEntry* balanceOf(const std::vector<dict::QspEntry>& list, const std::string& employee) {
  // The pointer returned points into list and holds until the list changes. The search is linear
  // and takes the first match.
  const std::string code = rtrimmed(employee).substr(0, std::min<std::size_t>(12, rtrimmed(employee).size()));
  for (const auto& e : list)
    if (textEq(e.employee, code)) return &e;
  return nullptr;
}

// Builds the window, runs its event loop and closes the frame. The defaults come first, so the
// declarant entries already show them when the window opens.
void runBalanceWindow(const BalanceWindowLayout& layout) {
  declarantDefaults();
  dict::Globals& g = dict::globals();
  ProcedureFrame frame(layout.procedure, layout.restrictions);
  dict::PlainWindow w(layout.title, frame);
  ui::Window& win = w.window();
  win.sheet("?CurrentTab");
  win.tab("?Tab1", "Parámetros", "?CurrentTab");
  win.group("?Group1", "").in("?Tab1");
  win.prompt("?Desde", "Desde").in("?Group1");
  win.prompt("?Hasta", "Hasta").in("?Group1");
  win.prompt("?Prompt:Clase", "Clase de Préstamo :").in("?Group1");
  const char* classEntries[] = {"?GLO:CLASE_INI", "?GLO:CLASE_FNL"};
  const char* classTips[] = {"Clase de Préstamo Inicial", "Clase de Préstamo Final"};
  dict::TextVar* classVars[] = {&g.GLO_CLASE_INI, &g.GLO_CLASE_FNL};
  std::vector<dict::FieldLookup> lookups;
  // lookupButtons runs parallel to lookups: the button at an index opens the lookup at the same
  // index, so both must grow together.
  std::vector<std::string> lookupButtons;
  for (int i = 0; i < 2; ++i) {
    win.entry(classEntries[i], "s4", dict::bindVar(*classVars[i])).tip(classTips[i]).in("?Group1");
    win.button(layout.classButtons[i], "...").in("?Group1");
    lookups.push_back({classEntries[i], "CMP", "CMPLLAVE", siblings::CO2_BRWCMP});
    lookupButtons.push_back(layout.classButtons[i]);
  }
  win.prompt("?Prompt:Fecha", "Fecha del Informe :").in("?Group1");
  for (const DateEnd& d : kDates) {
    win.spin(d.entry, d.picture, dict::bindVar(d.var())).tip(d.tip).in("?Group1");
    win.button(d.button, "").setIcon("Calendar.ico").in("?Group1");
  }
  if (layout.certificate) {
    win.check("?GLO:EJC_DLL", "Ejecuta Dll Externo ?", dict::bindVar(g.GLO_EJC_DLL)).in("?Group1");
    win.prompt("?Prompt:Certificado", "Certificado a Imprimir :").in("?Group1");
    win.entry("?GLO:IDFDCT", "s5", dict::bindVar(g.GLO_IDFDCT))
        .tip("Identificación del Certificado a Imprimir")
        .in("?Group1");
    win.button("?CallIdfDct", "...").in("?Group1");
    // GLO_TIPOPLT is set each time just before the browse is called, as another procedure may have
    // changed it in between.
    dict::FieldLookup plt{"?GLO:IDFDCT", "PLT", "PLTLLAVE", [] {
                            dict::globals().GLO_TIPOPLT = "Documento";
                            siblings::TPOL_BRWPLT();
                          }};
    lookups.push_back(plt);
    lookupButtons.push_back("?CallIdfDct");
  }
  win.check("?GLO:INFSLD", "Solo Préstamos con Saldo", dict::bindVar(g.GLO_INFSLD)).tip("Imprimir Activos").in("?Group1");
  win.group("?Group2", "Información del Declarante").in("?Tab1");
  win.prompt("?Prompt:Declarante", "Declarante :").in("?Group2");
  win.entry("?GLO:DSCCLR", "s40", dict::bindVar(g.GLO_DSCCLR)).tip("Descripción del Declarante").in("?Group2");
  win.prompt("?Prompt:Nit", "Nit :").in("?Group2");
  win.entry("?GLO:NITDCL", "S15", dict::bindVar(g.GLO_NITDCL)).tip("Nit del Declarante").in("?Group2");
  win.button("?Aceptar", "Aceptar").setDefault().setIcon("Aceptar.ICO");
  win.button("?Cancel", "Cancelar").setIcon("cancelar.ico");
  win.string("?GLO:NMBEMP", "s35", dict::bindVar(g.GLO_NMBEMP));
  if (w.open()) {
    while (auto ev = w.accept()) {
      if (ev->accepted("?Cancel")) {
        w.close();
        break;
      }
      // The button opens the lookup directly, while an accepted entry goes through lookUp with the
      // same description.
      for (std::size_t i = 0; i < lookups.size(); ++i) {
        if (ev->accepted(lookupButtons[i])) dict::lookUpAtOnce(w, lookups[i]);
        else if (ev->accepted(lookups[i].control)) dict::lookUp(w, lookups[i]);
      }
      for (const DateEnd& d : kDates) {
        if (!ev->accepted(d.button)) continue;
        // What is typed in the other fields is taken into the variables before the calendar opens;
        // otherwise the display afterwards would put the old values back.
        win.update();
        d.var() = qsf55::O_CALENDAR(d.var(), 0);
        win.display();
      }
      if (!ev->accepted("?Aceptar")) continue;
      // The order matters: the typed parameters must be in the globals before the computation
      // reads them, and QSP must be complete before accepted uses it.
      win.update();
      computeBalances([&win] { win.display("?GLO:NMBEMP"); });
      win.display();
      if (layout.accepted) layout.accepted(w);
    }
  }
  // Also reached when the window could not be opened.
  w.finish();
}

void Tvrn_WndSldPre() {
  BalanceWindowLayout s;
  s.procedure = "Tvrn:WndSldPre";
  s.title = "Saldos de Préstamos";
  s.restrictions = {"?Glo:Clase_Ini", "?CallLookup", "?Glo:Clase_Fnl", "?CallLookup:2", "?BtnFchIni",
                    "?BtnFchFnl", "?Glo:DscClr", "?Glo:NitDcl", "?Aceptar", "?Cancel"};
  s.classButtons[0] = "?CallLookup";
  s.classButtons[1] = "?CallLookup:2";
  // The report takes its copy here, on the window's thread, before the list can change again.
  s.accepted = [](dict::PlainWindow&) {
    // The thread's function owns this copy, which keeps it alive for printBalances to refer to.
    ui::startThread([in = reportInput()] { printBalances(in); });
  };
  runBalanceWindow(s);
}

// Computes nothing itself: it prints the balances of the last computation with the current
// parameters.
void Tvrn_RptSldInt() { printBalances(reportInput()); }

QXVRN_PROCEDURE("TVRN:WNDSLDPRE", Tvrn_WndSldPre);
QXVRN_PROCEDURE("TVRN:RPTSLDINT", Tvrn_RptSldInt);

}  // namespace qx::vrn
