/*
 * Prints one accounting voucher from the ENN work file and provides the window that asks for its
 * number. The window stores the number in a global and calls the report, which hands two callbacks
 * to runReport: describe lays out heading, groups and sums, and records feeds the entries. The two
 * meet in the field order of Fields, which must match the values readVoucher prints. Amounts are
 * passed as text made from whole cents, and the heading figures come from the CPC record buffer.
 */
#include "qxvrn/accounting/voucher.h"

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/money.h"
#include "platform/core/text.h"
#include "platform/files/fixed_width.h"
#include "qxvrn/accounting/enn.h"
#include "qxvrn/frame/exports.h"
#include "qxvrn/frame/procedure_frame.h"
#include "qxvrn/frame/report_frame.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/table.h"
#include "suite/dictionary/windows/field_text.h"
#include "suite/dictionary/windows/process.h"

namespace qx::vrn {

namespace {

using report::Reset;

constexpr const char* kMoney = "n-15.2";

// An amount in cents as the report's fields take it ("-1234.50").
std::string centsText(std::int64_t cents) {
  // The sign is set apart so that division and remainder work on a positive number; otherwise
  // amounts between -0.99 and -0.01 would lose their minus. For -7 cents, m is 7, the whole part 0
  // and the fraction "7" is padded, giving "-0.07".
  const std::int64_t m = cents < 0 ? -cents : cents;
  std::string frac = std::to_string(m % 100);
  return (cents < 0 ? "-" : "") + std::to_string(m / 100) + "." + (frac.size() < 2 ? "0" : "") + frac;
}

// The production ratio the generation used, CPC:D_P / CPC:D_N, to two decimals; blank without
// payroll days.
std::string productionRatio() {
  const dict::Record& cpc = dict::table("CPC").rec();
  // Both day counts are scaled to whole hundredths, so the division below is done in integers and
  // a payroll count that rounds to 0.00 days is caught as zero.
  const std::int64_t payroll = std::llround(cpc.real("D_N") * 100), production = std::llround(cpc.real("D_P") * 100);
  if (payroll == 0) return {};
  // Rounds half away from zero by adding half the divisor, with numerator and divisor doubled to
  // keep that half whole. For 20 production days and 30 payroll days: (2000 * 100 * 2 + 3000) /
  // 6000 = 67, printed as "0.67". Negative production days subtract the half instead.
  const std::int64_t hundredths = (production * 100 * 2 + (production < 0 ? -payroll : payroll)) / (2 * payroll);
  return centsText(hundredths);
}

// Rounds to whole days, 14.5 becoming 15. The factor in the heading uses the days to two decimals,
// so it need not equal the quotient of the two day counts printed beside it.
std::string twoDigits(double days) { return files::twoDigits(std::llround(days)); }

// The record fields the bands show, in the order each printed entry gives them.
struct Fields {
  // Members are initialised in the order declared here, whatever the order of the initialiser
  // list, so this line sets the order in which the fields are registered. Moving a member means
  // moving its value in the print call of readVoucher as well.
  std::size_t voucher, account, centre, ordinary, adjustment, valor;
  explicit Fields(report::Report& r)
      : voucher(r.field("ENN:COMPROBANTE")), account(r.field("ENN:CUENTA")), centre(r.field("ENN:CCOSTO")),
        ordinary(r.field("VALOR")), adjustment(r.field("AJUSTE")), valor(r.field("ENN:VALOR")) {}
};

void describe(report::Report& r) {
  dict::Globals& g = dict::globals();
  const dict::Record& cpc = dict::table("CPC").rec();
  Fields f(r);
  // The two amount columns are placed from the right edge: each is 1500 wide with a gap of 100
  // between them. In an area 8000 wide they start at 6500 and 4900.
  const int ajuste = r.area.w - 1500, valor = ajuste - 1600;
  report::Band& h = r.pageHeader;
  int y = kStandardHeaderHeight + 20;
  h.text({1500, y, 5000, 220}, "Comprobante Cuenta - Centro de Costo").bold().size(11).center();
  y += 260;
  h.text({0, y, 4500, 170}, "Valor Ajuste al Grupo 01 en Nómina " + rtrimmed(g.GLO_TIPO_NOM.get()) + " " +
                                rtrimmed(g.GLO_CLASE_NOM.get()));
  h.text({4600, y, 1200, 170}, "Mes : " + rtrimmed(g.GLO_MES.get()));
  h.text({5900, y, 1400, 170}, "Año : " + rtrimmed(g.GLO_ANO.get()));
  y += 190;
  h.text({0, y, 2400, 170}, "Días de Nómina : " + twoDigits(cpc.real("D_N")));
  h.text({2500, y, 2600, 170}, "Días de Producción : " + twoDigits(cpc.real("D_P")));
  h.text({5200, y, 1800, 170}, "Factor : " + productionRatio());
  y += 260;
  h.text({0, y, 1200, 170}, "Comprobante").bold();
  h.text({1200, y, 1800, 170}, "Cuenta").bold();
  h.text({3000, y, 1000, 170}, "C.Costo").bold();
  h.text({valor, y, 1500, 170}, "Valor").bold().right();
  h.text({ajuste, y, 1500, 170}, "Valor Ajuste").bold().right();
  h.line({0, y + 190, r.area.w, 0});

  // The detail carries the amounts for the sums only.
  r.detail.visible = false;
  // Groups break when their key fields change, which relies on the entries arriving sorted by
  // account and then cost centre.
  report::Group& account = r.group("CUENTA", {f.account});
  // The account is part of this key too, so that one cost centre ending an account and starting
  // the next is not summed across both.
  report::Group& centre = r.group("CCOSTO", {f.account, f.centre});
  centre.footer.height = 170;
  centre.footer.field({0, 0, 1200, 170}, f.voucher, "s5");
  centre.footer.field({1200, 0, 1800, 170}, f.account, "s16");
  centre.footer.field({3000, 0, 1000, 170}, f.centre, "s6");
  centre.footer.sum({valor, 0, 1500, 170}, f.ordinary, kMoney, Reset::Group, "CCOSTO");
  centre.footer.sum({ajuste, 0, 1500, 170}, f.adjustment, kMoney, Reset::Group, "CCOSTO");
  account.footer.height = 280;
  account.footer.text({1200, 30, 1300, 170}, "Total Cuenta ").bold();
  account.footer.field({2500, 30, 1800, 170}, f.account, "s16").bold();
  // The "Valor" column changes meaning here: cost centre lines sum the ordinary amounts only,
  // while the account total sums ordinary and adjustment together. An account with 1000.00
  // ordinary and -200.00 adjustment shows 1000.00 and -200.00 on its centre line, then 800.00 and
  // -200.00 as its total.
  account.footer.sum({valor, 30, 1500, 170}, f.valor, kMoney, Reset::Group, "CUENTA").bold();
  account.footer.sum({ajuste, 30, 1500, 170}, f.adjustment, kMoney, Reset::Group, "CUENTA").bold();
}

// The entries of voucher GLO:NROCMP in ENN:LLAVE order.
void readVoucher(ReportOutput& out) {
  dict::Globals& g = dict::globals();
  EnnFile enn;
  if (!enn.openOrStop(rtrimmed(g.GLO_ENN.get()))) return;
  EnnRecord key;
  // Only the voucher is filled in, so reading starts at its first entry, whatever the account.
  key.COMPROBANTE = g.GLO_NROCMP.get();
  enn.set(EnnFile::LLAVE, key, 1);
  // This counts the whole file, not the voucher, so the progress may end well short of the total.
  const auto total = static_cast<long long>(enn.records());
  long long read = 0;
  EnnRecord e;
  while (enn.next(e)) {
    // The key order keeps the entries of a voucher together, so the first one of another voucher
    // ends the reading.
    if (!textEq(e.COMPROBANTE, key.COMPROBANTE)) break;
    // A false answer from the progress or from print ends the loop early; either way the file is
    // closed below.
    if (!out.progress(++read, total)) break;
    const std::int64_t cents = Money::fromPesos(e.VALOR).cents();
    // Each entry puts its amount in one of the two columns and zero in the other, so the two add
    // up to the last value. An adjustment of 1500.00 is printed as "0.00", "1500.00", "1500.00".
    const bool adjustment = e.AJUSTE_D == "S";
    if (!out.print({e.COMPROBANTE, e.CUENTA, e.CCOSTO, centsText(adjustment ? 0 : cents),
                    centsText(adjustment ? cents : 0), centsText(cents)}))
      break;
  }
  enn.close();
}

// The report's process: each NOM row of the selected type and class prints the voucher.
void records(ReportOutput& out) {
  dict::Globals& g = dict::globals();
  dict::Table nom(dict::tableDef("NOM"));
  nom.query(dict::Query()
                .eq("TIPO_NOM", g.GLO_TIPO_NOM.get())
                .eq("CLASE_NOM", g.GLO_CLASE_NOM.get())
                .orderBy("TIPO_NOM")
                .orderBy("CLASE_NOM"));
  // The rows are counted to the end before the first pass over ENN. When no NOM row matches, no
  // entry is printed.
  long long payrolls = 0;
  while (nom.next()) ++payrolls;
  for (long long i = 0; i < payrolls; ++i) readVoucher(out);
}

}  // namespace

void Tvrn_RptCmpCnt() {
  // No row is fetched here: describe prints the days and the factor from whatever CPC record the
  // buffer holds.
  dict::table("CPC");
  ReportDefinition d;
  d.procedure = "Tvrn:RptCmpCnt";
  d.layout = "#REPORT,AT(240,2010,8000,8469),PAPER(PAPER:USER,8500,11000)#DETAIL,AT(42,,6896,73)";
  d.describe = describe;
  d.records = records;
  runReport(d);
}

QXVRN_PROCEDURE("TVRN:RPTCMPCNT", Tvrn_RptCmpCnt);

void Tvrn_WdwRptCnt() {
  dict::Globals& g = dict::globals();
  ProcedureFrame frame("Tvrn:WdwRptCnt", {"?Glo:NroCmp", "?Button2", "?Close"});
  dict::PlainWindow w("Comprobante Contable", frame);
  ui::Window& win = w.window();
  win.sheet("?Sheet1");
  win.tab("?Tab1", "Parámetros", "?Sheet1");
  win.prompt("?Prompt1", "Comprobante :").in("?Tab1");
  win.entry("?GLO:NROCMP", "s6", dict::bindVar(g.GLO_NROCMP)).tip("Número del Comprobante").in("?Tab1");
  win.button("?Button2", "Aceptar").setDefault().setIcon("Aceptar.ICO");
  win.button("?Close", "Cancelar").setIcon("cancelar.ico");
  if (w.open()) {
    while (auto ev = w.accept()) {
      if (ev->accepted("?Close")) {
        w.close(dict::kCancelled);
      } else if (ev->accepted("?Button2")) {
        // The report takes the voucher number from GLO:NROCMP, so the typed text must get there
        // before the call.
        win.update();
        dict::callWindow(Tvrn_RptCmpCnt, dict::kNoRequest);
        // The window closes after one report, whatever became of it; another voucher means opening
        // the window again.
        w.close(dict::kCompleted);
      }
    }
  }
  w.finish();
}

QXVRN_PROCEDURE("TVRN:WDWRPTCNT", Tvrn_WdwRptCnt);

}  // namespace qx::vrn
