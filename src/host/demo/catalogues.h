// The fixed catalogues of the demo company: concepts and groupings, cost centres, bank accounts,
// payrolls and their periods, names, and the procedures its user may run.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "qxvrn/frame/exports.h"
#include "suite/qsf55/qsf55.h"

namespace qx::host::demo {

// A monthly amount. The builder draws salaries as multiples of it and tests its limits against it
// (2, 4, 4.5 and 13 times), so changing it moves both together.
inline constexpr double kMinimumWage = 1300000.0;
// The amount for a full 30 days; the builder pays it by days, so 15 days give 81000.
inline constexpr double kTransportAid = 162000.0;
inline constexpr const char* kApplication = "QXVRN";
// Appears beside the demo company in CIA, DTX and CPC, but no employee is given to it.
inline constexpr const char* kOtherCompany = "2";

// The code is matched as text, so its leading zeros count: "1" does not find "001".
struct Concept {
  const char* code;
  const char* description;
  const char* kind;    // "1" paid, "2" withheld
  // With an hourly rate of 10000, 2 hours at 1.25 are worth 25000. Zero means that the builder
  // gets the amount some other way.
  double hourFactor;   // > 0: an hours concept valued at the hourly rate times this
};

// The list is built on the first call and shared from then on, so references into it stay valid
// while the program runs normally. CPT and DEN get their rows in this order.
inline const std::vector<Concept>& concepts() {
  static const std::vector<Concept> v = {
      {"001", "SUELDO BASICO", "1", 0},
      {"002", "HORAS EXTRAS DIURNAS", "1", 1.25},
      {"003", "HORAS EXTRAS NOCTURNAS", "1", 1.75},
      {"004", "RECARGO NOCTURNO", "1", 0.35},
      {"005", "DOMINICALES Y FESTIVOS", "1", 1.75},
      {"006", "AUXILIO DE TRANSPORTE", "1", 0},
      {"007", "VACACIONES DISFRUTADAS", "1", 0},
      {"008", "INCAPACIDAD GENERAL", "1", 0},
      {"009", "BONIFICACION", "1", 0},
      {"010", "COMISIONES", "1", 0},
      {"011", "PRIMA DE SERVICIOS", "1", 0},
      {"012", "CESANTIAS", "1", 0},
      {"013", "INTERESES SOBRE CESANTIAS", "1", 0},
      {"014", "VIATICOS", "1", 0},
      {"015", "AUXILIO DE ALIMENTACION", "1", 0},
      {"016", "LICENCIA REMUNERADA", "1", 0},
      {"017", "RECARGO DOMINICAL NOCTURNO", "1", 2.1},
      {"018", "PRIMA CONVENCIONAL RENUNCIANTES", "1", 0},
      {"019", "PRIMA CONVENCIONAL", "1", 0},
      {"020", "AUXILIO EDUCATIVO", "1", 0},
      {"021", "AUXILIO OPTICO", "1", 0},
      {"022", "HORAS EXTRAS DOMINICALES", "1", 2.0},
      {"023", "AUXILIO DE VIVIENDA", "1", 0},
      {"024", "REINTEGRO", "1", 0},
      {"101", "APORTE SALUD", "2", 0},
      {"102", "APORTE PENSION", "2", 0},
      {"103", "FONDO DE SOLIDARIDAD PENSIONAL", "2", 0},
      {"104", "RETENCION EN LA FUENTE", "2", 0},
      {"105", "PRESTAMO DE VIVIENDA", "2", 0},
      {"106", "INTERESES PRESTAMO VIVIENDA", "2", 0},
      {"107", "PRESTAMO LIBRE INVERSION", "2", 0},
      {"108", "APORTE COOPERATIVA", "2", 0},
      {"109", "PRESTAMO COOPERATIVA", "2", 0},
      {"110", "CUOTA SINDICAL", "2", 0},
      {"111", "EMBARGO JUDICIAL", "2", 0},
      {"112", "SEGURO DE VIDA", "2", 0},
      {"113", "FONDO DE EMPLEADOS", "2", 0},
      {"114", "AHORRO VOLUNTARIO VIVIENDA", "2", 0},
      {"115", "MEDICINA PREPAGADA", "2", 0},
      {"116", "RESTAURANTE", "2", 0},
      {"117", "CUOTA SINDICAL RENUNCIANTES", "2", 0},
      {"118", "DESCUENTO TELEFONIA", "2", 0},
      {"120", "PRESTAMO EDUCATIVO", "2", 0},
      {"121", "INTERESES PRESTAMO LIBRE INVERSION", "2", 0},
      {"122", "POLIZA EXEQUIAL", "2", 0},
      {"123", "CUOTA CLUB", "2", 0},
      {"124", "APORTE VOLUNTARIO PENSION", "2", 0},
      {"201", "AJUSTE SUELDO", "1", 0},
      {"202", "AJUSTE HORAS EXTRAS", "1", 1.25},
      {"203", "AJUSTE DEDUCCIONES", "2", 0},
      {"299", "AJUSTE AL PESO", "1", 0},
  };
  return v;
}

// A linear search that returns a reference into the shared list. An unknown code throws instead of
// giving a default, so each code the builder writes as movement or as an adjustment must be in
// concepts().
inline const Concept& conceptOf(std::string_view code) {
  for (const Concept& c : concepts())
    if (code == c.code) return c;
  throw std::logic_error("concepto de demostración desconocido " + std::string(code));
}

// Concepts an employee may or may not have in a period.
inline const std::vector<std::string>& optionalConcepts() {
  // The builder makes at least one random draw for each code, so adding or moving one changes the
  // data that a seed gives from there on. Concepts that depend on the employee's state, such as
  // 007, 103 or 110, are added by the builder itself; listing them here could write them twice in
  // a period.
  static const std::vector<std::string> v = {"002", "003", "004", "005", "008", "009", "010", "011", "012",
                                             "013", "014", "015", "016", "017", "020", "021", "022", "023",
                                             "024", "111", "112", "113", "114", "115", "116", "118", "122",
                                             "123", "124"};
  return v;
}

// Becomes one row of AGC, and each of its members one row of CAD.
struct Grouping {
  const char* code;
  const char* description;
  std::vector<std::tuple<const char*, const char*, double>> members;  // concept, sign, percentage
};

// One grouping per link of the parameters; signs and percentages other than "+" and 100 appear
// where a link uses them.
inline const std::vector<Grouping>& groupings() {
  // Percentages are on a scale of 100, so 50 takes half. A concept may be in several groupings, as
  // 105 is in VIV, PRE and SAL. The builder copies member codes to CAD without calling conceptOf,
  // so a mistyped one raises no exception there.
  static const std::vector<Grouping> v = {
      {"MUT", "CONCEPTOS MUTRA",
       {{"001", "+", 100}, {"002", "+", 100}, {"003", "+", 100}, {"004", "+", 100}, {"005", "+", 100},
        {"007", "+", 100}, {"008", "+", 66.67}, {"016", "+", 100}, {"017", "+", 100}, {"022", "+", 100}}},
      {"VIV", "APORTES VIVIENDA", {{"114", "+", 100}, {"105", "+", 100}, {"023", "-", 100}}},
      {"CES", "CESANTIAS", {{"012", "+", 100}, {"013", "+", 100}}},
      {"ESP", "APORTES ESPECIALES", {{"009", "+", 50}, {"124", "+", 100}}},
      {"PRE", "PRESTAMOS", {{"105", "+", 100}, {"107", "+", 100}, {"109", "+", 100}, {"120", "+", 100}}},
      {"SAL", "SALDOS DE PRESTAMOS", {{"105", "+", 100}, {"107", "+", 100}, {"109", "+", 100}, {"120", "+", 100}}},
      {"COO", "COOPERATIVA", {{"108", "+", 100}, {"109", "+", 100}, {"113", "+", 50}}},
      {"MTO", "MANTENIMIENTO",
       {{"001", "+", 100}, {"002", "+", 100}, {"003", "+", 100}, {"005", "+", 100}, {"024", "-", 100}}},
      {"MTA", "AJUSTE HORAS MANTENIMIENTO", {{"201", "+", 100}, {"202", "+", 100}, {"203", "-", 100}}},
      {"AJU", "CONCEPTOS DE AJUSTE", {{"299", "+", 100}}},
  };
  return v;
}

struct CostCentre {
  const char* code;
  const char* description;
  const char* area;
};

inline const std::vector<CostCentre>& costCentres() {
  // makeEmployee draws from this list until the area suits the payroll. There must be a centre in
  // PRD or MT for the weekly payroll, and one in MT or outside the plants for the others, or that
  // loop would not end.
  static const std::vector<CostCentre> v = {
      {"1101", "GERENCIA GENERAL", "ADM"},          {"1102", "CONTABILIDAD Y FINANZAS", "ADM"},
      {"1103", "GESTION HUMANA", "ADM"},            {"1201", "VENTAS NACIONALES", "VT"},
      {"1202", "VENTAS EXPORTACION", "VT"},         {"2101", "PLANTA HILATURA", "PRD"},
      {"2102", "PLANTA TEJEDURIA", "PRD"},          {"2103", "PLANTA CONFECCION", "PRD"},
      {"2201", "MANTENIMIENTO ELECTRICO", "MT"},    {"2202", "MANTENIMIENTO MECANICO", "MT"},
      {"3101", "SISTEMAS", "SIS"},
  };
  return v;
}

// Only VT and MT change their code, to VTA and MTO. The last return serves SIS and any unknown
// area, so a new area needs its own line or its employees end up in SIS.
inline std::string departmentOf(std::string_view area) {
  if (area == "ADM") return "ADM";
  if (area == "VT") return "VTA";
  if (area == "PRD") return "PRD";
  if (area == "MT") return "MTO";
  return "SIS";
}

struct BankAccount {
  const char* bank;
  const char* branch;
  const char* account;
  const char* thirdParty;
  const char* thirdPartyKind;
  const char* ledger;
};

// The company's payroll accounts; "1365" makes the employee the third party of the entry.
inline const std::vector<BankAccount>& bankAccounts() {
  // The entry with "1365" has an empty third party and kind "1"; the others name one and have kind
  // "2". DEN keeps the same pairing.
  static const std::vector<BankAccount> v = {
      {"07", "12", "0712000345", "890903938", "2", "11100501"},
      {"51", "30", "5130004471", "860034313", "2", "11100502"},
      {"01", "45", "0145009912", "860002964", "2", "11100503"},
      {"23", "12", "2312000018", "", "1", "1365"},
  };
  return v;
}

// type and klass identify a payroll only together: both values of klass occur under type "01".
struct Payroll {
  const char* type;
  const char* klass;
  const char* description;
  int periodsPerMonth;  // 2 fortnightly, 4 weekly
};

inline const std::vector<Payroll>& payrolls() {
  // Positions matter, since makeEmployee picks entry 0, 1 or 2 by number. A fourth payroll would
  // get its calendar but no employees until that choice is extended.
  static const std::vector<Payroll> v = {
      {"01", "01", "NOMINA QUINCENAL EMPLEADOS", 2},
      {"01", "02", "NOMINA QUINCENAL DIRECTIVOS", 2},
      {"02", "01", "NOMINA SEMANAL OPERARIOS", 4},
  };
  return v;
}

// The three periods with movement: the current one first, then two earlier ones.
struct Period {
  // period counts from 1 within the month.
  int year, month, period;
};
// The builder reads entry 0 as the current period and entry 2 as the last one of a retired
// employee, so three entries are required. Any value but 4 is taken as fortnightly; there the step
// back from the first half of June leads to the second half of May.
inline std::vector<Period> movementPeriods(int perMonth) {
  if (perMonth == 4) return {{2024, 6, 4}, {2024, 6, 3}, {2024, 6, 2}};
  return {{2024, 6, 2}, {2024, 6, 1}, {2024, 5, 2}};
}

struct Procedure {
  const char* name;
  const char* title;
};

// The procedures that run under the access check: every exported procedure with a window, and
// the security definition of the suite.
inline const std::vector<Procedure>& procedures() {
  // The lambda runs once, on the first call, and collects the names in the order of the export
  // list, with the security procedure last.
  static const std::vector<Procedure> v = [] {
    std::vector<Procedure> all;
// QXVRN_PROCEDURES expands this macro for its entries. The test looks at the first character, so
// an entry whose procedure is an empty string is left out; a null pointer is not allowed.
#define QXVRN_DEMO_PROCEDURE(sym, name, procedure, title, kind) \
  if (*procedure) all.push_back({procedure, title});
    QXVRN_PROCEDURES(QXVRN_DEMO_PROCEDURE)
#undef QXVRN_DEMO_PROCEDURE
    all.push_back({qsf55::kSecurityProcedure, qsf55::kSecurityTitle});
    return all;
  }();
  return v;
}

// Unlike the lists inside functions above, these vectors are set up during static initialisation,
// so the initialiser of another global should not rely on them. A surname is two separate draws
// and may repeat a name.
inline const std::vector<std::string> kSurnames = {
    "GARCIA", "RODRIGUEZ", "GOMEZ", "LOPEZ", "MARTINEZ", "GONZALEZ", "HERNANDEZ", "SANCHEZ", "RAMIREZ",
    "TORRES", "DIAZ", "MORENO", "ALVAREZ", "MUÑOZ", "ROJAS", "VARGAS", "CASTRO", "JIMENEZ", "RESTREPO",
    "OSORIO", "CARDONA", "ZAPATA", "MEJIA", "ARANGO", "GIRALDO", "OSPINA", "AGUDELO", "VELEZ", "ECHEVERRI",
    "QUINTERO", "HOYOS", "BETANCUR"};
inline const std::vector<std::string> kMaleNames = {
    "JUAN CARLOS", "LUIS FERNANDO", "ANDRES", "CARLOS ALBERTO", "JORGE", "DIEGO", "JOSE MANUEL", "SANTIAGO",
    "ALEJANDRO", "FELIPE", "MAURICIO", "HERNAN", "JAIME", "OSCAR DARIO", "SERGIO", "RICARDO"};
inline const std::vector<std::string> kFemaleNames = {
    "MARIA CAMILA", "ANA MARIA", "LUZ ELENA", "CLAUDIA", "PAULA ANDREA", "SANDRA", "DIANA", "CATALINA",
    "MARTHA LUCIA", "ADRIANA", "GLORIA", "NATALIA", "JULIANA", "BEATRIZ", "LINA MARCELA", "VALENTINA"};
// Kept only for fortnightly employees of klass "01"; the builder sets the job itself for the
// weekly payroll and for klass "02".
inline const std::vector<std::string> kJobs = {"OPERARIO", "AUXILIAR", "ANALISTA", "SUPERVISOR", "TECNICO",
                                        "VENDEDOR", "COORDINADOR", "JEFE", "DIRECTOR", "MECANICO"};

}  // namespace qx::host::demo
