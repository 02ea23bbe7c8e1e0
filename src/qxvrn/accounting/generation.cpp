/*
 * Turns the consolidated rows of MEK into accounting entries in ENN, posted in pairs that cancel
 * out. The window loads the two benefits factors into the globals and calls generateEntries, whose
 * Generation reads them at construction and then runs once. For a row in the chosen range, postRow
 * looks up the employee and the distribution of the concept, then hands over to the salary entries
 * or the distribution entries, and both end in write. Globals carry the factors and the range in
 * and the progress out, so the inputs must be set before the run.
 */
#include "qxvrn/accounting/generation.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <string_view>

#include "platform/core/fatal.h"
#include "platform/core/text.h"
#include "platform/files/fixed_width.h"
#include "platform/ui/driver.h"
#include "qxvrn/accounting/enn.h"
#include "qxvrn/consolidation/distribution_lookups.h"
#include "qxvrn/consolidation/mek.h"
#include "qxvrn/frame/exports.h"
#include "qxvrn/frame/procedure_frame.h"
#include "qxvrn/frame/run_journal.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/table.h"
#include "suite/dictionary/windows/field_text.h"
#include "suite/dictionary/windows/process.h"

namespace qx::vrn {

namespace {

using files::fitText;

// What the payroll to post ("Nomina a Contabilizar") decides.
struct Choice {
  const char* payroll;
  const char* voucher;      // of every entry
  const char* salary;       // salary account
  const char* salarySales;  // salary account of a sales cost centre
  const char* thirdParty;   // of the salary and counterpart entries
};
// Generation picks by position, "1" taking the second row and any other text the first, so the
// order of the rows matters.
constexpr std::array<Choice, 2> kChoices{{
    {"2", "11905", "4012", "2212", "0374"},
    {"1", "11906", "4011", "2211", "0373"},
}};

// The salary entries of a group "01" row, in order. The first four post the row's value; the
// adjustment four post A, the production-days difference, and only when the ratio is not 1.
enum class Account { Salary, BankCounterpart, Provision, Fixed };
enum class Third { Payroll, Provision, Bank };
// MinusPrevious reverses whatever amount the entry before it had, so it depends on the order of
// the table.
enum class Amount { Base, MinusBase, Benefits, MinusPrevious };
struct SalaryEntry {
  Account account;
  const char* fixed;  // the account when Fixed
  Third third;
  Amount amount;      // Base is the row's value, or A for an adjustment entry
  bool adjustment;    // ENN:AJUSTE_D "S"
};
// With a value of 1,000,000 and a factor of 50 percent the first four post 1,000,000, -1,000,000,
// 500,000 and -500,000: each pair adds up to zero. The adjustment entries must stay last, because
// salaryEntries stops at the first of them when the ratio is one.
constexpr std::array<SalaryEntry, 8> kSalaryEntries{{
    {Account::Salary, "", Third::Payroll, Amount::Base, false},
    {Account::BankCounterpart, "", Third::Bank, Amount::MinusBase, false},
    {Account::Provision, "", Third::Provision, Amount::Benefits, false},
    {Account::Fixed, "2199", Third::Payroll, Amount::MinusPrevious, false},
    {Account::Salary, "", Third::Payroll, Amount::Base, true},
    {Account::Fixed, "1350", Third::Payroll, Amount::MinusBase, true},
    {Account::Provision, "", Third::Provision, Amount::Benefits, true},
    {Account::Fixed, "2199", Third::Payroll, Amount::MinusPrevious, true},
}};

// Accounts posted without a cost centre.
constexpr std::array<std::string_view, 7> kNoCostCentre{"1809", "1350", "1075", "1810", "1069", "1070", "2199"};
constexpr const char* kNoCentre = "00000";

bool oneOf(std::string_view account, std::initializer_list<std::string_view> list) {
  for (std::string_view a : list)
    if (textEq(account, a)) return true;
  return false;
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// v x num / den rounded once to whole pesos, halves away from zero.
Money roundedPesos(Money v, std::int64_t num, std::int64_t den) {
  // The product of millionths and a factor can outgrow 64 bits, hence the wider type. Half the
  // divisor is added to the magnitude and the sign put back afterwards, so 2.5 gives 3 and -2.5
  // gives -3. den must be positive; run() returns before posting when the payroll days are zero.
  const __int128 n = static_cast<__int128>(v.millionths()) * num;
  const __int128 d = static_cast<__int128>(den) * 1000000;
  const __int128 mag = ((n < 0 ? -n : n) + d / 2) / d;
  return Money::fromCents(static_cast<std::int64_t>(n < 0 ? -mag : mag) * 100);
}

// A benefits factor in percent, taken to the ten-thousandth its entry shows.
std::int64_t tenThousandths(double percent) { return std::llround(percent * 10000); }

// rounded (factor / 100 x v).
Money benefits(Money v, std::int64_t factor) { return roundedPesos(v, factor, 1000000); }

// The bank account of a consolidated row in BCT.
struct BankAccount {
  std::string account, thirdParty, thirdPartyType;
};

// Holds one posting run. post() fills m_, postRow() derives the other row members from it, and the
// entry methods read these instead of taking parameters, so they are valid only while that row is
// posted.
class Generation {
 public:
  Generation(const std::string& payroll, GenerationWatcher* w)
      : w_(w), g_(dict::globals()), choice_(kChoices[payroll == "1" ? 1 : 0]),
        generalFactor_(tenThousandths(g_.GLO_FCTPRS)), integralFactor_(tenThousandths(g_.GLO_FCTPRSITG)) {
    const dict::Record& cpc = dict::table("CPC").rec();
    // Whole hundredths, 15.5 days becoming 1550, let the two day counts be compared and divided
    // without floating-point error.
    payrollDays_ = std::llround(cpc.real("D_N") * 100);
    productionDays_ = std::llround(cpc.real("D_P") * 100);
    week_ = files::twoDigits(cpc.lng("SEMANA"));
  }

  EntriesResult run() {
    EntriesResult r;
    MekFile mek;
    if (!mek.openOrStop(rtrimmed(g_.GLO_MEK.get()))) return cancelled(r);
    if (!enn_.openOrStop(rtrimmed(g_.GLO_ENN.get()))) return cancelled(r);
    // Without payroll days the ratio has no value: nothing is posted and ENN keeps the last run.
    if (payrollDays_ == 0) {
      ui::message("NO se definieron los dias de nomina", "", ui::Icon::None);
      r.outcome = EntriesResult::Outcome::NoPayrollDays;
      enn_.close();
      return r;
    }
    // ENN is emptied after the check of the days but before MEK is counted, so a run without
    // movement leaves it empty.
    if (!enn_.empty()) stopWriting("ENN", enn_.error());
    enn_.setBuffered(true);
    integralCode_ = integralSalaryCode();
    const long long total = static_cast<long long>(mek.records());
    if (total == 0) {
      ui::message("NO EXISTE MOVIMIENTO Consolidado", "", ui::Icon::Question);
      r.outcome = EntriesResult::Outcome::NoMovement;
    } else if (!post(mek, total, r)) {
      // Entries added before the stop remain in ENN and in the counts of r.
      r.outcome = EntriesResult::Outcome::Cancelled;
    }
    g_.GLO_DESC.clear();
    g_.GLO_TREG = 0;
    // Buffered entries may reach the file only now, so closing is checked for failure just as
    // adding is.
    if (!enn_.close()) stopWriting("ENN", enn_.error());
    mek.close();
    return r;
  }

 private:
  static EntriesResult cancelled(EntriesResult r) {
    r.outcome = EntriesResult::Outcome::Cancelled;
    return r;
  }

  // VSY's first row: the salary type of the integral-salary employees.
  static std::string integralSalaryCode() {
    dict::Table& vsy = dict::table("VSY");
    vsy.setNatural();
    return vsy.next() ? vsy.rec().text("COD_SAL_INTEGRAL") : std::string();
  }

  // Reads MEK by MEK:LLAVE3 from the first period of the range to its last.
  bool post(MekFile& mek, long long total, EntriesResult& r) {
    const std::string type = fitText(g_.GLO_TIPO_NOM.get(), 2), cls = fitText(g_.GLO_CLASE_NOM.get(), 2);
    // Year, month and period at fixed widths sort as text in order of time, so one comparison
    // finds the end: "20240302" comes before "20240401".
    const std::string last = fitText(g_.GLO_ANO_H.get(), 4) + fitText(g_.GLO_MES_H.get(), 2) +
                             fitText(g_.GLO_PRD_H.get(), 2);
    MekRecord key;
    key.TIPO = type;
    key.CLASE = cls;
    key.ANO = g_.GLO_ANO_D.get();
    key.MES = g_.GLO_MES_D.get();
    key.PERIODO = g_.GLO_PRD_D.get();
    // Starts at the first period of the range; as the key runs by type, class and period, the
    // first row beyond any of them ends the scan.
    mek.set(MekFile::LLAVE3, key, 5);
    while (mek.next(m_)) {
      if (m_.TIPO != type || m_.CLASE != cls || m_.PER_PRO() > last) break;
      ++r.rows;
      g_.GLO_TREG = dict::percentOf(r.rows, total);
      g_.GLO_DESC = "ENN : " + rtrimmed(m_.EMPLEADO) + " " + rtrimmed(m_.CONCEPTO);
      // Asked before the row is posted, so a stop here never leaves a row half posted, though
      // r.rows already counts it.
      if (w_ && !w_->step()) return false;
      postRow(r);
    }
    return true;
  }

  void postRow(EntriesResult& r) {
    const auto& employee = look_.employee(rtrimmed(m_.EMPLEADO));
    // A row without its employee, or further down without a distribution for its concept, posts
    // nothing but is still counted in r.rows.
    if (!employee) return;
    integral_ = textEq(employee->salaryType, integralCode_);
    const std::int64_t factor = integral_ ? integralFactor_ : generalFactor_;
    concept_ = rtrimmed(m_.CONCEPTO);
    // The replacement comes before the distribution lookup, so the account, the group and ENN's
    // CONCEPTO all follow the equivalent concept.
    if (employee->renouncer) concept_ = look_.equivalent(concept_);
    const auto& den = look_.distribution(concept_);
    if (!den) return;
    den_ = &*den;
    sales_ = look_.sales(rtrimmed(m_.CCOSTO));
    value_ = Money::fromPesos(m_.VALOR);
    if (textEq(den->group, "01")) {
      salaryEntries(factor, r);
    } else {
      distributionEntries(r);
    }
  }

  bool ratioIsOne() const { return productionDays_ == payrollDays_; }
  // A = rounded (value x ratio) - value.
  Money adjustment() const { return roundedPesos(value_, productionDays_, payrollDays_) - value_; }

  std::string salaryAccount() const {
    if (sales_) return integral_ ? "2214" : choice_.salarySales;
    return integral_ ? "4014" : choice_.salary;
  }
  std::string provisionAccount() const { return sales_ ? "2213" : "4013"; }
  // Compares the whole account without trailing blanks, not a prefix. distributionEntries uses it
  // only for the adjustment; its main entry has a rule of its own.
  std::string costCentreRule(std::string_view account) const {
    for (std::string_view a : kNoCostCentre)
      if (rtrimmed(account) == a) return kNoCentre;
    return m_.CCOSTO;
  }

  void salaryEntries(std::int64_t factor, EntriesResult& r) {
    // With 28 production days against 30 payroll days, a value of 1,000,000 gives 933,333 -
    // 1,000,000, so A is -66,667.
    const Money a = ratioIsOne() ? Money() : adjustment();
    Money previous;
    for (const SalaryEntry& e : kSalaryEntries) {
      if (e.adjustment && ratioIsOne()) break;
      const Money base = e.adjustment ? a : value_;
      Money amount;
      switch (e.amount) {
        case Amount::Base: amount = base; break;
        case Amount::MinusBase: amount = -base; break;
        case Amount::Benefits: amount = benefits(base, factor); break;
        case Amount::MinusPrevious: amount = -previous; break;
      }
      // Set before the bank branch skips to the next entry, and read by MinusPrevious there: 2199
      // reverses the provision's amount exactly, rounding included.
      previous = amount;
      if (e.account == Account::BankCounterpart) {
        bankCounterpart(amount, r);
        continue;
      }
      const std::string account = e.account == Account::Salary      ? salaryAccount()
                                  : e.account == Account::Provision ? provisionAccount()
                                                                    : std::string(e.fixed);
      const bool provision = e.third == Third::Provision;
      write(account, costCentreRule(account), provision ? "0378" : choice_.thirdParty, "0", amount, e.adjustment, r);
    }
  }

  void distributionEntries(EntriesResult& r) {
    std::string base = den_->account;
    if (sales_ && concept_ == "041") base = "2215";
    const bool productionAccount = oneOf(base, {"2215", "4015"});
    if (productionAccount && !ratioIsOne()) {
      const Money a = adjustment();
      write(base, costCentreRule(base), den_->thirdParty, den_->thirdPartyType, a, true, r);
      write("1350", kNoCentre, choice_.thirdParty, "0", -a, true, r);
    }
    const bool deduction = textEq(m_.TIPO_C, "2");
    // A deduction of 50,000 posts -50,000 to its account and 50,000 to the bank account; an
    // earning posts the opposite signs.
    const Money amount = deduction ? -value_ : value_;
    // The main entry keeps the row's cost centre on 2215, 4015 and accounts beginning with 21; any
    // other account gets "00000".
    const std::string centre = productionAccount || startsWith(base, "21") ? m_.CCOSTO : kNoCentre;
    const std::string code = upper(trimmed(concept_));
    // The employee is the third party, with type "1", for deductions of concept 368 or on 1207
    // accounts, and for other rows of concept 065 or 066.
    const bool employeeThird = deduction ? (concept_ == "368" || startsWith(base, "1207"))
                                         : (code == "065" || code == "066");
    if (employeeThird) {
      write(base, centre, m_.EMPLEADO, "1", amount, false, r);
    } else {
      write(base, centre, den_->thirdParty, den_->thirdPartyType, amount, false, r);
    }
    bankCounterpart(-amount, r);
  }

  // The row's bank account in BCT: bank code and branch from MEK:BANCO, the account number.
  const BankAccount& bankAccount() {
    const std::string bank = fitText(m_.BANCO, 4);
    // The bank part is held at four characters, so that two different pairs of bank and account
    // number cannot run together into the same probe.
    const std::string probe = bank + m_.CTA_BCO;
    auto it = banks_.find(probe);
    if (it != banks_.end()) return it->second;
    dict::Table& bct = dict::table("BCT");
    bct.rec().clear();
    bct.rec().setText("BANCO", rtrimmed(bank.substr(0, 2)));
    bct.rec().setText("SUCURSAL", rtrimmed(bank.substr(2, 2)));
    bct.rec().setText("CUENTA", rtrimmed(m_.CTA_BCO));
    BankAccount b;
    // When BCT has no such row, b stays empty and is stored as well, so the lookup is not repeated
    // for later rows.
    if (bct.fetch("BCTLLAVE"))
      b = {bct.rec().text("CUENTA_CONTABLE"), bct.rec().text("TERCERO"), bct.rec().text("TIPO_TERC")};
    return banks_.emplace(probe, std::move(b)).first->second;
  }

  void bankCounterpart(Money amount, EntriesResult& r) {
    const BankAccount& b = bankAccount();
    if (upper(trimmed(b.account)) == "1365") {
      write(b.account, kNoCentre, m_.EMPLEADO, "1", amount, false, r);
    } else {
      write(b.account, kNoCentre, b.thirdParty, b.thirdPartyType, amount, false, r);
    }
  }

  // Both kinds of row post through here, so the totals in r match what was added. The sign of
  // amount decides the side: credits stay negative in r.credits, which makes debits plus credits
  // the balance, and zero counts as a debit.
  void write(const std::string& account, const std::string& centre, const std::string& third,
             const std::string& thirdType, Money amount, bool adjustment, EntriesResult& r) {
    EnnRecord e;
    e.COMPROBANTE = choice_.voucher;
    e.CUENTA = account;
    e.CCOSTO = centre;
    e.TERCERO = third;
    e.TIPO_TERCERO = thirdType;
    e.SEMANA = week_;
    e.FECHA = m_.F_LIQ;
    e.VALOR = amount.toPesos();
    e.AJUSTE_D = adjustment ? "S" : "";
    e.GRUPO = den_->group;
    e.CONCEPTO = concept_;
    e.HORAS = 0;
    e.EMPLEADO = m_.EMPLEADO;
    if (!enn_.add(e)) stopWriting("ENN", enn_.error());
    ++r.entries;
    (amount.negative() ? r.credits : r.debits) += amount;
  }

  // May be null, in which case nothing is asked and the scan runs to its end.
  GenerationWatcher* w_;
  dict::Globals& g_;
  const Choice& choice_;
  const std::int64_t generalFactor_, integralFactor_;
  std::int64_t payrollDays_ = 0, productionDays_ = 0;  // hundredths of a day
  std::string week_, integralCode_;
  EnnFile enn_;
  DistributionLookups look_;
  std::map<std::string, BankAccount> banks_;
  // The row being posted.
  MekRecord m_;
  const DistributionLookups::Distribution* den_ = nullptr;
  std::string concept_;
  Money value_;
  bool integral_ = false, sales_ = false;
};

}  // namespace

EntriesResult generateEntries(const std::string& payroll, GenerationWatcher* watcher) {
  return Generation(payroll, watcher).run();
}

std::string entriesSummary(const EntriesResult& r) {
  auto amount = [](Money m) {
    // At least three digits leave one before the point: 5 cents become "005" and then "0.05".
    std::string digits = std::to_string(m.cents() < 0 ? -m.cents() : m.cents());
    while (digits.size() < 3) digits.insert(0, "0");
    std::string whole = digits.substr(0, digits.size() - 2), grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
      if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
      grouped += whole[i];
    }
    return (m.negative() ? "-" : "") + grouped + "." + digits.substr(digits.size() - 2);
  };
  return fmt::format("Asientos : {}  Débitos : {}  Créditos : {}", r.entries, amount(r.debits), amount(-r.credits));
}

// Gives 0 for a file that could not be opened as well as for an empty one.
long long ennRecords() {
  EnnFile enn;
  if (!enn.openOrStop(rtrimmed(dict::globals().GLO_ENN.get()))) return 0;
  long long n = static_cast<long long>(enn.records());
  enn.close();
  return n;
}

namespace {

// Hands the window the percentage that post() has just put in GLO_TREG; a false result, tied to
// the "?Close" button, ends the scan.
class WindowWatcher final : public GenerationWatcher {
 public:
  explicit WindowWatcher(dict::PlainWindow& w) : w_(w) {}
  bool step() override { return w_.progress(dict::globals().GLO_TREG, 100, "?Close"); }

 private:
  dict::PlainWindow& w_;
};

}  // namespace

void Tvrn_WdwGenCnt() {
  dict::Globals& g = dict::globals();
  ProcedureFrame frame("Tvrn:WdwGenCnt", {"?Glo:FctPrs", "?Glo:FctPrsItg", "?Button2", "?Close"});
  dict::PlainWindow w("Generación Contable", frame);
  ui::Window& win = w.window();
  std::string payroll = "2", summary;
  win.sheet("?Sheet1");
  win.tab("?Tab1", "Parámetros", "?Sheet1");
  win.group("?Group1", "Factor Prestacional").in("?Tab1");
  win.prompt("?Prompt1", "General :").in("?Group1");
  win.entry("?GLO:FCTPRS", "n10.4", dict::bindVar(g.GLO_FCTPRS)).tip("Factor Prestacional").in("?Group1");
  win.prompt("?Prompt2", "Salario Integral :").in("?Group1");
  win.entry("?GLO:FCTPRSITG", "n10.4", dict::bindVar(g.GLO_FCTPRSITG))
      .tip("Factor Prestacional Salario Integral")
      .in("?Group1");
  win.option("?LOC:NOMINA", "Nomina a Contabilizar :", ui::bindText(payroll)).tip("Nomina a Contabilizar").in("?Tab1");
  win.radio("?Radio2", "2", "?LOC:NOMINA");
  win.radio("?Radio1", "1", "?LOC:NOMINA");
  w.addProgress("?Progress1", "?GLO:DESC");
  win.at("?GLO:DESC").in("?Tab1");
  win.at("?Progress1").in("?Tab1");
  win.string("?LOC:RESUMEN", "s80", ui::bindText(summary)).in("?Tab1");
  win.button("?Button2", "Aceptar").setDefault().setIcon("Aceptar.ICO");
  win.button("?Close", "Cancelar").setIcon("cancelar.ico");
  // The factors start from ENL before the window is first shown.
  const dict::Record& enl = dict::table("ENL").rec();
  g.GLO_FCTPRS = enl.real("FACTOR");
  g.GLO_FCTPRSITG = enl.real("FACTOR_SI");
  if (w.open()) {
    while (auto ev = w.accept()) {
      if (ev->accepted("?Close")) {
        w.close(dict::kCancelled);
      } else if (ev->accepted("?Button2")) {
        // Brings the typed values into the bound variables; it must come before generateEntries,
        // because Generation reads the factors when it is built.
        win.update();
        w.startProcess();
        WindowWatcher watcher(w);
        RunJournal run("Tvrn:WdwGenCnt");
        const EntriesResult r = generateEntries(payroll, &watcher);
        w.endProcess();
        if (r.outcome == EntriesResult::Outcome::Cancelled) run.cancelled();
        // The entries balance: their total is zero unless something went wrong.
        if (r.outcome != EntriesResult::Outcome::NoPayrollDays)
          RunJournal::fileWritten(rtrimmed(g.GLO_ENN.get()), r.entries, r.debits + r.credits);
        summary = entriesSummary(r);
        win.display();
        // Only a run that ended as Done closes the window as completed; no movement and no payroll
        // days close it as cancelled.
        w.close(r.outcome == EntriesResult::Outcome::Done ? dict::kCompleted : dict::kCancelled);
      }
    }
  }
  w.finish();
}

QXVRN_PROCEDURE("TVRN:WDWGENCNT", Tvrn_WdwGenCnt);

}  // namespace qx::vrn
