#include "qxvrn/consolidation/consolidation.h"

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/fatal.h"
#include "platform/core/text.h"
#include "platform/os/env.h"
#include "platform/ui/driver.h"
#include "platform/ui/window.h"
#include "qxvrn/consolidation/mek.h"
#include "qxvrn/frame/exports.h"
#include "qxvrn/frame/procedure_frame.h"
#include "qxvrn/frame/run_journal.h"
#include "qxvrn/frame/settings.h"
#include "suite/dictionary/database.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/table.h"
#include "suite/dictionary/windows/process.h"
#include "suite/dictionary/windows/field_text.h"

namespace qx::vrn {

namespace {

using dict::Query;
using dict::Record;
using dict::Table;

// The look-ups of one run (the keys of CAD, EMP and CPT), each reading only the fields the
// records take. The run reads in one snapshot of the database (consolidate()), where a key always
// gives the same answer, so each look-up reads ahead in key order and remembers its answers.
class Lookups {
 public:
  explicit Lookups(std::string grouping)
      : grouping_(std::move(grouping)),
        cad_(dict::tableDef("CAD"), "CADLLAVE", {}),
        emp_(dict::tableDef("EMP"), "EMPLLAVE",
             {"TIPO_NOM", "CLASE_NOM", "CCOSTO", "DEPARTAMENTO", "BANCO", "SUCURSAL", "CTA_BCO", "RETIRO"}),
        cpt_(dict::tableDef("CPT"), "CPTLLAVE", {"TIPO_C"}),
        cadGrouping_(cad_.key().index("AGRUPACION")),
        cadConcept_(cad_.key().index("CONCEPTO")),
        empCode_(emp_.key().index("EMPLEADO")),
        cptConcept_(cpt_.key().index("CONCEPTO")) {}

  // The concept belongs to the adjustment grouping (CAD:CADLLAVE).
  bool inAdjustmentGrouping(const std::string& conceptCode) {
    cad_.key().setText(cadGrouping_, grouping_);
    cad_.key().setText(cadConcept_, conceptCode);
    return cad_.find() != nullptr;
  }
  // The employee (EMP:EMPLLAVE), nullptr when there is none.
  const Record* employee(const std::string& code) {
    emp_.key().setText(empCode_, code);
    return emp_.find();
  }
  // The concept (CPT:CPTLLAVE), nullptr when there is none.
  const Record* conceptRow(const std::string& conceptCode) {
    cpt_.key().setText(cptConcept_, conceptCode);
    return cpt_.find();
  }

 private:
  std::string grouping_;
  dict::KeyedLookup cad_, emp_, cpt_;
  int cadGrouping_, cadConcept_, empCode_, cptConcept_;
};

// The fields of the rows read, resolved once per run.
struct EmpFields {
  int empleado, tipoNom, claseNom, ccosto, departamento, banco, sucursal, ctaBco, retiro;
  explicit EmpFields(const dict::TableDef& d)
      : empleado(d.fieldIndex("EMPLEADO")), tipoNom(d.fieldIndex("TIPO_NOM")), claseNom(d.fieldIndex("CLASE_NOM")),
        ccosto(d.fieldIndex("CCOSTO")), departamento(d.fieldIndex("DEPARTAMENTO")), banco(d.fieldIndex("BANCO")),
        sucursal(d.fieldIndex("SUCURSAL")), ctaBco(d.fieldIndex("CTA_BCO")), retiro(d.fieldIndex("RETIRO")) {}
};

const std::vector<std::string> kMlqColumns = {"TIPO",   "CLASE",  "EMPLEADO", "CONCEPTO",     "CANTIDAD",
                                              "HORAS",  "VALOR",  "F_LIQ",    "CCOSTO",       "CUENTA",
                                              "DPTO",   "MES_CONTABLE", "N_PRESTAMO", "TIPO_C"};
struct MlqFields {
  int tipo, clase, empleado, concepto, cantidad, horas, valor, fLiq, ccosto, cuenta, dpto, mesContable, nPrestamo,
      tipoC;
  explicit MlqFields(const dict::TableDef& d)
      : tipo(d.fieldIndex("TIPO")), clase(d.fieldIndex("CLASE")), empleado(d.fieldIndex("EMPLEADO")),
        concepto(d.fieldIndex("CONCEPTO")), cantidad(d.fieldIndex("CANTIDAD")), horas(d.fieldIndex("HORAS")),
        valor(d.fieldIndex("VALOR")), fLiq(d.fieldIndex("F_LIQ")), ccosto(d.fieldIndex("CCOSTO")),
        cuenta(d.fieldIndex("CUENTA")), dpto(d.fieldIndex("DPTO")), mesContable(d.fieldIndex("MES_CONTABLE")),
        nPrestamo(d.fieldIndex("N_PRESTAMO")), tipoC(d.fieldIndex("TIPO_C")) {}
};

struct AjeFields {
  int empleado, concepto, horas, valor;
  explicit AjeFields(const dict::TableDef& d)
      : empleado(d.fieldIndex("EMPLEADO")), concepto(d.fieldIndex("CONCEPTO")), horas(d.fieldIndex("HORAS")),
        valor(d.fieldIndex("VALOR")) {}
};

// A period's rows are read in large batches: fewer round trips to a database server.
constexpr int kBatch = 20000;

// Failures told so far, through a box or a stop (whatever handler shows the stops).
std::uint64_t failuresTold() { return ui::failuresShown() + fatalStopsShown(); }

// "what : " + employee + " " + conceptCode, both trimmed, into GLO:DESC.
void describe(const char* what, const std::string& employee, const std::string& conceptCode) {
  std::string d(what);
  d += rtrim(employee);
  d += ' ';
  d += rtrim(conceptCode);
  dict::globals().GLO_DESC = d;
}

void setPercent(std::size_t counted, std::int64_t total) {
  dict::globals().GLO_TREG = dict::percentOf(static_cast<long long>(counted), total);
}

// The employee's fields shared by both kinds of record.
void fillFromEmployee(MekRecord& m, const Record& e, const EmpFields& f) {
  m.BANCO = e.text(f.banco) + e.text(f.sucursal);  // first 4 characters are kept when packed
  m.CTA_BCO = e.text(f.ctaBco);
}

class Run {
 public:
  Run(ConsolidationWatcher* w)
      : watcher_(w),
        g_(dict::globals()),
        look_(dict::table("ENL").rec().text("AGRUP_AJUSTE")) {
    tipo_ = g_.GLO_TIPO_NOM.get();
    clase_ = g_.GLO_CLASE_NOM.get();
    ano_ = g_.GLO_ANO.get();
    mes_ = g_.GLO_MES.get();
    prd_ = g_.GLO_PRD.get();
  }

  ConsolidationResult run(bool eraseFirst) {
    ConsolidationResult res;
    Table& mlq = dict::table("MLQ");
    const std::int64_t mlqTotal = mlq.count();
    if (mlqTotal == 0) {
      res.outcome = ConsolidationResult::Outcome::NoMovement;
      return res;
    }
    const std::string path = rtrimmed(g_.GLO_MEK.get());
    const std::uint64_t stopsBefore = failuresTold();
    if (!openFile(path, eraseFirst, res)) {
      res.outcome = ConsolidationResult::Outcome::Failed;
      return res;
    }
    mek_.setBuffered(true);
    if (!movementPass(mlqTotal, res) || !adjustmentPass(res) || !closeFile(path, eraseFirst, stopsBefore)) {
      mek_.close();
      res.outcome = ConsolidationResult::Outcome::Failed;
      finish();
      return res;
    }
    g_.GLO_MEK = path;
    res.settings = saveWorkFilePath(WorkFile::MEK);
    finish();
    return res;
  }

 private:
  // Steps 2 and 3: MEK held for the whole run (no other run reads or writes it meanwhile) and a
  // new version of it begun beside it: empty with "Borrar Anterior", else a copy of what it holds.
  // Nothing reaches the file itself before step 7.
  // With "Borrar Anterior" a file that is not a usable MEK is replaced as well.
  bool openFile(const std::string& path, bool eraseFirst, ConsolidationResult& res) {
    if (!(eraseFirst ? mek_.openToReplace(path) : mek_.open(path, true, files::Hold::Exclusive))) {
      stopOpening("MEK", mek_.error());
      return false;
    }
    if (!eraseFirst) res.before = static_cast<std::int64_t>(mek_.records());
    if (mek_.beginVersion(!eraseFirst)) return true;
    if (eraseFirst) cannotErase(path);
    else writeFailed();
    mek_.close();
    return false;
  }

  // "Borrar Anterior" cannot take the old file away: nothing is written, the old file stands.
  void cannotErase(const std::string& path) {
    ui::failure("No se pudo borrar el archivo " + path + ": " + systemText(mek_.error().number), "",
                ui::Icon::Question);
  }

  // Step 5: the liquidated movement of the period.
  bool movementPass(std::int64_t total, ConsolidationResult& res) {
    g_.GLO_TREG = 0;
    Table mlq(dict::tableDef("MLQ"));
    mlq.setBatchSize(kBatch);
    mlq.query(Query()
                  .eq("TIPO", tipo_)
                  .eq("CLASE", clase_)
                  .eq("ANO", ano_)
                  .eq("MES", mes_)
                  .eq("PERIODO", prd_)
                  .eq("ESTADO", std::string(" "))
                  .orderBy("EMPLEADO")
                  .orderBy("CONCEPTO")
                  .columns(kMlqColumns));
    const Record& row = mlq.rec();
    const MlqFields f(mlq.def());
    std::size_t counted = 0;
    while (mlq.next()) {
      ++counted;
      setPercent(counted, total);
      const std::string& employee = row.text(f.empleado);
      const std::string& conceptCode = row.text(f.concepto);
      describe("MLQ :      ", employee, conceptCode);
      if (watcher_ && watcher_->movementStep(static_cast<long long>(counted), total)) {
        res.cancelled = true;
        break;
      }
      if (look_.inAdjustmentGrouping(conceptCode)) continue;
      const Record* e = look_.employee(employee);
      if (!e) continue;
      describe("Grabando : ", employee, conceptCode);
      MekRecord m;
      m.TIPO = row.text(f.tipo);
      m.CLASE = row.text(f.clase);
      fillPeriod(m);
      fillFromEmployee(m, *e, emp_);
      m.EMPLEADO = employee;
      m.CONCEPTO = conceptCode;
      m.CANTIDAD = row.real(f.cantidad);
      m.HORAS = row.real(f.horas);
      m.VALOR = row.real(f.valor);
      m.F_LIQ = row.date(f.fLiq);
      m.CCOSTO = row.text(f.ccosto);
      m.CUENTA = row.text(f.cuenta);
      m.DPTO = row.text(f.dpto);
      m.MES_CONTABLE = row.text(f.mesContable);
      m.TIPO_C = row.text(f.tipoC);
      m.N_PRESTAMO = row.text(f.nPrestamo);
      if (!add(m)) return false;
      ++res.movements;
      res.total += Money::fromPesos(m.VALOR);
    }
    return true;
  }

  // Step 6: the adjustments applied in the period, for the employees of the payroll.
  bool adjustmentPass(ConsolidationResult& res) {
    g_.GLO_TREG = 0;
    Table aje(dict::tableDef("AJE"));
    const std::int64_t total = aje.count();
    aje.setBatchSize(kBatch);
    aje.query(Query()
                  .eq("ANO_ACT", ano_)
                  .eq("MES_ACT", mes_)
                  .eq("PERIODO_ACT", prd_)
                  .eq("ESTADO", std::string(" "))
                  .orderBy("EMPLEADO")
                  .orderBy("CONCEPTO")
                  .orderBy("N_AJUSTE")
                  .columns({"EMPLEADO", "CONCEPTO", "HORAS", "VALOR"}));
    const Record& row = aje.rec();
    const AjeFields f(aje.def());
    std::size_t counted = 0;
    while (aje.next()) {
      ++counted;
      setPercent(counted, total);
      const std::string& employee = row.text(f.empleado);
      const std::string& conceptCode = row.text(f.concepto);
      describe("Aje : ", employee, conceptCode);
      if (watcher_) watcher_->adjustmentStep(static_cast<long long>(counted), total);
      const Record* e = look_.employee(employee);
      if (!e) continue;
      if (!textEq(e->text(emp_.tipoNom), tipo_) || !textEq(e->text(emp_.claseNom), clase_)) continue;
      if (!blank(e->text(emp_.retiro))) continue;
      if (look_.inAdjustmentGrouping(conceptCode)) continue;
      const Record* cpt = look_.conceptRow(conceptCode);
      if (!cpt) continue;
      MekRecord m;
      m.TIPO = tipo_;
      m.CLASE = clase_;
      fillPeriod(m);
      fillFromEmployee(m, *e, emp_);
      m.EMPLEADO = e->text(emp_.empleado);
      m.CONCEPTO = conceptCode;
      m.HORAS = row.real(f.horas);
      m.VALOR = row.real(f.valor);
      m.F_LIQ = g_.GLO_F_PERIODO.get();
      m.CCOSTO = e->text(emp_.ccosto);
      m.DPTO = e->text(emp_.departamento);
      m.TIPO_C = cpt->text(cptKind_);
      m.TP_NOVED = "1";
      if (!add(m)) return false;
      ++res.adjustments;
      res.total += Money::fromPesos(m.VALOR);
    }
    return true;
  }

  void fillPeriod(MekRecord& m) const {
    m.ANO = ano_;
    m.MES = mes_;
    m.PERIODO = prd_;
  }

  bool add(const MekRecord& m) {
    if (mek_.add(m)) return true;
    writeFailed();
    return false;
  }

  // Step 7: the new version put in place of the file in one rename, unless a failure was told on
  // the way (a query the database rejected, a write that failed): then the old file stands.
  bool closeFile(const std::string& path, bool eraseFirst, std::uint64_t stopsBefore) {
    if (failuresTold() != stopsBefore) {
      mek_.abandonVersion();
      mek_.close();
      return false;
    }
    if (mek_.commitVersion() && mek_.close()) return true;
    const int e = mek_.error().number;
    const bool writing = e == ENOSPC || e == EDQUOT || e == EIO || e == EFBIG;
    if (eraseFirst && !writing) cannotErase(path);
    else writeFailed();
    return false;
  }

  void writeFailed() {
    stopWriting("MEK", mek_.error());
  }

  // Step 9.
  void finish() {
    g_.GLO_DESC.clear();
    g_.GLO_TREG = 0;
  }

  ConsolidationWatcher* watcher_;
  dict::Globals& g_;
  Lookups look_;
  const EmpFields emp_{dict::tableDef("EMP")};
  const int cptKind_ = dict::tableDef("CPT").fieldIndex("TIPO_C");
  MekFile mek_;
  std::string tipo_, clase_, ano_, mes_, prd_;
};

}  // namespace

ConsolidationResult consolidate(bool eraseFirst, ConsolidationWatcher* watcher) {
  // One snapshot for the whole run: every query and look-up sees the same state of the tables
  // (which lets the look-ups keep their answers), and other connections go on writing meanwhile.
  std::optional<db::Transaction> tx;
  try {
    db::Connection& c = dict::database()->connection();
    if (!c.inTransaction()) tx.emplace(c, db::TxMode::Snapshot);
  } catch (const db::Error& e) {
    stopQuery("MLQ", e.what());
    ConsolidationResult failed;
    failed.outcome = ConsolidationResult::Outcome::Failed;
    return failed;
  }
  ConsolidationResult r = Run(watcher).run(eraseFirst);
  if (tx) {
    try {
      tx->commit();
    } catch (const db::Error&) {
      // Nothing was written through it: ending the snapshot cannot lose anything.
    }
  }
  return r;
}

namespace {

// The window's side of the run: the progress shown between rows; during the movement pass
// "Cancelar" or a close of the window stops it.
class WindowWatcher final : public ConsolidationWatcher {
 public:
  explicit WindowWatcher(dict::PlainWindow& w) : w_(w) {}
  bool movementStep(long long counted, long long total) override { return !w_.progress(counted, total, "?Close"); }
  void adjustmentStep(long long, long long) override { w_.window().display(); }

 private:
  dict::PlainWindow& w_;
};

}  // namespace

void Tvrn_WinConsol() {
  dict::Globals& g = dict::globals();
  ProcedureFrame frame("Tvrn:WinConsol", {"?glo:mek", "?Button2", "?Close"});
  dict::PlainWindow w("Consolidacion de Novedades", frame);
  bool erase = false;  // LOC:BRRFIL
  ui::Window& win = w.window();
  win.sheet("?Sheet1");
  win.tab("?Tab1", "Parámetros", "?Sheet1");
  win.group("?Group1", "Archivo Consolidado (MEK)").in("?Tab1");
  win.entry("?GLO:MEK", "s60", dict::bindVar(g.GLO_MEK)).in("?Group1");
  win.check("?LOC:BRRFIL", "Borrar Anterior", ui::bindBool(erase)).tip("Borrar Exportación Anterior").in("?Group1");
  w.addProgress("?Progress1", "?GLO:DESC");
  win.at("?GLO:DESC").in("?Tab1");
  win.at("?Progress1").in("?Tab1");
  win.button("?Button2", "Aceptar").setDefault().setIcon("Aceptar.ICO");
  win.button("?Close", "Cancelar").setIcon("cancelar.ico");
  if (w.open()) {
    while (auto ev = w.accept()) {
      if (ev->accepted("?Close")) {
        w.close();
      } else if (ev->accepted("?Button2")) {
        win.update();
        w.startProcess();
        WindowWatcher watcher(w);
        RunJournal run("Tvrn:WinConsol");
        ConsolidationResult r = consolidate(erase, &watcher);
        w.endProcess();
        if (r.outcome == ConsolidationResult::Outcome::Done) {
          const auto written = static_cast<std::int64_t>(r.movements + r.adjustments);
          RunJournal::fileWritten(g.GLO_MEK.get(), written, r.total);
          ui::result({"Consolidacion de Novedades", written, ui::RunResult::Unit::Records, rtrimmed(g.GLO_MEK.get()),
                      r.before});
        }
        if (r.cancelled) run.cancelled();
        if (r.outcome == ConsolidationResult::Outcome::NoMovement)
          ui::message("NO EXISTE MOVIMIENTO LIQUIDADO", "", ui::Icon::Question);
        else if (!r.settings.ok())
          ui::message("No se pudo guardar el nombre del archivo en " + std::string(kMvornIni) + ": " +
                          r.settings.text,
                      "", ui::Icon::Question);
        w.close(r.outcome == ConsolidationResult::Outcome::Done ? dict::kCompleted : dict::kCancelled);
      }
    }
  }
  w.finish();
}

QXVRN_PROCEDURE("TVRN:WINCONSOL", Tvrn_WinConsol);

}  // namespace qx::vrn
