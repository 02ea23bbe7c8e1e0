// The consolidation of a payroll period into MEK: one record per liquidated movement row (MLQ)
// and per pending adjustment (AJE) of the selected payroll, leaving out the concepts of the
// adjustment grouping. Tvrn:WinConsol ("Consolidacion de Novedades") is its window; consolidate()
// is the run itself, callable without a window.
#pragma once
#include <cstddef>
#include <string>

#include "platform/core/money.h"
#include "platform/core/status.h"

namespace qx::vrn {

// What the run tells whoever watches it: `counted` rows of the pass read so far out of `total`,
// the rows of the whole table. GLO:DESC and GLO:TREG (counted * 100 / total) are already set.
class ConsolidationWatcher {
 public:
  virtual ~ConsolidationWatcher() = default;
  // Before a movement row is looked at: shows the progress, processes the pending events once,
  // and answers true when the user asked to stop (the movement pass then ends; the rest still
  // runs).
  virtual bool movementStep(long long counted, long long total) { return false; }
  // Before an adjustment row is looked at: shows the progress.
  virtual void adjustmentStep(long long counted, long long total) {}
};

struct ConsolidationResult {
  enum class Outcome {
    Done,        // both passes ran (the movement pass may have been cancelled)
    NoMovement,  // MLQ holds no rows at all: nothing was touched
    Failed,      // MEK could not be opened or written: the fatal stop was shown
  };
  Outcome outcome = Outcome::Done;
  bool cancelled = false;       // the movement pass was stopped by the user
  std::size_t movements = 0;    // MEK records added from MLQ
  std::size_t adjustments = 0;  // MEK records added from AJE
  Money total;                  // of the VALOR of the records added
  std::int64_t before = -1;     // records the file held when appended to; -1 when emptied first
  // Set when the file name could not be kept in the settings file (the records are written).
  Status settings;
};

// Runs the consolidation for GLO:TIPO_NOM, GLO:CLASE_NOM, GLO:ANO, GLO:MES, GLO:PRD into the file
// GLO:MEK, with GLO:F_PERIODO as the date of the adjustments and the grouping ENL:AGRUP_AJUSTE of
// the ENL buffer (loaded by the caller). With eraseFirst the file is emptied before; otherwise
// the records are appended. After the passes the file is closed and GLO:MEK (trimmed) is written
// to ".\MVORN.INI"; GLO:DESC is emptied and GLO:TREG set to 0.
// A query the database rejects goes to the fatal stop (table.h); a MEK that cannot be opened stops
// with "ERROR ABRIENDO MEK ...", one that cannot be written with "ERROR GRABANDO MEK ...".
// REQUIRES: the module's database is set.
ConsolidationResult consolidate(bool eraseFirst, ConsolidationWatcher* watcher = nullptr);

// Tvrn:WinConsol, exported as TVRN:WINCONSOL: the window over consolidate().
void Tvrn_WinConsol();

}  // namespace qx::vrn
