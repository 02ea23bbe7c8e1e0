// What every export link has in common: the link window, the check of the consolidated movement
// (MEK), the export file, the progress, the consolidated sum of an employee's concept, the way
// values are written, and the reading of a concept grouping. A link adds only its own rules:
//
//   LinkWindow w({"Tvrn:WdwExpMUT", "Exportación MUTRA", "Archivo de Enlace MUTRA", "ARH_MUTRA", "",
//                 {"?ENL:ARH_MUTRA", "?Button2", "?Close"}});
//   w.run([](LinkWindow& w) { mutraRun(&w.window(), w.erasePrevious()); });
//
//   void mutraRun(ui::Window* w, bool erase) {
//     ConsolidatedMovement mek;
//     if (!mek.open("Archivo de Consolidacion no ubicado")) return;
//     ExportFile out;
//     if (!out.prepare(enl.text("ARH_MUTRA"), erase)) return;
//     LinkProgress p(w);
//     p.start(dict::table("EMP").count());
//     ...  p.step(); double v = mek.sum(employee, concept, percent); out.write(line); ...
//     out.close();
//     p.end();
//   }
//
// Every step works on the calling thread's record buffers (EMP, CAD, ENL, CPC as the hub left
// them) and the shared globals. Messages go through the thread's window driver.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/text_file.h"
#include "platform/ui/window.h"
#include "qxvrn/consolidation/mek.h"

namespace qx::dict {
class Record;
}

namespace qx::vrn {

// The shared export-file name: the trimmed path of whichever export file a link last prepared
// (up to 255 characters). Shared by every thread, as the suite's module variable is.
std::string exportFileName();

// A. The consolidated movement of the period, GLO:MEK, read by MEK:LLAVE.
class ConsolidatedMovement {
 public:
  // Opens GLO:MEK (trimmed) for reading and writing, others allowed; a missing file is created.
  // When it cannot be opened the module stops with "ERROR ABRIENDO MEK <text> <number>"; when the
  // user goes on, the file counts as empty. An empty file: shows missingMessage (no caption,
  // question mark, OK), closes the file and answers false.
  bool open(const std::string& missingMessage);
  void close();
  bool isOpen() const { return file_.isOpen(); }

  // D. The sum over the records of employee and conceptCode (key MEK:LLAVE, trailing blanks
  // ignored; the employee code as MEK keeps it, its first 12 characters) of VALOR x percent / 100,
  // in floating point, rounded to cents at the end so that records which cancel out give exactly
  // zero. With a sign, "+" adds and any other sign (blank included) subtracts. counts, when
  // given, decides per record whether it enters the sum.
  // REQUIRES: isOpen().
  double sum(std::string_view employee, std::string_view conceptCode, double percent);
  double sum(std::string_view employee, std::string_view conceptCode, std::string_view sign, double percent,
             const std::function<bool(const MekRecord&)>& counts = {});
  // The last record the last sum() counted (its F_LIQ is a line's date, its CCOSTO a line's cost
  // centre); a cleared record when it counted none.
  MekRecord lastCounted() const;
  std::size_t countedRecords() const { return counted_; }

 private:
  MekFile file_;
  MekRecord key_, rec_;
  std::string last_;  // bytes of the last record counted
  std::size_t counted_ = 0;
};

// B. An export file: the link's ENL path, emptied first or appended to.
class ExportFile {
 public:
  // Sets the shared export-file name to enlPath (trimmed) and opens the file for writing, writes
  // denied to others: emptied first when erase, else the lines go after its content. A missing
  // file is created. When it cannot be opened or created (also an empty path or a folder that
  // cannot be written), shows "No se pudo abrir el archivo <path>: <system's error text>" (no
  // caption, question mark, OK) and answers false; nothing is written.
  bool prepare(std::string_view enlPath, bool erase);
  // Writes one record followed by CR LF. False once a write has failed.
  // REQUIRES: prepare() answered true.
  bool write(std::string_view line);
  // Writes what is buffered and closes. When any write failed, shows "No se pudo escribir el
  // archivo <path>: <system's error text>" (no caption, question mark, OK) and answers false.
  bool close();
  std::size_t lines() const { return lines_; }

 private:
  files::TextWriter out_;
  std::string path_;
  std::size_t lines_ = 0;
};

// C. The progress of a run in GLO:TREG, redisplayed on the link's window (none: no window).
class LinkProgress {
 public:
  explicit LinkProgress(ui::Window* w) : w_(w) {}
  // GLO:TREG = 0; total is the count the percentage is taken over.
  void start(std::int64_t total);
  // One more row: GLO:TREG = rows x 100 / total (whole number), the window redisplayed.
  void step();
  // GLO:TREG back to 0, the window redisplayed.
  void end();

 private:
  void show();
  ui::Window* w_;
  std::int64_t total_ = 0, done_ = 0;
};

// E. Value fields.
// The magnitude of v rounded to whole pesos (halves away from zero), leading zeros, width
// characters. A magnitude with more digits than the field has is written as width "#", so that
// the line keeps its length and no receiver takes a cut number for a real one.
std::string pesosField(double v, std::size_t width);
// "N" when v is negative, else a blank.
std::string signField(double v);
// s left-justified, blank-padded and cut on the right to width characters.
std::string textField(std::string_view s, std::size_t width);
// n as two digits with a leading zero (its last two digits when larger; 0 for a negative n).
std::string twoDigits(long n);

// The parts of a date a layout writes.
struct LineDate {
  std::string day, month;  // two digits each
  std::string year2;       // last two digits of the year
  std::string year1;       // last digit of the year
};
// The parts of a day number (0, no date, gives zeros).
LineDate lineDate(std::int32_t day);

// One concept of a grouping as the links use it.
struct GroupingConcept {
  std::string code;  // CAD:CONCEPTO
  std::string sign;  // CAD:SIGNO
  double percent = 0;  // CAD:PORCENTAJE
};

// The concepts of a grouping read by key (CAD:CADLLAVE from the grouping and an empty concept up
// to the first row of another grouping), rows with an empty concept skipped, in concept order.
// Uses the thread's CAD buffer and position.
std::vector<GroupingConcept> groupingByKey(std::string_view grouping);

// The link window: one tab "Parámetros" with the group of the link's file (an entry on the ENL
// path of the loaded ENL record, edited in memory only), the check box "Borrar Exportación
// Anterior " (LOC:BRRFIL, initially off), a progress bar on GLO:TREG, and the buttons "Aceptar"
// (?Button2) and "Cancelar" (?Close).
struct LinkWindowSpec {
  std::string procedure;    // "Tvrn:WdwExpMUT": the frame's procedure name
  std::string title;        // "Exportación MUTRA"
  std::string fileCaption;  // "Archivo de Enlace MUTRA"
  std::string pathField;    // ENL column of the file's path, "ARH_MUTRA"
  std::string pathTip;      // tooltip of the path entry; empty for none
  std::vector<std::string> controls;  // the controls subject to per-control restrictions
  // The link's own fields, added on the tab "?Tab1" right below the file group; none when empty.
  std::function<void(ui::Window&)> ownFields;
};

class LinkWindow {
 public:
  explicit LinkWindow(LinkWindowSpec layout);
  ~LinkWindow();
  LinkWindow(const LinkWindow&) = delete;
  LinkWindow& operator=(const LinkWindow&) = delete;

  ui::Window& window();
  // LOC:BRRFIL as taken from the screen.
  bool erasePrevious() const { return erase_; }

  // Runs the window through the procedure frame. "Cancelar" or a close ends it and writes
  // nothing (response cancelled). "Aceptar" takes the screen values into their variables, calls
  // link, and closes the window whatever the outcome (response completed).
  void run(const std::function<void(LinkWindow&)>& link);

 private:
  struct Impl;
  LinkWindowSpec spec_;
  bool erase_ = false;
  Impl* impl_;
};

}  // namespace qx::vrn
