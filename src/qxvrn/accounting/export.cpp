/*
 * Reads ENN in the order of its first key, adds up the entries that share a key and writes the
 * group's nonzero totals as fixed-width lines. The window procedure collects the payroll and the
 * ceiling for accountingExportRun, which makes a single pass with one running group. Its totals go
 * through writeTotal, which decides between one line and four, and cotLine, which lays out the
 * characters. A group ends when the key changes, so the totals depend on the reading order.
 */
#include "qxvrn/accounting/export.h"

#include <string>

#include "platform/core/text.h"
#include "platform/files/fixed_width.h"
#include "platform/ui/driver.h"
#include "qxvrn/accounting/enn.h"
#include "qxvrn/frame/exports.h"
#include "qxvrn/links/export_file.h"
#include "qxvrn/links/link_window.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/table.h"
#include "suite/dictionary/windows/progress.h"

namespace qx::vrn {

namespace {

using files::textField;

// Adjustment entries on these accounts go to the group's adjustment total.
bool adjustmentAccount(std::string_view account) {
  return textEq(account, "1809") || textEq(account, "1810") || textEq(account, "2199");
}

// Pads with zeros on the left and never cuts: digits(5, 2) gives "05", while a number longer than
// width would push the later columns along. n must not be negative.
std::string digits(std::int64_t n, std::size_t width) {
  std::string s = std::to_string(n);
  return std::string(s.size() < width ? width - s.size() : 0, '0') + s;
}

}  // namespace

std::string cotLine(std::string_view payroll, std::int32_t periodDate, const CotGroup& g, Money amount) {
  const files::LineDate d = files::lineDate(periodDate);
  // The sign travels apart from the figures: -1234.05 gives 123405 cents, then "000000001234",
  // "05" and "N".
  const std::int64_t cents = amount.negative() ? -amount.cents() : amount.cents();
  std::string s = payroll == "1" ? "N1PNOM320" : "N2PNOM320";
  s += textField(g.voucher, 5);
  s += "00";
  s += d.day + d.month + d.year2;
  s += textField(g.thirdParty, 4);
  s += textField(g.thirdPartyType, 1);
  s += std::string(8, ' ');
  s += "0";
  s += textField(g.account, 4);
  s += std::string(13, ' ');
  s += textField(g.costCentre, 5);
  s += std::string(4, ' ');
  // Lines on account 1207 show a concept, that of the group's first entry, since the concept is no
  // part of the key.
  s += textField(textEq(g.account, "1207") ? g.conceptCode : "", 3);
  s += digits(cents / 100, 12) + digits(cents % 100, 2);
  s += amount.negative() ? "N" : " ";
  s += std::string(47, ' ');
  s += d.day + d.month + d.year2;
  return s;
}

void accountingExportRun(ui::Window* w, bool erase, std::string_view payroll, std::int64_t ceiling) {
  dict::Globals& g = dict::globals();
  EnnFile enn;
  if (!enn.openOrStop(rtrimmed(g.GLO_ENN.get()))) return;
  const auto total = static_cast<std::int64_t>(enn.records());
  if (total == 0) {
    ui::message("Enlace Contable no Generado", "Sin Registros de Enlace", ui::Icon::Information);
    enn.close();
    return;
  }
  ExportFile out;
  if (!out.prepare(dict::table("ENL").rec().text("ARH_CONT"), erase)) {
    enn.close();
    return;
  }
  const std::int32_t date = g.GLO_F_PERIODO;
  // Turns false at the first write that returns false; later lines are then skipped while the
  // reading runs on to the end.
  bool writing = true;
  // Amounts above the ceiling go out as four lines that add up to the amount exactly: equal when
  // it splits into four equal cent values, else the last line takes the cents left over.
  auto writeTotal = [&](const CotGroup& grp, Money amount) {
    const std::int64_t cents = amount.cents();
    const std::int64_t magnitude = cents < 0 ? -cents : cents;
    if (magnitude <= ceiling * 100) {
      if (writing) writing = out.write(cotLine(payroll, date, grp, amount), {amount});
      return;
    }
    // Division drops the remainder toward zero: with a ceiling of 100, a total of 100.03 is 10003
    // cents and gives three lines of 25.00 and one of 25.03. Negative totals split the same way.
    const std::int64_t quarter = cents / 4;
    for (int i = 0; i < 4; ++i) {
      const Money part = Money::fromCents(i < 3 ? quarter : cents - 3 * quarter);
      if (writing) writing = out.write(cotLine(payroll, date, grp, part), {part});
    }
  };
  CotGroup grp;
  Money debit, credit, adjustment;
  std::string key;  // voucher, account, cost centre and third party of the group
  auto endGroup = [&] {
    if (key.empty()) return;
    if (debit > Money()) writeTotal(grp, debit);
    if (!credit.isZero()) writeTotal(grp, credit);
    if (!adjustment.isZero()) writeTotal(grp, adjustment);
  };
  dict::Progress progress(w);
  progress.start(total);
  const files::KeyDef& llave = EnnRecord::layout().keys.at(EnnFile::LLAVE);
  enn.set(EnnFile::LLAVE);
  std::string_view bytes;
  while (enn.driver().next(bytes)) {
    progress.step();
    const EnnRecord e = EnnRecord::unpack(bytes);
    std::string k = llave.valueOf(bytes);
    if (k != key) {
      endGroup();
      key = std::move(k);
      grp = {e.COMPROBANTE, e.CUENTA, e.CCOSTO, e.TERCERO, e.TIPO_TERCERO, e.CONCEPTO};
      debit = credit = adjustment = Money();
    }
    const Money v = Money::fromPesos(e.VALOR);
    // Debits and credits are not netted: entries of 100, -30 and 50 give one line of 150 and one
    // of 30 marked "N". Adjustments do net, into a single total.
    if (e.AJUSTE_D == "S" && adjustmentAccount(e.CUENTA))
      adjustment += v;
    else
      (v > Money() ? debit : credit) += v;
  }
  // The loop writes a group only when the next one starts, so the last group is written here.
  endGroup();
  out.close();
  enn.close();
  progress.end();
}

void Tvrn_WdwExpCnt() {
  std::string payroll = "2";
  // Twelve nines are the most whole pesos that the amount column of a COT line can hold.
  std::int64_t ceiling = 999999999999;
  LinkWindow w({"Tvrn:WdwExpCnt", "Exportación Contable", "Archivo de Distribución Contable", "ARH_CONT", "",
                {"?ENL:ARH_CONT", "?Loc:VlrMxm", "?Button2", "?Close"}, [&](ui::Window& win) {
                  win.option("?LOC:NOMINA", "Nomina a Exportar :", ui::bindText(payroll))
                      .tip("Nomina a Contabilizar")
                      .in("?Tab1");
                  win.radio("?Radio2", "2", "?LOC:NOMINA");
                  win.radio("?Radio1", "1", "?LOC:NOMINA");
                  win.prompt("?Prompt1", "Tope :").in("?Tab1");
                  win.entry("?LOC:VLRMXM", "n15",
                            ui::bind([&] { return std::to_string(ceiling); },
                                     [&](std::string_view v) {
                                       // Text that is no number is refused, but a blank counts as
                                       // 0, and with a ceiling of 0 the totals are split into
                                       // four.
                                       auto n = files::fieldNumber(v, 0, v.size());
                                       if (!n && !blank(v)) return false;
                                       ceiling = n.value_or(0);
                                       return true;
                                     }))
                      .tip("Valor Tope")
                      .in("?Tab1");
                }});
  w.run([&](LinkWindow& lw) { accountingExportRun(&lw.window(), lw.erasePrevious(), payroll, ceiling); });
}

QXVRN_PROCEDURE("TVRN:WDWEXPCNT", Tvrn_WdwExpCnt);

}  // namespace qx::vrn
