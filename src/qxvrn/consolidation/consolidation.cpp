#include "qxvrn/consolidation/consolidation.h"

#include <algorithm>
#include <cerrno>
#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "platform/core/date.h"
#include "platform/core/fatal.h"
#include "platform/core/text.h"
#include "platform/db/sql_text.h"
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

// Field indexes of the adjustment rows, resolved once per run.
struct AjeFields {
  int empleado, concepto, horas, valor;
  explicit AjeFields(const Record& r)
      : empleado(r.index("EMPLEADO")), concepto(r.index("CONCEPTO")), horas(r.index("HORAS")),
        valor(r.index("VALOR")) {}
};

// A look-up by a table's key that reads only the columns the run needs: one fixed statement on
// the thread's connection, prepared on first use and reused for every row.
class KeyedLookup {
 public:
  KeyedLookup(const char* table, std::initializer_list<const char*> columns, std::initializer_list<const char*> key)
      : table_(table) {
    const bool pg = dict::database()->backend() == db::Backend::PostgreSQL;
    sql_ = "SELECT ";
    for (const char* c : columns) {
      if (sql_.size() > 7) sql_ += ", ";
      sql_ += db::quoteName(pg, c);
    }
    sql_ += " FROM " + db::quoteName(pg, table) + " WHERE ";
    bool first = true;
    for (const char* k : key) {
      if (!first) sql_ += " AND ";
      sql_ += db::quoteName(pg, k) + " = ?";
      first = false;
    }
    sql_ += " ORDER BY " + db::quoteName(pg, "ID") + " LIMIT 1";
    values_.resize(columns.size());
    params_.resize(key.size());
  }

  // True when a row holds the key (texts compared without trailing blanks); its columns are then
  // in value(). A statement the database rejects goes to the fatal stop and finds nothing.
  bool find(std::initializer_list<std::string_view> key) {
    std::size_t i = 0;
    for (std::string_view k : key) params_[i++] = std::string(rtrim(k));
    failed_ = false;
    try {
      auto cur = dict::database()->connection().query(sql_, params_);
      if (!cur->next()) return false;
      for (std::size_t c = 0; c < values_.size(); ++c) values_[c] = rtrim(cur->text(static_cast<int>(c)));
      return true;
    } catch (const db::Error& e) {
      failed_ = true;
      stopQuery(table_, e.what());
      return false;
    }
  }
  const std::string& value(std::size_t column) const { return values_[column]; }
  // The last find() was rejected by the database.
  bool failed() const { return failed_; }

 private:
  const char* table_;
  bool failed_ = false;
  std::string sql_;
  std::vector<db::Value> params_;
  std::vector<std::string> values_;
};

// The period's liquidated movement rows (all of the period's rows with ESTADO blank, in employee
// then concept order), with the columns the records take. Read in batches by position in that
// order, so that neither a big period nor a database server's whole answer is held at once.
class MovementReader {
 public:
  enum { ID, TIPO, CLASE, EMPLEADO, CONCEPTO, CANTIDAD, HORAS, VALOR, F_LIQ, CCOSTO, CUENTA, DPTO, MES_CONTABLE,
         N_PRESTAMO, TIPO_C, kColumns };
  static constexpr std::int64_t kBatch = 20000;

  struct Row {
    std::int64_t id = 0;
    std::array<std::string, kColumns> text;  // the text columns, trailing blanks removed
    double cantidad = 0, horas = 0, valor = 0;
    std::int32_t fLiq = 0;
  };

  MovementReader(const std::string& tipo, const std::string& clase, const std::string& ano, const std::string& mes,
                 const std::string& prd)
      : period_{std::string(rtrim(tipo)), std::string(rtrim(clase)), std::string(rtrim(ano)),
                std::string(rtrim(mes)), std::string(rtrim(prd)), std::string()} {
    const bool pg = dict::database()->backend() == db::Backend::PostgreSQL;
    auto q = [pg](const char* n) { return db::quoteName(pg, n); };
    const char* cols[kColumns] = {"ID",     "TIPO",   "CLASE", "EMPLEADO", "CONCEPTO",     "CANTIDAD",   "HORAS", "VALOR",
                                  "F_LIQ",  "CCOSTO", "CUENTA", "DPTO",    "MES_CONTABLE", "N_PRESTAMO", "TIPO_C"};
    std::string select = "SELECT ";
    for (int i = 0; i < kColumns; ++i) select += (i ? ", " : "") + q(cols[i]);
    select += " FROM " + q("MLQ") + " WHERE " + q("TIPO") + " = ? AND " + q("CLASE") + " = ? AND " + q("ANO") +
              " = ? AND " + q("MES") + " = ? AND " + q("PERIODO") + " = ? AND " + q("ESTADO") + " = ?";
    const std::string order = " ORDER BY " + q("EMPLEADO") + ", " + q("CONCEPTO") + ", " + q("ID") + " LIMIT ?";
    first_ = select + order;
    following_ = select + " AND (" + q("EMPLEADO") + ", " + q("CONCEPTO") + ", " + q("ID") + ") > (?, ?, ?)" + order;
  }

  // The next row; nullptr at the end (or when the database rejected the read: fatal stop).
  const Row* next() {
    if (pos_ >= rows_.size()) {
      if (exhausted_ || !load()) return nullptr;
    }
    return &rows_[pos_++];
  }

 private:
  bool load() {
    std::vector<db::Value> params(period_.begin(), period_.end());
    const bool more = !rows_.empty();
    if (more) {
      const Row& last = rows_.back();
      params.emplace_back(last.text[EMPLEADO]);
      params.emplace_back(last.text[CONCEPTO]);
      params.emplace_back(last.id);
    }
    params.emplace_back(kBatch);
    rows_.clear();
    pos_ = 0;
    try {
      auto cur = dict::database()->connection().query(more ? following_ : first_, params);
      while (cur->next()) {
        Row& r = rows_.emplace_back();
        r.id = cur->integer(ID);
        for (int c : {TIPO, CLASE, EMPLEADO, CONCEPTO, CCOSTO, CUENTA, DPTO, MES_CONTABLE, N_PRESTAMO, TIPO_C})
          r.text[static_cast<std::size_t>(c)] = rtrim(cur->text(c));
        r.cantidad = cur->real(CANTIDAD);
        r.horas = cur->real(HORAS);
        r.valor = cur->real(VALOR);
        r.fLiq = cur->isNull(F_LIQ) ? 0 : parseIsoDate(cur->text(F_LIQ));
      }
    } catch (const db::Error& e) {
      rows_.clear();
      exhausted_ = true;
      stopQuery("MLQ", e.what());
      return false;
    }
    exhausted_ = static_cast<std::int64_t>(rows_.size()) < kBatch;
    return !rows_.empty();
  }

  std::vector<std::string> period_;  // TIPO, CLASE, ANO, MES, PERIODO, ESTADO
  std::string first_, following_;
  std::vector<Row> rows_;
  std::size_t pos_ = 0;
  bool exhausted_ = false;
};

// The employee of a row (EMP:EMPLLAVE), with the fields the records take. The rows of both passes
// come in employee order, so the employees are read ahead in the order of the key: a miss reads the
// next block of EMP from that code on, and the codes up to the end of the block are answered from
// it (found or not) without another round trip.
class EmployeeLookup {
 public:
  enum { EMPLEADO, TIPO_NOM, CLASE_NOM, CCOSTO, DEPARTAMENTO, BANCO, SUCURSAL, CTA_BCO, RETIRO, kColumns };
  static constexpr std::int64_t kBlock = 512;

  EmployeeLookup() {
    const bool pg = dict::database()->backend() == db::Backend::PostgreSQL;
    auto q = [pg](const char* n) { return db::quoteName(pg, n); };
    sql_ = "SELECT ";
    const char* cols[kColumns] = {"EMPLEADO", "TIPO_NOM", "CLASE_NOM", "CCOSTO", "DEPARTAMENTO",
                                  "BANCO",    "SUCURSAL", "CTA_BCO",   "RETIRO"};
    for (int i = 0; i < kColumns; ++i) sql_ += (i ? ", " : "") + q(cols[i]);
    sql_ += " FROM " + q("EMP") + " WHERE " + q("EMPLEADO") + " >= ? ORDER BY " + q("EMPLEADO") + ", " + q("ID") +
            " LIMIT ?";
  }

  // Loads the employee; false when there is none (or the database rejected the read: failed()).
  bool find(const std::string& code) {
    std::string key(rtrim(code));
    if (!covers(key) && !load(key)) return false;
    auto it = std::lower_bound(block_.begin(), block_.end(), key,
                               [](const Row& r, const std::string& k) { return r[EMPLEADO] < k; });
    if (it == block_.end() || (*it)[EMPLEADO] != key) return false;
    current_ = &*it;
    return true;
  }
  bool failed() const { return failed_; }
  const std::string& operator[](std::size_t f) const { return (*current_)[f]; }

 private:
  using Row = std::array<std::string, kColumns>;

  // The block read holds every row whose code lies in [from_, its last code), or from from_ on
  // when the table ended inside it.
  bool covers(const std::string& key) const {
    if (!loaded_ || key < from_) return false;
    return complete_ || (!block_.empty() && key < block_.back()[EMPLEADO]);
  }

  bool load(const std::string& key) {
    block_.clear();
    current_ = nullptr;
    loaded_ = failed_ = false;
    try {
      auto cur = dict::database()->connection().query(sql_, {key, kBlock});
      while (cur->next()) {
        Row r;
        for (int c = 0; c < kColumns; ++c) r[static_cast<std::size_t>(c)] = rtrim(cur->text(c));
        block_.push_back(std::move(r));
      }
    } catch (const db::Error& e) {
      failed_ = true;
      block_.clear();
      stopQuery("EMP", e.what());
      return false;
    }
    from_ = key;
    complete_ = static_cast<std::int64_t>(block_.size()) < kBlock;
    loaded_ = true;
    return true;
  }

  std::string sql_;
  std::vector<Row> block_;
  std::string from_;
  bool loaded_ = false, complete_ = false, failed_ = false;
  const Row* current_ = nullptr;
};

// The look-ups of one run. The run reads in one snapshot of the database (consolidate()), where
// a key always gives the same answer: each answer is kept for the rest of the run. The employee is
// read once per employee (see EmployeeLookup); groupings and concepts once per concept.
class Lookups {
 public:
  explicit Lookups(std::string grouping)
      : grouping_(std::move(grouping)),
        cad_("CAD", {"CONCEPTO"}, {"AGRUPACION", "CONCEPTO"}),
        cpt_("CPT", {"TIPO_C"}, {"CONCEPTO"}) {}

  // The concept belongs to the adjustment grouping (CAD:CADLLAVE).
  bool inAdjustmentGrouping(const std::string& conceptCode) {
    auto it = inGrouping_.find(conceptCode);
    if (it != inGrouping_.end()) return it->second;
    bool found = cad_.find({grouping_, conceptCode});
    if (!cad_.failed()) inGrouping_.emplace(conceptCode, found);
    return found;
  }
  // The employee, into emp (EMP:EMPLLAVE).
  bool findEmployee(const std::string& code) {
    if (empKnown_ && code == empCode_) return empFound_;
    empFound_ = emp.find(code);
    empKnown_ = !emp.failed();
    empCode_ = code;
    return empFound_;
  }
  // The concept (CPT:CPTLLAVE); its kind in conceptKind().
  bool findConcept(const std::string& conceptCode) {
    auto it = kinds_.find(conceptCode);
    if (it == kinds_.end()) {
      bool found = cpt_.find({conceptCode});
      if (cpt_.failed()) return false;
      it = kinds_.emplace(conceptCode, found ? std::optional<std::string>(cpt_.value(0)) : std::nullopt).first;
    }
    if (!it->second) return false;
    kind_ = *it->second;
    return true;
  }
  const std::string& conceptKind() const { return kind_; }

  EmployeeLookup emp;  // the employee last found

 private:
  std::string grouping_;
  KeyedLookup cad_;
  KeyedLookup cpt_;
  std::unordered_map<std::string, bool> inGrouping_;
  std::unordered_map<std::string, std::optional<std::string>> kinds_;
  std::string kind_;
  std::string empCode_;
  bool empKnown_ = false, empFound_ = false;
};

// A period's rows are read in large batches (fewer round trips to a database server); the
// table's own batch size comes back after.
class BatchSize {
 public:
  explicit BatchSize(Table& t) : t_(t), previous_(t.batchSize()) { t_.setBatchSize(20000); }
  ~BatchSize() { t_.setBatchSize(previous_); }
  BatchSize(const BatchSize&) = delete;
  BatchSize& operator=(const BatchSize&) = delete;

 private:
  Table& t_;
  int previous_;
};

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
void fillFromEmployee(MekRecord& m, const EmployeeLookup& e) {
  m.BANCO = e[EmployeeLookup::BANCO] + e[EmployeeLookup::SUCURSAL];  // first 4 characters are kept when packed
  m.CTA_BCO = e[EmployeeLookup::CTA_BCO];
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
    const std::uint64_t stopsBefore = fatalStopsShown();
    if (!openFile(path, eraseFirst)) {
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
  bool openFile(const std::string& path, bool eraseFirst) {
    if (!mek_.open(path, true, files::Hold::Exclusive)) {
      stopOpening("MEK", mek_.error());
      return false;
    }
    if (mek_.beginVersion(!eraseFirst)) return true;
    if (eraseFirst) cannotErase(path);
    else writeFailed();
    mek_.close();
    return false;
  }

  // "Borrar Anterior" cannot take the old file away: nothing is written, the old file stands.
  void cannotErase(const std::string& path) {
    ui::message("No se pudo borrar el archivo " + path + ": " + systemText(mek_.error().number), "",
                ui::Icon::Question);
  }

  // Step 5: the liquidated movement of the period.
  bool movementPass(std::int64_t total, ConsolidationResult& res) {
    g_.GLO_TREG = 0;
    using M = MovementReader;
    MovementReader mlq(tipo_, clase_, ano_, mes_, prd_);
    std::size_t counted = 0;
    while (const M::Row* row = mlq.next()) {
      ++counted;
      setPercent(counted, total);
      const std::string& employee = row->text[M::EMPLEADO];
      const std::string& conceptCode = row->text[M::CONCEPTO];
      describe("MLQ :      ", employee, conceptCode);
      if (watcher_ && watcher_->movementStep(static_cast<long long>(counted), total)) {
        res.cancelled = true;
        break;
      }
      if (look_.inAdjustmentGrouping(conceptCode)) continue;
      if (!look_.findEmployee(employee)) continue;
      describe("Grabando : ", employee, conceptCode);
      MekRecord m;
      m.TIPO = row->text[M::TIPO];
      m.CLASE = row->text[M::CLASE];
      fillPeriod(m);
      fillFromEmployee(m, look_.emp);
      m.EMPLEADO = employee;
      m.CONCEPTO = conceptCode;
      m.CANTIDAD = row->cantidad;
      m.HORAS = row->horas;
      m.VALOR = row->valor;
      m.F_LIQ = row->fLiq;
      m.CCOSTO = row->text[M::CCOSTO];
      m.CUENTA = row->text[M::CUENTA];
      m.DPTO = row->text[M::DPTO];
      m.MES_CONTABLE = row->text[M::MES_CONTABLE];
      m.TIPO_C = row->text[M::TIPO_C];
      m.N_PRESTAMO = row->text[M::N_PRESTAMO];
      if (!add(m)) return false;
      ++res.movements;
      res.total += Money::fromPesos(m.VALOR);
    }
    return true;
  }

  // Step 6: the adjustments applied in the period, for the employees of the payroll.
  bool adjustmentPass(ConsolidationResult& res) {
    g_.GLO_TREG = 0;
    Table& aje = dict::table("AJE");
    const std::int64_t total = aje.count();
    BatchSize big(aje);
    aje.query(Query()
                  .eq("ANO_ACT", ano_)
                  .eq("MES_ACT", mes_)
                  .eq("PERIODO_ACT", prd_)
                  .eq("ESTADO", std::string(" "))
                  .orderBy("EMPLEADO")
                  .orderBy("CONCEPTO")
                  .orderBy("N_AJUSTE"));
    const Record& row = aje.rec();
    const AjeFields f(row);
    const EmployeeLookup& e = look_.emp;
    using E = EmployeeLookup;
    std::size_t counted = 0;
    while (aje.next()) {
      ++counted;
      setPercent(counted, total);
      const std::string& employee = row.text(f.empleado);
      const std::string& conceptCode = row.text(f.concepto);
      describe("Aje : ", employee, conceptCode);
      if (watcher_) watcher_->adjustmentStep(static_cast<long long>(counted), total);
      if (!look_.findEmployee(employee)) continue;
      if (!textEq(e[E::TIPO_NOM], tipo_) || !textEq(e[E::CLASE_NOM], clase_)) continue;
      if (!blank(e[E::RETIRO])) continue;
      if (look_.inAdjustmentGrouping(conceptCode)) continue;
      if (!look_.findConcept(conceptCode)) continue;
      MekRecord m;
      m.TIPO = tipo_;
      m.CLASE = clase_;
      fillPeriod(m);
      fillFromEmployee(m, e);
      m.EMPLEADO = e[E::EMPLEADO];
      m.CONCEPTO = conceptCode;
      m.HORAS = row.real(f.horas);
      m.VALOR = row.real(f.valor);
      m.F_LIQ = g_.GLO_F_PERIODO.get();
      m.CCOSTO = e[E::CCOSTO];
      m.DPTO = e[E::DEPARTAMENTO];
      m.TIPO_C = look_.conceptKind();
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

  // Step 7: the new version put in place of the file in one rename, unless the run was stopped
  // on the way (a write or a query that failed): then the old file stands as it was.
  bool closeFile(const std::string& path, bool eraseFirst, std::uint64_t stopsBefore) {
    if (fatalStopsShown() != stopsBefore) {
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
  MekFile mek_;
  std::string tipo_, clase_, ano_, mes_, prd_;
};

}  // namespace

ConsolidationResult consolidate(bool eraseFirst, ConsolidationWatcher* watcher) {
  // One read transaction for the whole run: every query and look-up sees the same state of the
  // tables (which lets the look-ups keep their answers), and the database takes its read lock once
  // instead of once per statement.
  db::Connection& c = dict::database()->connection();
  std::optional<db::Transaction> tx;
  if (!c.inTransaction()) {
    tx.emplace(c);
    if (c.backend() == db::Backend::PostgreSQL) c.exec("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ");
  }
  ConsolidationResult r = Run(watcher).run(eraseFirst);
  if (tx) {
    try {
      tx->commit();
    } catch (const db::Error&) {
      // Nothing was written through it; the rollback of the guard is all that is left to do.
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
        if (r.outcome == ConsolidationResult::Outcome::Done)
          RunJournal::fileWritten(g.GLO_MEK.get(), static_cast<std::int64_t>(r.movements + r.adjustments), r.total);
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
