/*
 * Fills the database of a demo company with rows that agree across tables, from the fixed
 * catalogues and a random generator seeded by the options. writeCompany runs one DemoBuilder:
 * employees() keeps each person and their loans in memory, movement() and loanRequests() derive
 * payments, balances and requests from them, and the counters left behind are written as last
 * numbers used. Apart from the password, random choices come from the one generator, so adding,
 * removing or moving a draw changes the data that follows for the same seed. Rows go through one
 * inserter per table, flushed once its rows are in.
 */
#include "host/demo/company.h"

#include <sodium.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "host/demo/catalogues.h"
#include "host/demo/random.h"
#include "host/demo/rows.h"
#include "platform/core/date.h"
#include "platform/core/text.h"
#include "suite/qsf55/signin.h"

namespace qx::host::demo {
namespace {

// Pads but never cuts: zpad(7, 8) gives "00000007" and zpad(123, 2) stays "123". n must not be
// negative, or the sign would end up behind the zeros.
std::string zpad(long long n, int width) {
  std::string s = std::to_string(n);
  return s.size() >= static_cast<std::size_t>(width) ? s : std::string(width - s.size(), '0') + s;
}
std::string two(int n) { return zpad(n, 2); }

// Halves go away from zero, so a negative amount rounds as its positive twin does: 1234.567 gives
// 1234.57.
double cents(double v) { return std::round(v * 100.0) / 100.0; }

// Dates are day numbers; a started of 0 marks a loan that never began.
struct Loan {
  std::string number;  // 12 digits: year and consecutive
  std::string klass;
  double value = 0, instalment = 0;
  int term = 0;
  std::int32_t requested = 0, started = 0;
};

// One person as drawn by makeEmployee, kept so that later steps pay, deduct and lend according to
// what the EMP row says. ratePct is nonzero only for salaryKind "ESP", and withholding is a
// percentage, 0 for lower salaries.
struct Employee {
  std::string code, surname, name, sex, area, ccosto, department, job, type, klass, salaryKind, union_;
  std::string bank, branch, account, civil, shift;
  double salary = 0, withholding = 0, ratePct = 0;
  std::int32_t hired = 0, born = 0;
  bool retired = false, onVacation = false, cooperative = false;
  int perMonth = 2;
  std::vector<Loan> loans;
};

class DemoBuilder {
 public:
  // Connection, options and result are kept by reference and must outlive the builder.
  DemoBuilder(db::Connection& c, const DemoOptions& o, DemoResult& r) : c_(c), opt_(o), res_(r), rng_(o.seed) {}

  // loanRequests() has to follow employees() and movement(), because the CNS rows it writes take
  // loanNumber_ from the first and absences_ from the second.
  void run() {
    suite();
    organisation();
    conceptsAndGroupings();
    employees();
    movement();
    loanRequests();
    moduleConfiguration();
  }

 private:
  // Values are matched to columns by position alone, so each row() must list them in the order
  // given here.
  Inserter ins(std::string table, const std::vector<std::string>& columns) {
    return Inserter(c_, std::move(table), columns, res_.rows);
  }

  void suite() {
    {
      auto t = ins("CIA", {"COMPANIA", "NOMBRE", "NIT"});
      t.row({S(kDemoCompany), S("Vorn de Colombia S.A."), S("890900123-4")});
      t.row({S(kOtherCompany), S("Vorn Servicios Ltda."), S("900123456-1")});
      t.flush();
    }
    {
      auto t = ins("INS", {"CLAVE", "VALOR"});
      t.row({S("APLICACION"), S(kApplication)});
      t.row({S("EMPRESA"), S("Vorn de Colombia S.A.")});
      t.row({S("NIT_DECLARANTE"), S("890900123")});
      t.flush();
    }
    {
      auto prc = ins("PRC", {"APLICACION", "PROCESO", "DESCRIPCION"});
      auto doc = ins("DOC", {"DOCUMENTO", "APLICACION", "MODULO", "CONTENIDO"});
      for (const Procedure& p : procedures()) {
        prc.row({S(kApplication), S(p.name), S(p.title)});
        // The DOC key has '_' in place of ':', while PRC keeps the name as it is: "Tvrn:WinConsol"
        // is documented under "Tvrn_WinConsol".
        std::string name = p.name;
        std::replace(name.begin(), name.end(), ':', '_');
        doc.row({S(name), S(kApplication), S("QXVRN"),
                 S(std::string("Ayuda de \"") + p.title + "\".\nProcedimiento " + p.name + " del módulo QXVRN.")});
      }
      prc.flush();
      doc.flush();
    }
    userDemo();
    {
      // Forms of the logged tables write the change log; nothing else is restricted.
      auto t = ins("SFL", {"TABLA", "LOGNAME", "SEGC", "SEGU", "SEGT"});
      for (const char* table : {"CCM", "DEN", "ENL", "CPI", "NIP"})
        t.row({S(table), S("LOGQXVRN"), S("0"), S("0"), S("0")});
      t.flush();
      // An example of control restrictions, for the operators' group only.
      auto spr = ins("SPR", {"APLICACION", "PROCESO", "ACTIVO"});
      spr.row({S(kApplication), S("Tvrn:WinConsol"), S("1")});
      spr.flush();
      auto scc = ins("SCC", {"APLICACION", "PROCESO", "CONTROL", "GRUPO", "NOEJEC", "VER"});
      // The demo user belongs to group ADM, so this row does not name that user's group.
      scc.row({S(kApplication), S("Tvrn:WinConsol"), S("?Button2"), S("OPER"), S("1"), S("1")});
      scc.flush();
    }
    {
      auto t = ins("EST", {"ESTRUCTURA", "ORDEN", "NIVEL", "VALOR", "POR_COMPANIA"});
      // Ccosto is marked 1 in the last column and has descriptions by company in DTX; Area is
      // marked 0 and appears only in DTS. The two structures and those tables must be changed
      // together.
      t.row({S("APE"), I(1), S("Ccosto"), S(""), I(1)});
      t.row({S("EMP"), I(1), S("Area"), S(""), I(0)});
      t.row({S("EMP"), I(2), S("Ccosto"), S(""), I(1)});
      t.flush();
    }
  }

  // Creates the sign-in user with rights to add, modify and delete in each listed procedure. The
  // password comes from libsodium and not from rng_, so knowing the seed does not give it; USR
  // stores its hash, and the clear text goes back in the result.
  void userDemo() {
    // Leaves out I, O, l, 0 and 1, which are easily misread when the password is copied by hand.
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    std::string pw;
    // sizeof also counts the closing zero, hence the minus one. randombytes_uniform excludes its
    // upper bound, so the index runs from 0 to 56 over the 57 characters.
    for (int i = 0; i < 16; ++i) pw += alphabet[randombytes_uniform(sizeof(alphabet) - 1)];
    const std::string hash = qsf55::hashPassword(pw);
    auto usr = ins("USR", {"USUARIO", "NOMBRE", "COMPANIA", "GRUPO", "CLAVE", "ACTIVO"});
    usr.row({S("demo"), S("Usuario de Demostración"), S(kDemoCompany), S("ADM"), S(hash), I(1)});
    usr.flush();
    auto der = ins("DER", {"USUARIO", "APLICACION", "PROCESO", "A_ADI", "A_MOD", "A_BOR", "A_VERONLY"});
    for (const Procedure& p : procedures()) der.row({S("demo"), S(kApplication), S(p.name), I(1), I(1), I(1), I(0)});
    der.flush();
    res_.user = "demo";
    res_.password = pw;
  }

  void organisation() {
    {
      auto t = ins("ARE", {"AREA", "DESCRIPCION"});
      // Only the first entry spells out std::pair; the list takes its element type from it and the
      // others convert.
      for (auto [a, d] : {std::pair{"ADM", "ADMINISTRACION"}, {"VT", "VENTAS"}, {"PRD", "PRODUCCION"},
                          {"MT", "MANTENIMIENTO"}, {"SIS", "SISTEMAS"}})
        t.row({S(a), S(d)});
      t.flush();
    }
    {
      auto cco = ins("CCO", {"CCOSTO", "DESCRIPCION"});
      auto dtx = ins("DTX", {"NIVEL", "VALOR", "COMPANIA", "DESCRIPCION"});
      auto dts = ins("DTS", {"NIVEL", "VALOR", "DESCRIPCION"});
      for (const CostCentre& cc : costCentres()) {
        cco.row({S(cc.code), S(cc.description)});
        dtx.row({S("Ccosto"), S(cc.code), S(kDemoCompany), S(cc.description)});
        dts.row({S("Ccosto"), S(cc.code), S(cc.description)});
      }
      // The other company shares one code and has one of its own.
      dtx.row({S("Ccosto"), S("1101"), S(kOtherCompany), S("GERENCIA")});
      // Code 9001 is described in DTX alone: neither CCO nor DTS gets it.
      dtx.row({S("Ccosto"), S("9001"), S(kOtherCompany), S("SERVICIOS GENERALES")});
      for (const char* a : {"ADM", "VT", "PRD", "MT", "SIS"}) dts.row({S("Area"), S(a), S("")});
      cco.flush();
      dtx.flush();
      dts.flush();
    }
    {
      auto t = ins("BCT", {"BANCO", "SUCURSAL", "CUENTA", "TERCERO", "TIPO_TERC", "CUENTA_CONTABLE"});
      for (const BankAccount& b : bankAccounts())
        t.row({S(b.bank), S(b.branch), S(b.account), S(b.thirdParty), S(b.thirdPartyKind), S(b.ledger)});
      t.flush();
    }
    {
      auto tnm = ins("TNM", {"TIPO_NOM", "DESCRIPCION", "FACTOR1", "FACTOR2"});
      tnm.row({S("01"), S("QUINCENAL"), R(30), R(8)});
      tnm.row({S("02"), S("SEMANAL"), R(30), R(8)});
      tnm.flush();
      auto nom = ins("NOM", {"TIPO_NOM", "CLASE_NOM", "DESCRIPCION"});
      auto cpr = ins("CPR", {"TIPO_NOM", "CLASE_NOM", "ANO", "MES", "PERIODO", "FECHA"});
      for (const Payroll& p : payrolls()) {
        nom.row({S(p.type), S(p.klass), S(p.description)});
        // Writes the whole calendar of 2024: 24 rows for a fortnightly payroll and 48 for the
        // weekly one.
        for (int m = 1; m <= 12; ++m)
          for (int k = 1; k <= p.periodsPerMonth; ++k)
            cpr.row({S(p.type), S(p.klass), S("2024"), S(two(m)), S(two(k)), D(periodEnd(2024, m, k, p.periodsPerMonth))});
      }
      nom.flush();
      cpr.flush();
    }
    {
      auto t = ins("CPC", {"COMPANIA", "ANO", "MES", "D_P", "D_N", "SEMANA"});
      for (const char* cia : {kDemoCompany, kOtherCompany})
        for (int m = 1; m <= 12; ++m) {
          std::int32_t last = monthEnd(2024, m);
          // Counts weeks of seven days from 1 January, not calendar weeks. 31 January is 30 days
          // on, 30 / 7 + 1 = 5; 31 December of this leap year is 365 days on and gives 53.
          int week = (last - dayNumber(2024, 1, 1)) / 7 + 1;
          t.row({S(cia), S("2024"), S(two(m)), R(rng_.range(20, 26)), R(30), I(week)});
        }
      t.flush();
    }
    {
      auto t = ins("VSY", {"COD_SAL_INTEGRAL", "COD_REG_ESPECIAL", "EDITOR"});
      t.row({S("INT"), S("ESP"), S("xdg-open")});
      t.flush();
    }
    {
      auto t = ins("RSI", {"REL_SINDICAL", "DESCRIPCION"});
      t.row({S("01"), S("SINDICALIZADO")});
      t.row({S("02"), S("NO SINDICALIZADO")});
      t.row({S("03"), S("RENUNCIANTE AL SINDICATO")});
      t.flush();
    }
    {
      auto t = ins("APT", {"TIPO", "DESCRIPCION"});
      for (auto [c, d] : {std::pair{"VA", "VACACIONES"}, {"IG", "INCAPACIDAD GENERAL"}, {"LM", "LICENCIA DE MATERNIDAD"},
                          {"PR", "PERMISO REMUNERADO"}, {"PN", "PERMISO NO REMUNERADO"}, {"CM", "CITA MEDICA"},
                          {"CA", "CALAMIDAD DOMESTICA"}})
        t.row({S(c), S(d)});
      t.flush();
    }
  }

  // Takes the day before the first of the next month, so month lengths and leap years are left to
  // dayNumber: February 2024 ends on the 29th. December is apart because there is no month 13.
  static std::int32_t monthEnd(int year, int month) {
    return month == 12 ? dayNumber(year, 12, 31) : dayNumber(year, month + 1, 1) - 1;
  }
  // Weekly periods end on days 7, 14, 21 and 28, so the fourth does not reach the end of a longer
  // month. Fortnights end on the 15th and on the last day. CPR and the movement both take their
  // dates from here, which keeps them equal.
  static std::int32_t periodEnd(int year, int month, int period, int perMonth) {
    if (perMonth == 4) return dayNumber(year, month, 7 * period);
    return period == 1 ? dayNumber(year, month, 15) : monthEnd(year, month);
  }

  void conceptsAndGroupings() {
    auto cpt = ins("CPT", {"CONCEPTO", "DESCRIPCION", "TIPO_C"});
    auto den = ins("DEN", {"CONCEPTO", "GRUPO", "CUENTA", "TERCERO", "TIPO_TERC", "CUENTA_CR", "COMPROBANTE"});
    for (const Concept& c : concepts()) {
      cpt.row({S(c.code), S(c.description), S(c.kind)});
      bool paid = std::string_view(c.kind) == "1";
      // Only 101, 102, 108 and 109 have a fixed third party; for the others it stays empty, and
      // the row below then gets kind "1" instead of "2".
      std::string third = std::string_view(c.code) == "101" ? "800088702"
                          : std::string_view(c.code) == "102" ? "800224808"
                          : std::string_view(c.code) == "108" || std::string_view(c.code) == "109" ? "890985032"
                                                                                                 : "";
      // Paid and withheld concepts differ in group, account and credit account: 001 gives "01" and
      // 510506001, 101 gives "02" and 237005101.
      den.row({S(c.code), S(paid ? "01" : "02"), S(std::string(paid ? "510506" : "237005") + c.code),
               S(third), S(third.empty() ? "1" : "2"), S(paid ? "25050501" : "11100501"), S("NOM")});
    }
    cpt.flush();
    den.flush();

    auto agc = ins("AGC", {"AGRUPACION", "DESCRIPCION"});
    auto cad = ins("CAD", {"AGRUPACION", "CONCEPTO", "SIGNO", "PORCENTAJE"});
    for (const Grouping& g : groupings()) {
      agc.row({S(g.code), S(g.description)});
      for (const auto& [code, sign, pct] : g.members) cad.row({S(g.code), S(code), S(sign), R(pct)});
    }
    agc.flush();
    cad.flush();

    auto ceq = ins("CEQ", {"CONCEPTO", "CONCEPTO_EQ"});
    // movement() writes the first code of each pair, 019 or 110, and never the second.
    ceq.row({S("019"), S("018")});
    ceq.row({S("110"), S("117")});
    ceq.flush();

    // Ties each loan class to its capital and interest concepts. movement() repeats these pairs in
    // its own conditions, so both places must change together; COO and EDU have no interest
    // concept.
    auto cmp = ins("CMP", {"CLASE_PRE", "DESCRIPCION", "CPTO_K", "CPTO_I"});
    cmp.row({S("VIV"), S("PRESTAMO DE VIVIENDA"), S("105"), S("106")});
    cmp.row({S("LIB"), S("LIBRE INVERSION"), S("107"), S("121")});
    cmp.row({S("COO"), S("PRESTAMO COOPERATIVA"), S("109"), S("")});
    cmp.row({S("EDU"), S("PRESTAMO EDUCATIVO"), S("120"), S("")});
    cmp.flush();
  }

  Employee makeEmployee(int i) {
    Employee e;
    // i counts from 0, so codes start at 1001, are unique and keep four digits up to i = 8998.
    e.code = std::to_string(1001 + i);
    int p = rng_.range(1, 100);
    // Shares of 55, 10 and 35 percent: 1 to 55 is the first payroll, 56 to 65 the second and the
    // rest the weekly one.
    const Payroll& pay = payrolls()[p <= 55 ? 0 : p <= 65 ? 1 : 2];
    e.type = pay.type;
    e.klass = pay.klass;
    e.perMonth = pay.periodsPerMonth;
    bool woman = rng_.chance(0.42);
    e.sex = woman ? "F" : "M";
    e.surname = rng_.pick(kSurnames) + " " + rng_.pick(kSurnames);
    e.name = rng_.pick(woman ? kFemaleNames : kMaleNames);
    const CostCentre* cc;
    // Draws again until the area suits the payroll. MT suits every payroll; PRD is accepted only
    // for the weekly one, and the remaining areas only for the fortnightly ones.
    do {
      cc = &rng_.pick(costCentres());
      // Operators work in the plants and in maintenance; the others anywhere but the plants.
      bool plant = std::string_view(cc->area) == "PRD" || std::string_view(cc->area) == "MT";
      if ((pay.periodsPerMonth == 4) == plant || std::string_view(cc->area) == "MT") break;
    } while (true);
    e.ccosto = cc->code;
    e.area = cc->area;
    e.department = departmentOf(e.area);
    e.job = pay.periodsPerMonth == 4 ? (e.area == "MT" ? "MECANICO" : "OPERARIO") : rng_.pick(kJobs);
    // Replaces the job just drawn, so klass "02" holds directors and heads only.
    if (std::string_view(pay.klass) == "02") e.job = rng_.chance(0.5) ? "DIRECTOR" : "JEFE";
    e.salaryKind = "BAS";
    // Klass "02" earns 8 to 25 minimum wages, 10.4 to 32.5 million; weekly staff 1 to 1.8; the
    // others 1.2 to 6.2, with unit() running from 0 to 1.
    double base = std::string_view(pay.klass) == "02" ? kMinimumWage * rng_.range(8, 25)
                  : pay.periodsPerMonth == 4            ? kMinimumWage * (1 + rng_.unit() * 0.8)
                                                        : kMinimumWage * (1.2 + rng_.unit() * 5);
    // From 13 minimum wages, 16.9 million, klass "02" becomes "INT". Whoever does not qualify has
    // a 6 percent chance of "ESP", so the two never meet.
    if (std::string_view(pay.klass) == "02" && base >= 13 * kMinimumWage) e.salaryKind = "INT";
    else if (rng_.chance(0.06)) e.salaryKind = "ESP";
    e.salary = std::round(base / 1000.0) * 1000.0;
    e.ratePct = e.salaryKind == "ESP" ? rng_.pick(std::vector<double>{10, 15, 20}) : 0;
    // Applies above 5.85 million, as a percentage from 1 to about 19 with two decimals.
    e.withholding = e.salary > 4.5 * kMinimumWage ? cents(1 + rng_.unit() * 18) : 0;
    int u = rng_.range(1, 100);
    e.union_ = u <= 30 ? "01" : u <= 90 ? "02" : "03";
    // This is an account of the company, so CTA_BCO in EMP matches a row of BCT; employees() draws
    // other digits for CUENTA_PAGO.
    const BankAccount& b = rng_.pick(bankAccounts());
    e.bank = b.bank;
    e.branch = b.branch;
    e.account = b.account;
    // "Ca" is listed twice to double its weight, to 2 in 6.
    e.civil = rng_.pick(std::vector<std::string>{"So", "Ca", "Ca", "UL", "Vi", "Se"});
    e.shift = rng_.pick(std::vector<std::string>{"T1", "T2", "T3", "ADM"});
    // Days stop at 28 so that the date exists in any month.
    e.hired = dayNumber(rng_.range(1984, 2023), rng_.range(1, 12), rng_.range(1, 28));
    e.born = dayNumber(ymdOf(e.hired).year - rng_.range(18, 40), rng_.range(1, 12), rng_.range(1, 28));
    e.retired = rng_.chance(0.05);
    // A retired employee is never on vacation, and for them the second draw is not made at all.
    e.onVacation = !e.retired && rng_.chance(0.06);
    e.cooperative = rng_.chance(0.4);
    return e;
  }

  void employees() {
    auto emp = ins("EMP", {"EMPLEADO", "APELLIDO", "NOMBRE", "SEXO", "F_ANTIGUEDAD", "AREA", "CARGO", "TIPO_NOM",
                           "CLASE_NOM", "TURNO", "TIPO_SALARIO", "REL_SINDICAL", "PORC_RETENCION", "DOCTO_IDENT",
                           "BANCO_PAGO", "CUENTA_PAGO", "BANCO", "SUCURSAL", "CTA_BCO", "DEPARTAMENTO", "CCOSTO",
                           "RETIRO", "F_NACIMIENTO", "ESTADO_CIVIL", "PORC_TARIFA", "AREA_TURNO", "COMPANIA"});
    auto vac = ins("VAC", {"EMPLEADO", "CONSECUTIVO", "ESTADO", "F_INICIO", "F_FINAL", "DIAS"});
    auto hsl = ins("HSL", {"EMPLEADO", "FECHA", "SALARIO"});
    emps_.reserve(static_cast<std::size_t>(opt_.employees));
    for (int i = 0; i < opt_.employees; ++i) {
      Employee e = makeEmployee(i);
      emp.row({S(e.code), S(e.surname), S(e.name), S(e.sex), D(e.hired), S(e.area), S(e.job), S(e.type),
               S(e.klass), S(e.shift), S(e.salaryKind), S(e.union_), R(e.withholding), S(rng_.digits(rng_.range(8, 10))),
               S(e.bank), S(rng_.digits(11)), S(e.bank), S(e.branch), S(e.account), S(e.department), S(e.ccosto),
               S(e.retired ? "R" : ""), D(e.born), S(e.civil), R(e.ratePct), S(e.area), S(kDemoCompany)});

      // Vacations: past ones closed ("3", some left blank); the current one "1" or "2".
      int past = rng_.range(0, 3);
      // Numbers the vacations of one employee from 1; the current one goes on from the past ones,
      // so the numbers do not repeat within an employee.
      int n = 0;
      for (int k = 0; k < past; ++k) {
        std::int32_t from = dayNumber(2020 + k, rng_.range(1, 12), rng_.range(1, 28));
        vac.row({S(e.code), I(++n), S(rng_.chance(0.8) ? "3" : ""), D(from), D(from + 15), R(15)});
      }
      if (e.onVacation) {
        // Starts in June 2024, the month of the current period, for which movement() halves the
        // days worked.
        std::int32_t from = dayNumber(2024, 6, rng_.range(1, 20));
        vac.row({S(e.code), I(++n), S(rng_.chance(0.5) ? "1" : "2"), D(from), D(from + 15), R(15)});
      }

      // Salary history, oldest first; a few employees have none.
      if (!rng_.chance(0.02)) {
        std::vector<std::int32_t> dates;
        // Collects each 1 January after the hiring, then puts the hiring date in front and keeps
        // the last three. Hired in May 2022: that day, 2023 and 2024. Hired in 1990: 2022, 2023
        // and 2024, as the hiring date is cut off.
        for (int y = 2022; y <= 2024; ++y)
          if (dayNumber(y, 1, 1) > e.hired) dates.push_back(dayNumber(y, 1, 1));
        if (dates.empty() || dates.front() != e.hired) dates.insert(dates.begin(), e.hired);
        if (dates.size() > 3) dates.erase(dates.begin(), dates.end() - 3);
        double s = e.salary;
        std::vector<double> salaries(dates.size());
        // Works back from the newest entry, which must equal the salary in EMP, taking off a rise
        // of 10 percent each time: 1430000, 1300000, 1182000. The decrement inside the test lets
        // the unsigned index reach 0 and stop.
        for (std::size_t k = dates.size(); k-- > 0;) {
          salaries[k] = s;
          s = std::round(s / 1.1 / 1000.0) * 1000.0;
        }
        for (std::size_t k = 0; k < dates.size(); ++k) hsl.row({S(e.code), D(dates[k]), R(salaries[k])});
      }

      if (!e.retired && rng_.chance(0.3)) {
        int count = rng_.chance(0.25) ? 2 : 1;
        for (int k = 0; k < count; ++k) e.loans.push_back(newLoan());
      }
      // The loans have to be attached before this move, since e must not be read afterwards.
      emps_.push_back(std::move(e));
    }
    emp.flush();
    vac.flush();
    hsl.flush();
  }

  // Draws one loan. The consecutive runs across all employees, so numbers are unique: the first is
  // "202300000001". Housing loans are larger and longer than the rest, and loanNumber_ is left at
  // the last number used.
  Loan newLoan() {
    Loan l;
    int k = rng_.range(1, 100);
    l.klass = k <= 40 ? "VIV" : k <= 75 ? "LIB" : k <= 90 ? "COO" : "EDU";
    l.number = "2023" + zpad(++loanNumber_, 8);
    l.value = l.klass == "VIV" ? std::round(rng_.money(8e6, 60e6) / 1000) * 1000 : std::round(rng_.money(1e6, 15e6) / 1000) * 1000;
    l.term = l.klass == "VIV" ? rng_.range(60, 180) : rng_.range(12, 48);
    // Rounding means that the instalments need not add up to the value: 1000000 over 12 is
    // 83333.33, which makes 999999.96.
    l.instalment = cents(l.value / l.term);
    l.requested = dayNumber(2023, rng_.range(1, 11), rng_.range(1, 28));
    // A few loans were never started: the balance links skip them.
    l.started = rng_.chance(0.03) ? 0 : l.requested + 15;
    return l;
  }

  // A monthly rate as a fraction: 10000000 at 0.009 gives 90000 of interest. The last value serves
  // EDU and any other class.
  static double interestRate(const std::string& klass) {
    return klass == "VIV" ? 0.009 : klass == "LIB" ? 0.015 : klass == "COO" ? 0.012 : 0.01;
  }

  // Goes once over the employees and writes payments, loans, adjustments and absences for each, so
  // that all rows of a person rest on the same salary, periods and hourly rate.
  void movement() {
    auto mlq = ins("MLQ", {"TIPO", "CLASE", "ANO", "MES", "PERIODO", "EMPLEADO", "CONCEPTO", "CANTIDAD", "HORAS",
                           "VALOR", "F_LIQ", "CCOSTO", "CUENTA", "DPTO", "MES_CONTABLE", "N_PRESTAMO", "ESTADO",
                           "TIPO_C"});
    auto aje = ins("AJE", {"N_AJUSTE", "EMPLEADO", "CONCEPTO", "ANO_ACT", "MES_ACT", "PERIODO_ACT", "ESTADO",
                           "HORAS", "VALOR"});
    auto msp = ins("MSP", {"EMPLEADO", "N_PRESTAMO", "DESCRIPCION", "F_PRESTAMO", "F_INICIO", "CLASE_PRE",
                           "F_INICIO2", "VALOR", "VALOR2", "PLAZO", "AMORTIZACION", "TP_AMORTIZA", "INDICADOR1",
                           "INDICADOR2", "CUOTA", "CALENDAR", "F_PAGO"});
    auto hip = ins("HIP", {"EMPLEADO", "N_PRESTAMO", "CLASE_PRE", "F_PRESTAMO", "VALOR"});
    auto pcd = ins("PCD", {"TIPO_NOM", "CLASE_NOM", "EMPLEADO", "N_PRESTAMO", "CLASE_PRE", "ANO", "MES", "VALOR_A",
                           "VALOR_B", "VALOR_C", "INTERES"});
    auto ape = ins("APE", {"N_AUSENCIA", "EMPLEADO", "TIPO", "F_INICIO", "HORAS", "AREA", "DEPARTAMENTO", "HORAS_PEND"});
    int adjustment = 0;
    int absences = 0;

    for (const Employee& e : emps_) {
      // The part of a month that one period pays: a quarter for the weekly payroll, half for the
      // others.
      double share = 1.0 / (e.perMonth == 4 ? 4 : 2);
      // 240 is 30 days of 8 hours, so a salary of 2400000 gives 10000 an hour.
      double hourly = e.salary / 240.0;
      std::vector<Period> periods = movementPeriods(e.perMonth);

      // Writes one MLQ row for the current employee. Callers pass unrounded values, and cents() is
      // applied here once. One row in ten draws its cost centre from the whole list, which may
      // give the employee's own again; one in a hundred gets state "A".
      auto add = [&](const Period& p, const std::string& code, double qty, double hours, double value,
                     const std::string& loan) {
        const Concept& c = conceptOf(code);
        std::string cc = rng_.chance(0.1) ? rng_.pick(costCentres()).code : e.ccosto;
        mlq.row({S(e.type), S(e.klass), S(std::to_string(p.year)), S(two(p.month)), S(two(p.period)), S(e.code),
                 S(code), R(qty), R(hours), R(cents(value)), D(periodEnd(p.year, p.month, p.period, e.perMonth)), S(cc),
                 S(std::string(std::string_view(c.kind) == "1" ? "51050" : "23700") + code), S(e.department),
                 S(two(p.month)), S(loan), S(rng_.chance(0.01) ? "A" : ""), S(c.kind)});
      };
      auto basics = [&](const Period& p) {
        // The current period is recognised by address, so callers must pass an element of periods
        // and not a copy, or a vacation would not halve the days. A fortnight has 15 days, or 7.5
        // with a vacation.
        double days = 30 * share * (e.onVacation && &p == &periods[0] ? 0.5 : 1);
        add(p, "001", days, days * 8, e.salary * days / 30, "");
        // Paid up to twice the minimum wage, 2600000, and never with "INT".
        if (e.salaryKind != "INT" && e.salary <= 2 * kMinimumWage) add(p, "006", days, 0, kTransportAid * days / 30, "");
        // The base is the period's full share whatever the days worked, and 70 percent of it for
        // "INT". A salary of 20000000 gives 7000000 for a fortnight, so 280000 for each of the two
        // contributions.
        double ibc = e.salary * share * (e.salaryKind == "INT" ? 0.7 : 1);
        add(p, "101", 0, 0, ibc * 0.04, "");
        add(p, "102", 0, 0, ibc * 0.04, "");
      };

      if (e.retired) {
        // Retired: the final settlement in the oldest period only.
        const Period& p = periods[2];
        basics(p);
        add(p, "011", 0, 0, e.salary * share, "");
        add(p, "012", 0, 0, e.salary * rng_.range(1, 10), "");
        add(p, "013", 0, 0, e.salary * 0.12, "");
      } else {
        const Period& cur = periods[0];
        basics(cur);
        if (e.onVacation) add(cur, "007", 15 * share * 2, 0, e.salary * share, "");
        if (e.salary >= 4 * kMinimumWage) add(cur, "103", 0, 0, e.salary * share * 0.01, "");
        if (e.withholding > 0) add(cur, "104", 0, 0, e.salary * share * e.withholding / 100, "");
        // Union "01" has both the dues and the bonus 019, while "03" gets only the bonus and "02"
        // neither.
        if (e.union_ == "01") {
          add(cur, "110", 0, 0, e.salary * share * 0.01, "");
          add(cur, "019", 0, 0, rng_.money(50000, 200000), "");
        }
        if (e.union_ == "03") add(cur, "019", 0, 0, rng_.money(50000, 200000), "");
        if (e.cooperative) add(cur, "108", 0, 0, e.salary * share * 0.02, "");
        for (const std::string& code : optionalConcepts()) {
          if (!rng_.chance(0.88)) continue;
          const Concept& c = conceptOf(code);
          // Three cases: an hours concept is valued by rate and factor, so 10 hours of 002 at
          // 10000 make 125000; any other paid concept gets a random amount; a withheld one gets a
          // smaller one.
          if (c.hourFactor > 0) {
            int h = rng_.range(1, 16);
            add(cur, code, h, h, h * hourly * c.hourFactor, "");
          } else if (std::string_view(c.kind) == "1") {
            // Only 024 can turn negative, in 30 percent of cases. The test on the code comes
            // first, so other concepts make no draw for the sign.
            add(cur, code, 0, 0, rng_.money(30000, 400000) * (code == "024" && rng_.chance(0.3) ? -1 : 1), "");
          } else {
            add(cur, code, 0, 0, rng_.money(8000, 180000), "");
          }
        }
        if (rng_.chance(0.3)) add(cur, "299", 0, 0, rng_.money(-50, 50), "");
        // Earlier periods get only the basic rows and, half of the time each, three hours
        // concepts.
        for (std::size_t k = 1; k < periods.size(); ++k) {
          basics(periods[k]);
          for (const char* code : {"002", "004", "005"}) {
            if (!rng_.chance(0.5)) continue;
            int h = rng_.range(2, 10);
            add(periods[k], code, h, h, h * hourly * conceptOf(code).hourFactor, "");
          }
        }
      }

      // Loans: payroll loan, its history and movements per month; the current period deducts it.
      for (const Loan& l : e.loans) {
        msp.row({S(e.code), S(l.number), S(std::string("PRESTAMO ") + l.klass), D(l.requested), D(l.started), S(l.klass),
                 D(l.started), R(l.value), R(l.value), I(l.term), I(e.perMonth == 4 ? 7 : 15), S("Cuotas"), S("N"),
                 S("1"), R(l.instalment), S("C"), S("Nómina")});
        hip.row({S(e.code), S(l.number), S(l.klass), D(l.requested), R(l.value)});
        // A loan that never started keeps its MSP and HIP rows but has no monthly movement and no
        // deduction.
        if (!l.started) continue;
        // Drops the year: "202300000007" becomes "00000007". PCD and MLQ carry this short form,
        // MSP and HIP the full number, so joining them has to allow for it.
        std::string short8 = l.number.substr(4);
        double balance = l.value * (0.6 + rng_.unit() * 0.35);
        double interestPeriod = 0, capitalPeriod = 0;
        for (int m = 1; m <= 6; ++m) {
          // Never takes more than is owed, so the balance cannot fall below zero. Interest is
          // worked out on the balance before this payment.
          double capital = std::min(balance, l.instalment);
          double interest = cents(balance * interestRate(l.klass));
          // An extra amount can come only in March, with a chance of one in ten, and raises the
          // balance that April starts with.
          double extra = m == 3 && rng_.chance(0.1) ? std::round(rng_.money(1e5, 1e6)) : 0;
          pcd.row({S(e.type), S(e.klass), S(e.code), S(short8), S(l.klass), S("2024"), S(two(m)), R(cents(balance)),
                   R(extra), R(cents(capital)), R(interest)});
          balance = balance + extra - capital;
          // Overwritten every month, so after the loop these hold June, the month of the current
          // period, cut to one period's share. A fortnight thus deducts half of the instalment.
          capitalPeriod = capital * share;
          interestPeriod = interest * share;
        }
        const Concept& k = conceptOf(l.klass == "VIV" ? "105" : l.klass == "LIB" ? "107" : l.klass == "COO" ? "109" : "120");
        add(periods[0], k.code, 0, 0, capitalPeriod, short8);
        if (l.klass == "VIV") add(periods[0], "106", 0, 0, interestPeriod, short8);
        if (l.klass == "LIB") add(periods[0], "121", 0, 0, interestPeriod, short8);
      }
      // Old loans already paid off: history only.
      if (rng_.chance(0.1)) {
        // Not taken from a counter; the 2019 prefix keeps it apart from the numbers of 2023 and
        // 2024.
        std::string number = "2019" + zpad(rng_.range(1, 99999999), 8);
        hip.row({S(e.code), S(number), S(rng_.chance(0.5) ? "VIV" : "LIB"), D(dayNumber(2019, rng_.range(1, 12), 1)),
                 R(std::round(rng_.money(1e6, 2e7)))});
      }

      // Pending adjustments of the current period (some already applied, some of the next one).
      if (rng_.chance(0.12) || (e.retired && rng_.chance(0.5))) {
        int count = rng_.range(1, 2);
        for (int k = 0; k < count; ++k) {
          std::string code = rng_.pick(std::vector<std::string>{"201", "202", "203", "299", "009", "002"});
          const Concept& c = conceptOf(code);
          // Only 202 and 002 have an hour factor here, so the other codes get 0 hours and a random
          // amount that may be negative.
          double hours = c.hourFactor > 0 ? rng_.range(1, 8) : 0;
          double value = hours > 0 ? hours * hourly * c.hourFactor : rng_.money(-80000, 250000);
          // One in ten belongs to the first period of July, after the current one in both kinds of
          // payroll.
          Period p = rng_.chance(0.1) ? Period{2024, 7, 1} : periods[0];
          aje.row({I(++adjustment), S(e.code), S(code), S(std::to_string(p.year)), S(two(p.month)), S(two(p.period)),
                   S(rng_.chance(0.2) ? "A" : ""), R(hours), R(cents(value))});
        }
      }

      if (!e.retired && rng_.chance(0.05)) {
        // Whole hours plus up to three quarters, for example 3 + 2 * 0.25 = 3.5. HORAS and
        // HORAS_PEND start out equal.
        double hours = rng_.range(2, 16) + rng_.range(0, 3) * 0.25;
        ape.row({S("2024" + zpad(++absences, 8)), S(e.code), S(rng_.pick(std::vector<std::string>{"IG", "PR", "CM", "CA"})),
                 D(dayNumber(2024, 6, rng_.range(1, 28))), R(hours), S(e.area), S(e.department), R(hours)});
      }
    }
    mlq.flush();
    aje.flush();
    msp.flush();
    hip.flush();
    pcd.flush();
    ape.flush();
    // Kept for the TVAP row of CNS, which loanRequests() writes later.
    absences_ = absences;
  }

  // Gives about one active employee in ten a request in MPC, in one of three conditions: 40
  // percent imported, 50 percent completed, half of those transferred, and 10 percent
  // inconsistent.
  void loanRequests() {
    auto mpc = ins("MPC", {"N_PRESTAMO", "EMPLEADO", "DESCRIPCION", "F_PRESTAMO", "F_INICIO", "CLASE_PRE", "CALENDAR",
                           "VALOR", "CUOTA", "PLAZO", "TP_AMORTIZA", "AMORTIZACION", "F_PAGO", "ESTADO", "OBS_ERR"});
    auto msp = ins("MSP", {"EMPLEADO", "N_PRESTAMO", "DESCRIPCION", "F_PRESTAMO", "F_INICIO", "CLASE_PRE",
                           "F_INICIO2", "VALOR", "VALOR2", "PLAZO", "AMORTIZACION", "TP_AMORTIZA", "INDICADOR1",
                           "INDICADOR2", "CUOTA", "CALENDAR", "F_PAGO"});
    auto hip = ins("HIP", {"EMPLEADO", "N_PRESTAMO", "CLASE_PRE", "F_PRESTAMO", "VALOR"});
    int requests = 0;
    for (const Employee& e : emps_) {
      if (e.retired || !rng_.chance(0.1)) continue;
      std::string number = "2024" + zpad(++requests, 8);
      std::string klass = rng_.pick(std::vector<std::string>{"VIV", "LIB", "COO", "EDU"});
      // Each text is 13 characters long, cut or filled with spaces, so the trailing spaces belong
      // to the value.
      std::string description = klass == "VIV" ? "PREST VIVIEND" : klass == "LIB" ? "LIBRE INVERSI" : klass == "COO" ? "COOPERATIVA  " : "EDUCATIVO    ";
      std::int32_t requested = dayNumber(2024, rng_.range(4, 6), rng_.range(1, 28));
      double value = std::round(rng_.money(5e5, 2e7) / 1000) * 1000;
      int s = rng_.range(1, 100);
      // An imported request has no start date, instalment or term yet, hence the zeros.
      if (s <= 40) {  // imported, to be completed
        mpc.row({S(number), S(e.code), S(description), D(requested), D(0), S(klass), S(""), R(value), R(0), I(0), S("C"),
                 I(0), S("N"), S("2"), S("Faltan Datos")});
      } else if (s <= 90) {  // completed; the transferred ones are payroll loans as well
        int term = rng_.range(12, 60);
        double instalment = cents(value / term);
        bool transferred = s > 65;
        mpc.row({S(number), S(e.code), S(description), D(requested), D(requested + 10), S(klass), S("C"), R(value),
                 R(instalment), I(term), S("Cuotas"), I(e.perMonth == 4 ? 7 : 15), S("Nómina"),
                 S(transferred ? "1" : ""), S(transferred ? "Transferido" : "")});
        if (transferred) {
          // The payroll loan has a number of its own, different in general from that of the
          // request, since transferNumber_ advances only for transfers.
          std::string payrollNumber = "2024" + zpad(++transferNumber_, 8);
          msp.row({S(e.code), S(payrollNumber), S(description), D(requested), D(requested + 10), S(klass),
                   D(requested + 10), R(value), R(value), I(term), I(e.perMonth == 4 ? 7 : 15), S("Cuotas"), S("N"),
                   S("1"), R(instalment), S("C"), S("Nómina")});
          hip.row({S(e.code), S(payrollNumber), S(klass), D(requested), R(value)});
        }
      } else {  // inconsistent
        // Exactly one thing is wrong: either the class is empty and the value stays, marked "Cpt",
        // or the value is 0 and the class stays, marked "Vlr".
        bool badClass = rng_.chance(0.5);
        mpc.row({S(number), S(e.code), S(description), D(requested), D(0), S(badClass ? "" : klass), S(""), R(badClass ? value : 0),
                 R(0), I(0), S("C"), I(0), S("N"), S("4"), S(badClass ? "Cpt" : "Vlr")});
      }
    }
    mpc.flush();
    msp.flush();
    hip.flush();

    auto cns = ins("CNS", {"MODULO", "NUMERO"});
    // Payroll loans are numbered from 1 twice, under 2023 and under 2024, so the larger counter
    // covers both: 120 and 15 give 120.
    cns.row({S("TVP"), I(std::max(loanNumber_, transferNumber_))});
    cns.row({S("TVIP"), I(requests)});
    cns.row({S("TVAP"), I(absences_)});
    cns.flush();
  }

  void moduleConfiguration() {
    auto enl = ins("ENL", {"ARH_CONT", "FACTOR", "FACTOR_SI", "REL_SINDICAL", "ARH_MTO", "AGRUP_MTO", "AGRUP_MTO_AJ",
                           "ARH_MUTRA", "AGRUP_MUTRA", "ARH_VIV", "AGRUP_VIV", "AGRUP_VIV_CE", "AGRUP_VIV_ES",
                           "ARH_PRE", "AGRUP_PRE", "ARH_SAL", "AGRUP_SAL", "ARH_COOP", "AGRUP_COOP", "ARH_EMP",
                           "F_CAMB_REG", "AGRUP_AJUSTE"});
    // The grouping codes MTO, MTA, MUT, VIV, CES, ESP, PRE, SAL, COO and AJU must exist in
    // groupings(), and "03" is a code written to RSI; renaming one there means changing it here.
    enl.row({S(".\\salidas\\CONTABLE.TXT"), R(52.5), R(30), S("03"), S(".\\salidas\\MANTENIMIENTO.TXT"), S("MTO"),
             S("MTA"), S(".\\salidas\\MUTRA.TXT"), S("MUT"), S(".\\salidas\\VIVIENDA.TXT"), S("VIV"), S("CES"),
             S("ESP"), S(".\\salidas\\PRESTAMOS.TXT"), S("PRE"), S(".\\salidas\\SALDOS.TXT"), S("SAL"),
             S(".\\salidas\\COOPERATIVA.TXT"), S("COO"), S(".\\salidas\\EMPLEADOS.TXT"), D(dayNumber(1991, 1, 1)),
             S("AJU")});
    enl.flush();

    auto ccm = ins("CCM", {"AREA", "CCOSTO"});
    for (const CostCentre& cc : costCentres())
      if (std::string_view(cc.area) == "MT" || std::string_view(cc.area) == "VT") ccm.row({S(cc.area), S(cc.code)});
    ccm.row({S("MT"), S("2299")});  // a code missing from CCO: listed without description
    ccm.flush();

    auto cpi = ins("CPI", {"CPT_ANT", "CLS_PRS"});
    // Several lenders may share a class, as C01 and C02 do.
    for (auto [lender, klass] : {std::pair{"V01", "VIV"}, {"L01", "LIB"}, {"C01", "COO"}, {"C02", "COO"}, {"E01", "EDU"}})
      cpi.row({S(lender), S(klass)});
    cpi.flush();

    auto nip = ins("NIP", {"RESERVA", "PTH_TXT", "NMB_TXT"});
    // The folder ends in a backslash because the file name has its own column, unlike in ENL,
    // where one value holds the whole path.
    nip.row({S(""), S(".\\entradas\\"), S("PRESTAMO.TXT")});
    nip.flush();

    auto plt = ins("PLT", {"CODIGO", "TIPO", "DESCRIPCION", "RUTA", "ARCHIVO"});
    plt.row({S("CERTVIV"), S("Documento"), S("CERTIFICADO PRESTAMO DE VIVIENDA"), S(".\\plantillas\\"), S("CERTVIV")});
    plt.row({S("CERTLIB"), S("Documento"), S("CERTIFICADO LIBRE INVERSION"), S(".\\plantillas\\"), S("CERTLIB")});
    plt.flush();
  }

  db::Connection& c_;
  const DemoOptions& opt_;
  DemoResult& res_;
  Rng rng_;
  std::vector<Employee> emps_;
  // These counters hold the last number given out, so they are raised before use and a 0 means
  // none yet.
  int loanNumber_ = 0;
  int transferNumber_ = 0;
  int absences_ = 0;
};

}  // namespace

// The builder lives only for this statement; the user, password and row count reach the caller
// through result.
void writeCompany(db::Connection& c, const DemoOptions& options, DemoResult& result) {
  DemoBuilder(c, options, result).run();
}

}  // namespace qx::host::demo
