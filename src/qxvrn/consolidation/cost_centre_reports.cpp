/*
 * Prints three reports over the ANN file and runs the windows that ask for the range of two of
 * them. A window leaves its choices in the shared globals and calls the report procedure, which
 * reads them back from there. runFamily() ties a report to its Family: describe() lays out the
 * bands and groups, then records() finds the payrolls and readAnn() feeds their ANN records to the
 * output in key order. The Family picks both the key read and the groups declared, and the two
 * must agree, because a group's total is right just when its records arrive together.
 */
#include "qxvrn/consolidation/cost_centre_reports.h"

#include <fmt/format.h>

#include "platform/core/text.h"
#include "platform/files/record_fields.h"
#include "qxvrn/consolidation/ann.h"
#include "qxvrn/consolidation/period_bound.h"
#include "qxvrn/frame/exports.h"
#include "qxvrn/frame/procedure_frame.h"
#include "qxvrn/frame/report_frame.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/table.h"
#include "suite/dictionary/windows/field_text.h"
#include "suite/dictionary/windows/lookup.h"
#include "suite/dictionary/windows/process.h"
#include "suite/siblings/services.h"

namespace qx::vrn {

namespace {

using files::fitText;
using report::Rect;
using report::Reset;

// Which records of ANN a report reads, in which order, and how it groups them.
enum class Family { Period, CostCentre, Accumulated };

// The record fields the bands show, in the order each printed record gives them.
struct Fields {
  // Members are initialised in this order, so the r.field() calls below run in it too. valuesOf()
  // gives its values by position: a new field takes the same place here, in the constructor and
  // there.
  std::size_t grupo, concepto, cuenta, cptoCta, ccosto, ccoDesc, cptDesc, pagado, horas, retenido;
  explicit Fields(report::Report& r)
      : grupo(r.field("ANN:GRUPO")), concepto(r.field("ANN:CONCEPTO")), cuenta(r.field("ANN:CUENTA")),
        cptoCta(r.field("ANN:CPTO_CTA")), ccosto(r.field("ANN:CCOSTO")), ccoDesc(r.field("CCO:DESCRIPCION")),
        cptDesc(r.field("CPT:DESCRIPCION")), pagado(r.field("PAGADO")), horas(r.field("HORAS")),
        retenido(r.field("RETENIDO")) {}
};

// Looks a code up through the shared record buffer of the table, overwriting what it held.
// Clearing first keeps leftovers of an earlier row out of the key. A code without a row gives an
// empty text, so the line still prints, without a description.
std::string description(const char* table, const char* key, const char* field, const std::string& code) {
  dict::Table& t = dict::table(table);
  t.rec().clear();
  t.rec().setText(field, code);
  return t.fetch(key) ? t.rec().text("DESCRIPCION") : std::string();
}

// Fixed two decimals, as in 1234.5 giving "1234.50" and 0 giving "0.00".
std::string amount(double v) { return fmt::format("{:.2f}", v); }

// The values of one record for the bands (Fields order).
std::vector<std::string> valuesOf(const AnnRecord& a) {
  // TIPO_C decides the money column: a record of kind "2" with VALOR 500 gives "0.00" paid and
  // "500.00" withheld. Any other kind than "1" or "2" adds to neither, yet its hours still count.
  std::string kind = rtrimmed(a.TIPO_C);
  return {a.GRUPO,
          a.CONCEPTO,
          a.CUENTA,
          a.CPTO_CTA(),
          a.CCOSTO,
          description("CCO", "CCOLLAVE", "CCOSTO", rtrimmed(a.CCOSTO)),
          description("CPT", "CPTLLAVE", "CONCEPTO", rtrimmed(a.CONCEPTO)),
          amount(kind == "1" ? a.VALOR : 0),
          amount(a.HORAS),
          amount(kind == "2" ? a.VALOR : 0)};
}

// Places and pictures shared by the headings and every band of sums, so that the figures stand
// under their titles.
struct Columns {
  int pagado, horas, retenido;  // left edges
  const char *money, *hours;    // pictures
};

// The three sums of a band, each restarting at group (Reset::Never for a running total).
void sums(report::Band& b, const Fields& f, const Columns& c, int y, Reset reset, const std::string& group) {
  // The widths 1400, 1100 and 1400 repeat those of the headings in describe(); a change here needs
  // the same change there.
  b.sum({c.pagado, y, 1400, 160}, f.pagado, c.money, reset, group);
  b.sum({c.horas, y, 1100, 160}, f.horas, c.hours, reset, group);
  b.sum({c.retenido, y, 1400, 160}, f.retenido, c.money, reset, group);
}

// Lays out the page for one family. It runs with the report area already known, since the columns
// are measured back from its right edge.
void describe(report::Report& r, Family family) {
  dict::Globals& g = dict::globals();
  Fields f(r);
  const bool accumulated = family == Family::Accumulated;
  // The amounts end at the report area's right edge.
  const int retenido = r.area.w - 1400, horas = retenido - 1150;
  // For an area 7740 wide, retenido starts at 6340, horas at 5190 and pagado at 3740, which leaves
  // 50 between one column and the next. The accumulated report adds up several periods, so its
  // pictures are wider.
  Columns c{horas - 1450, horas, retenido, accumulated ? "n-17.2" : "n-15.2", accumulated ? "n-14.2" : "n-10.2"};
  report::Band& h = r.pageHeader;
  const int y = kStandardHeaderHeight + 20;
  h.text({1100, y, 3000, 200}, "Informe de Nómina " + rtrimmed(g.GLO_TIPO_NOM.get()) + " " +
                                   rtrimmed(g.GLO_CLASE_NOM.get())).bold().size(10);
  // The accumulated report names its two bounds down to the period; the others show the month and
  // year.
  if (accumulated) {
    h.text({4300, y, 1700, 200}, "Del : " + rtrimmed(g.GLO_ANO_D.get()) + " " + rtrimmed(g.GLO_MES_D.get()) + " " +
                                     rtrimmed(g.GLO_PRD_D.get()));
    h.text({6000, y, 1700, 200}, "Al : " + rtrimmed(g.GLO_ANO_H.get()) + " " + rtrimmed(g.GLO_MES_H.get()) + " " +
                                     rtrimmed(g.GLO_PRD_H.get()));
  } else {
    h.text({4300, y, 1200, 200}, "Mes : " + rtrimmed(g.GLO_MES.get()));
    h.text({5600, y, 1200, 200}, "Año : " + rtrimmed(g.GLO_ANO.get()));
  }
  const int cols = y + 300;
  const bool byCentre = family == Family::CostCentre;
  // The cost-centre report sums by concept without the account, so it has no account column and
  // the concept moves to the left edge.
  if (!byCentre) h.text({0, cols, 1300, 170}, "Cuenta").bold();
  h.text({byCentre ? 0 : 1300, cols, 700, 170}, "Concepto").bold();
  h.text({2000, cols, 2000, 170}, "Descripcion").bold();
  h.text({c.pagado, cols, 1400, 170}, "Valor Pagado").bold().right();
  h.text({c.horas, cols, 1100, 170}, "Horas").bold().right();
  h.text({c.retenido, cols, 1400, 170}, "Valor Retenido").bold().right();
  h.line({0, cols + 190, r.area.w, 0});

  // The detail carries the amounts for the sums only.
  r.detail.visible = false;
  if (byCentre) {
    // Groups are declared from the outermost inwards, in the order of the ANN:LLAVE parts after
    // the period: CCOSTO, GRUPO, CONCEPTO. The names given to sums() are those given to r.group().
    report::Group& centre = r.group("CCOSTO", {f.ccosto});
    centre.header.height = 200;
    centre.header.text({0, 20, 1500, 170}, "Centro de Costo :").bold();
    centre.header.field({1500, 20, 800, 170}, f.ccosto, "s6").bold();
    centre.header.field({2300, 20, 3000, 170}, f.ccoDesc, "s30").bold();
    report::Group& group = r.group("GRUPO", {f.grupo});
    report::Group& byConcept = r.group("CONCEPTO", {f.concepto});
    byConcept.footer.height = 160;
    byConcept.footer.field({0, 0, 700, 160}, f.concepto, "s4");
    byConcept.footer.field({2000, 0, 2100, 160}, f.cptDesc, "s30");
    sums(byConcept.footer, f, c, 0, Reset::Group, "CONCEPTO");
    group.footer.height = 200;
    group.footer.text({700, 0, 1000, 170}, "Total Grupo ");
    group.footer.field({1700, 0, 300, 170}, f.grupo, "s2");
    sums(group.footer, f, c, 0, Reset::Group, "GRUPO");
    centre.footer.height = 260;
    centre.footer.text({0, 20, 2000, 170}, "Total Centro de Costo ").bold();
    centre.footer.field({2000, 20, 800, 170}, f.ccosto, "s6").bold();
    sums(centre.footer, f, c, 20, Reset::Group, "CCOSTO");
    // The cost-centre report ends here: the page footer with the general total belongs to the
    // other two families.
    return;
  }
  // GRUPO and then CPTO_CTA follow both ANN:LLAVE1 and ANN:LLAVE2. The second has no period in it,
  // so the same concept and account of several periods come one after another and add up in one
  // line.
  report::Group& group = r.group("GRUPO", {f.grupo});
  group.header.height = 200;
  group.header.text({0, 20, 800, 170}, "Grupo :").bold();
  group.header.field({800, 20, 300, 170}, f.grupo, "s2").bold();
  // One line per byConcept and account: one concept posted to two accounts prints two.
  report::Group& line = r.group("CPTO_CTA", {f.cptoCta});
  line.footer.height = 160;
  line.footer.field({0, 0, 1300, 160}, f.cuenta, "s16");
  line.footer.field({1300, 0, 700, 160}, f.concepto, "s4");
  line.footer.field({2000, 0, 2100, 160}, f.cptDesc, "s30");
  sums(line.footer, f, c, 0, Reset::Group, "CPTO_CTA");
  group.footer.height = 260;
  group.footer.text({0, 20, 1300, 170}, "Total Grupo ").bold();
  group.footer.field({1300, 20, 300, 170}, f.grupo, "s2").bold();
  sums(group.footer, f, c, 20, Reset::Group, "GRUPO");
  r.pageFooter.at = {r.area.x, r.area.y + r.area.h + 20, r.area.w, 200};
  r.pageFooter.line({0, 0, r.area.w, 0});
  r.pageFooter.text({0, 20, 2000, 170}, "Total General").bold();
  // Never restarted, so each page foot carries the total reached so far and the last one that of
  // the whole report.
  sums(r.pageFooter, f, c, 20, Reset::Never, {});
}

// The ANN records of the selection, in the family's order, for the payroll tpCl.
void readAnn(ReportOutput& out, Family family, const std::string& tpCl) {
  dict::Globals& g = dict::globals();
  AnnFile ann;
  if (!ann.openOrStop(g.GLO_ANN.get())) return;
  // Year, month and period are fitted to 4, 2 and 2 characters to match PER_PRO, so "2023", "04"
  // and "01" give "20230401". With fixed widths, a plain text comparison orders the periods by
  // year, then month, then period.
  const std::string period = fitText(g.GLO_ANO.get(), 4) + fitText(g.GLO_MES.get(), 2) + fitText(g.GLO_PRD.get(), 2);
  const std::string from = fitText(g.GLO_ANO_D.get(), 4) + fitText(g.GLO_MES_D.get(), 2) + fitText(g.GLO_PRD_D.get(), 2);
  const std::string to = fitText(g.GLO_ANO_H.get(), 4) + fitText(g.GLO_MES_H.get(), 2) + fitText(g.GLO_PRD_H.get(), 2);
  const std::string ccoFrom = g.GLO_CCO_D.get(), ccoTo = g.GLO_CCO_H.get();
  AnnRecord key;
  key.TP_CL = tpCl;
  key.PER_PRO = period;
  key.CCOSTO = ccoFrom;
  // The number is how many leading key parts take part in the positioning: payroll and period;
  // payroll, period and first cost centre; or the payroll alone. Key fields beyond that number,
  // such as CCOSTO for Family::Period, may be filled without effect.
  switch (family) {
    case Family::Period: ann.set(AnnFile::LLAVE1, key, 2); break;
    case Family::CostCentre: ann.set(AnnFile::LLAVE, key, 3); break;
    case Family::Accumulated: ann.set(AnnFile::LLAVE2, key, 1); break;
  }
  // The total is that of the whole file, while the count starts at the first record of the
  // selection, so progress need not reach the end.
  long long total = static_cast<long long>(ann.records()), read = 0;
  AnnRecord a;
  while (ann.next(a)) {
    if (!out.progress(++read, total)) break;
    // The records come in key order, so the first one past the payroll, the period or the last
    // cost centre ends the reading.
    if (!textEq(a.TP_CL, tpCl)) break;
    if (family != Family::Accumulated && !textEq(a.PER_PRO, period)) break;
    if (family == Family::CostCentre && textCmp(a.CCOSTO, ccoTo) > 0) break;
    // The period is no part of ANN:LLAVE2, so here a record out of range is skipped instead of
    // ending the loop. Between "20230101" and "20230302", a record of "20230401" is passed over,
    // and the next concept may again hold periods in range.
    if (family == Family::Accumulated && (textCmp(a.PER_PRO, from) < 0 || textCmp(a.PER_PRO, to) > 0)) continue;
    if (!out.print(valuesOf(a))) break;
  }
  ann.close();
}

// The report's process: each NOM row of the selected type and class prints its ANN records.
void records(ReportOutput& out, Family family) {
  dict::Globals& g = dict::globals();
  dict::Table nom(dict::tableDef("NOM"));
  nom.query(dict::Query()
                .eq("TIPO_NOM", g.GLO_TIPO_NOM.get())
                .eq("CLASE_NOM", g.GLO_CLASE_NOM.get())
                .orderBy("TIPO_NOM")
                .orderBy("CLASE_NOM"));
  // The payrolls are gathered before any ANN record is read, so the NOM query has ended when
  // printing starts. Without a matching NOM row the list is empty and ANN is not even opened.
  std::vector<std::string> payrolls;
  while (nom.next()) payrolls.push_back(rtrimmed(nom.rec().text("TIPO_NOM")) + rtrimmed(nom.rec().text("CLASE_NOM")));
  for (const auto& tpCl : payrolls) readAnn(out, family, tpCl);
}

void runFamily(const char* procedure, const char* layout, Family family) {
  ReportDefinition d;
  d.procedure = procedure;
  d.layout = layout;
  // The family is captured by value, so the callbacks do not depend on this function's parameters.
  d.describe = [family](report::Report& r) { describe(r, family); };
  d.records = [family](ReportOutput& out) { records(out, family); };
  runReport(d);
}

}  // namespace

// Totals by group, concept and account for the single period in GLO:ANO, GLO:MES and GLO:PRD.
void Tvrn_Nen630r() {
  runFamily("Tvrn:Nen630r", "#REPORT,AT(250,1479,7740,8969),PAPER(PAPER:USER,8500,11000)#DETAIL,AT(,,,135)",
            Family::Period);
}

// Totals by cost centre, group and concept for that same single period, between GLO:CCO_D and
// GLO:CCO_H, both included.
void tvrn_nen620r() {
  runFamily("tvrn:nen620r", "#REPORT,AT(250,1458,7990,8990),PAPER(PAPER:USER,8500,11000)#DETAIL,AT(,,,94)",
            Family::CostCentre);
}

// Totals by group, concept and account over the periods between the "_D" and "_H" globals, both
// included.
void tvrn_nen640r() {
  runFamily("tvrn:nen640r", "#REPORT,AT(271,1479,7948,8771),PAPER(PAPER:USER,8500,11000)#DETAIL,AT(,,,115)",
            Family::Accumulated);
}

QXVRN_PROCEDURE("TVRN:NEN630R", Tvrn_Nen630r);
QXVRN_PROCEDURE("TVRN:NEN620R", tvrn_nen620r);
QXVRN_PROCEDURE("TVRN:NEN640R", tvrn_nen640r);

namespace {

// A cost-centre entry checked in the employee structure's level "Ccosto" (its values per company
// in DTX, or common in DTS); without such a level any code goes.
std::optional<dict::FieldLookup> costCentreLookup(const char* control) {
  // The first row with this level decides between the company's table and the common one; later
  // rows are not looked at.
  for (const dict::QclEntry& e : dict::globals().GLO_QCL.rows) {
    if (!textEq(e.level, "Ccosto")) continue;
    // Copied out of the row, because the key function below outlives this loop and Tvrn_Nen620
    // empties GLO:QCL.
    bool perCompany = e.perCompany;
    std::string level = e.level;
    dict::FieldLookup l;
    l.control = control;
    l.table = perCompany ? "DTX" : "DTS";
    l.key = perCompany ? "DTXLLAVE" : "DTSLLAVE";
    l.window = perCompany ? siblings::QXER0_BRWDTX : siblings::QXER0_BRWDTS;
    // Builds the key to look for: the company where values are kept per company, then the level
    // and the typed value. It also leaves the level in GLO:INDICE each time it runs.
    l.keyOf = [perCompany, level](std::string_view value, dict::Record& r) {
      dict::globals().GLO_INDICE = level;
      r.clear();
      if (perCompany) r.setText("COMPANIA", dict::globals().GLO_CIAUSR.get());
      r.setText("NIVEL", level);
      r.setText("VALOR", value);
    };
    l.chosen = [](const dict::Record& r) { return r.text("VALOR"); };
    return l;
  }
  // No look-up at all, which the callers test for before using it.
  return std::nullopt;
}

}  // namespace

// Asks for the range of cost centres and prints it. The window stays open after a report, so
// another range can follow until "Salir".
void Tvrn_Nen620() {
  dict::Globals& g = dict::globals();
  ProcedureFrame frame("Tvrn:Nen620", {"?glo:cco_d", "?Button3", "?glo:cco_h", "?Button4", "?Button2", "?Close"});
  dict::PlainWindow w("Informe Ccosto Grupo Concepto", frame);
  ui::Window& win = w.window();
  win.prompt("?Prompt1", "Desde");
  win.prompt("?Prompt2", "Hasta");
  win.prompt("?Prompt3", "Centro de Costo :");
  win.entry("?GLO:CCO_D", "s6", dict::bindVar(g.GLO_CCO_D)).tip("Cnetro de Costo Desde");
  win.button("?Button3", "...");
  win.entry("?GLO:CCO_H", "s6", dict::bindVar(g.GLO_CCO_H)).tip("Hasta");
  win.button("?Button4", "...");
  win.button("?Button2", "Aceptar").setDefault().setIcon("Aceptar.ICO");
  win.button("?Close", "Salir").setIcon("Exits.ico");
  // Keeps the range from being upside down after the lower end is set: with "0200" as the new
  // start and "0100" as the end, the end becomes "0200". A blank end is filled the same way.
  auto lowEnd = [&] {
    if (textCmp(g.GLO_CCO_H.get(), g.GLO_CCO_D.get()) < 0) g.GLO_CCO_H = g.GLO_CCO_D.get();
    win.display();
  };
  if (w.open()) {
    dict::table("CCO");
    // Emptied before it is built for EMP, and the look-ups are made afterwards because
    // costCentreLookup() reads these rows.
    g.GLO_QCL.clear();
    siblings::O_CREARQCL("EMP");
    auto from = costCentreLookup("?GLO:CCO_D"), to = costCentreLookup("?GLO:CCO_H");
    while (auto ev = w.accept()) {
      if (ev->kind != ui::EventKind::Accepted) continue;
      if (ev->accepted("?Close")) {
        w.close(dict::kCompleted);
      } else if (ev->accepted("?GLO:CCO_D")) {
        win.update();
        // Without a look-up any code is accepted; with one, the upper end is adjusted just when
        // the look-up succeeds.
        if (!from || dict::lookUp(w, *from)) lowEnd();
      } else if (ev->accepted("?Button3")) {
        win.update();
        if (from) dict::lookUpAtOnce(w, *from);
        lowEnd();
      } else if (ev->accepted("?GLO:CCO_H")) {
        win.update();
        if (to) dict::lookUp(w, *to);
      } else if (ev->accepted("?Button4")) {
        win.update();
        if (to) dict::lookUpAtOnce(w, *to);
      } else if (ev->accepted("?Button2")) {
        // Brings what was typed into the globals first, since the report takes its range from
        // them.
        win.update();
        dict::callWindow(tvrn_nen620r, dict::kNoRequest);
      }
    }
    g.GLO_QCL.clear();
  }
  w.finish();
}

QXVRN_PROCEDURE("TVRN:NEN620", Tvrn_Nen620);

// Asks for the first and last period of the accumulated report and, like the cost-centre window,
// stays open after printing.
void Tvrn_Nen640() {
  dict::Globals& g = dict::globals();
  ProcedureFrame frame("Tvrn:Nen640", {"?glo:ano_d", "?glo:mes_d", "?glo:prd_d", "?CallLookup", "?glo:ano_h",
                                       "?glo:mes_h", "?glo:prd_h", "?CallLookup:2", "?Button2", "?Close"});
  dict::PlainWindow w("Informe Grupo Concepto Acumulado", frame);
  ui::Window& win = w.window();
  win.prompt("?Prompt1", "Desde");
  win.prompt("?Prompt2", "Hasta");
  win.prompt("?Prompt3", "Periodo :");
  win.entry("?GLO:ANO_D", "s4", dict::bindVar(g.GLO_ANO_D));
  win.entry("?GLO:MES_D", "s2", dict::bindVar(g.GLO_MES_D));
  win.entry("?GLO:PRD_D", "s2", dict::bindVar(g.GLO_PRD_D));
  win.button("?CallLookup", "...");
  win.entry("?GLO:ANO_H", "s4", dict::bindVar(g.GLO_ANO_H));
  win.entry("?GLO:MES_H", "s2", dict::bindVar(g.GLO_MES_H));
  win.entry("?GLO:PRD_H", "s2", dict::bindVar(g.GLO_PRD_H));
  win.button("?CallLookup:2", "...");
  win.button("?Button2", "Aceptar").setDefault().setIcon("Aceptar.ICO");
  win.button("?Close", "Salir").setIcon("Exits.ico");
  // Each bound ties its three globals to the year entry, the control where its look-up starts.
  PeriodBound from(g.GLO_ANO_D, g.GLO_MES_D, g.GLO_PRD_D, "?GLO:ANO_D");
  PeriodBound to(g.GLO_ANO_H, g.GLO_MES_H, g.GLO_PRD_H, "?GLO:ANO_H");
  if (w.open()) {
    dict::table("CPR");
    while (auto ev = w.accept()) {
      if (ev->kind != ui::EventKind::Accepted) continue;
      // One body serves both ends of the range. The month and period entries start no look-up; the
      // year entry and the "..." button do.
      for (PeriodBound* b : {&from, &to}) {
        bool entry = ev->accepted(b->lookup.control);
        bool button = ev->accepted(b == &from ? "?CallLookup" : "?CallLookup:2");
        if (!entry && !button) continue;
        win.update();
        // A cancelled look-up from the entry puts the cursor back on the year, copying nothing.
        if (button) dict::lookUpAtOnce(w, b->lookup);
        // The button has already run its look-up, so the test stops there and does not run a
        // second one; month and period are then taken whatever its result. From the entry they are
        // taken when the look-up succeeds.
        if (button || dict::lookUp(w, b->lookup)) b->takeMonthAndPeriod();
        win.display();
      }
      if (ev->accepted("?Close")) {
        w.close(dict::kCompleted);
      } else if (ev->accepted("?Button2")) {
        win.update();
        dict::callWindow(tvrn_nen640r, dict::kNoRequest);
      }
    }
  }
  w.finish();
}

QXVRN_PROCEDURE("TVRN:NEN640", Tvrn_Nen640);

}  // namespace qx::vrn
