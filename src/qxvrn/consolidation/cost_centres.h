// The cost-centre generation: the consolidated movement of the selected payroll (MEK) copied into
// the cost-centre accumulation (ANN), tagged with the period, the cost centre, the group and the
// account of each row's distribution concept; and the cost-centre menu that names both files and
// offers the generation and the three reports.
//
// Both windows read what the special-links window set: GLO:TIPO_NOM, GLO:CLASE_NOM, GLO:ANO,
// GLO:MES, GLO:PRD, GLO:MEK and the ENL row in its record buffer.
#pragma once
#include <string>

#include "platform/core/status.h"

namespace qx::vrn {

// What the generation shows between records; each call answers false to stop the run.
class GenerationWatcher {
 public:
  virtual ~GenerationWatcher() = default;
  // GLO:TREG and GLO:DESC were set for the record just read.
  virtual bool step() = 0;
};

struct GenerationResult {
  enum class Outcome { Done, NoMovement, Cancelled };
  Outcome outcome = Outcome::Done;
  long long cleared = 0, added = 0;
  Status settings;  // writing GLO:ANN to the settings file
};

// The generation of the selected period (the steps after "Aceptar"): MEK and ANN opened without
// creating them (a missing MEK counts as empty, a missing ANN stops the module), the period's ANN
// records deleted, then one ANN record per MEK record of the payroll. GLO:ANN is written to the
// settings file at the end.
GenerationResult generateCostCentres(GenerationWatcher* watcher);

// The records ANN holds: the file created when missing (a failure stops the module with
// "ERROR ABRIENDO ANN ..."); 0 when the file could not be opened.
long long annRecords();

// "Generacion CCosto": the generation's window ("Aceptar" runs it, "Cancelar" stops it).
void Tvrn_WdwGenANN();
// "Procesos de Centros de Costo": the file names, the generation and the three reports; the
// report buttons only while ANN holds records.
void Tvrn_MnuGenANN();

}  // namespace qx::vrn
