// The procedure frame every window procedure of the module passes through: it registers the
// procedure on the shared error reporter, takes the request, runs the access check (QSF55's
// O_VERIFI), keeps the rights sum, applies the rights to browses, the administrator's restrictions
// per field (LEERSFL/LEERSFC) and per control (LEERSPR/LEERSCC), answers Alt+F11 (help document)
// and Alt+F12 (security definition), and on closing an update form writes the change log.
//
// One frame per open window: the procedure builds it with its procedure name and its control list
// and hands it to its window kind (suite/dictionary/windows):
//
//   ProcedureFrame frame("nen012", {"?Select:2", "?Insert:3", "?Change:3", "?Delete:3",
//                                   "?DEN:CONCEPTO", "?DEN:GRUPO", "?Close", "?Help"});
//   Browse b(tableDef("DEN"), layout, frame);
//   b.run();
//
// Refused access: no window, no message of the module's own, response cancelled. Rights sum 0:
// every window this one opens runs in view mode. A view-mode window opens no other window (the
// call answers cancelled).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "suite/dictionary/windows/frame_hooks.h"
#include "suite/qsf55/qsf55.h"

namespace qx::vrn {

// The module's name in the help call and the security caption.
inline constexpr const char* kModuleName = "QXVRN";

class ProcedureFrame final : public dict::FrameHooks {
 public:
  // controls: the procedure's control list, in its order, each with its leading "?".
  ProcedureFrame(std::string procedure, std::vector<std::string> controls);
  ~ProcedureFrame() override;

  const std::string& procedure() const { return procedure_; }
  // QSF:A_ADI + QSF:A_MOD + QSF:A_BOR + QSF:A_VERONLY as the access check left them.
  int rightsSum() const { return rightsSum_; }
  bool granted() const { return granted_; }
  // QSFQUEUECTL and QSFQUEUECMP as filled when the window opened.
  const std::vector<std::string>& controlList() const { return controlList_; }
  const std::vector<qsf55::FieldEntry>& fieldList() const { return fieldList_; }
  // Characters 1-18 of LEERSFL for the form's table (blank: not logged).
  const std::string& logName() const { return logName_; }
  const std::string& beforeImage() const { return before_; }

  bool enter(std::uint8_t& request) override;
  bool opened(dict::WindowSite& site) override;
  bool key(dict::WindowSite& site, int key) override;
  std::uint8_t handOn(dict::WindowSite& site, std::uint8_t requested) override;
  void help(dict::WindowSite& site) override;
  void leave(dict::WindowSite* site, std::uint8_t response) override;

 private:
  void browseRights(dict::WindowSite& site);
  void browsePopup(dict::WindowSite& site);
  bool fieldRestrictions(dict::WindowSite& site);
  void controlRestrictions(dict::WindowSite& site);
  void securityKey();

  std::string procedure_;
  std::vector<std::string> controls_;
  std::vector<std::string> controlList_;
  std::vector<qsf55::FieldEntry> fieldList_;
  bool registered_ = false, granted_ = false, opened_ = false;
  int rightsSum_ = 0;
  std::uint8_t adi_ = 0, mod_ = 0, bor_ = 0, verOnly_ = 0;
  std::string logName_, tableCode_, before_;
};

// The document name of a procedure's help: every ":" written as "_" (Tvrn:FrmCCM -> Tvrn_FrmCCM).
std::string helpDocumentName(const std::string& procedure);
// Alt+F11: O_TRAERTF with the document name, QSF:APLICACION, "QXVRN" and the procedure name;
// nothing when the document name is blank.
void showProcedureHelp(const std::string& procedure);

// The frame of a report, for its progress window (a dict::PlainWindow): the access check and
// Alt+F11 only.
//
//   ReportFrame frame("Tvrn:Nen630r", [] { return chooseDevice(); });
//   dict::PlainWindow w("Generando Reporte...", frame);
//   if (w.open()) ...;   // registered, request taken, window open, device chosen, access checked
//   w.finish();
//
// enter() registers the procedure and takes the request. opened() sets QSF:PROCESO, runs the
// report's own steps before its access check (beforeAccess, e.g. the device choice; false ends
// the report), then the access check, and alerts Alt+F11 and Alt+F12. Alt+F11 shows the help
// document; Alt+F12 is taken and does nothing. leave() withdraws the procedure.
class ReportFrame final : public dict::FrameHooks {
 public:
  explicit ReportFrame(std::string procedure, std::function<bool()> beforeAccess = {});
  ~ReportFrame() override;

  const std::string& procedure() const { return procedure_; }

  bool enter(std::uint8_t& request) override;
  bool opened(dict::WindowSite& site) override;
  bool key(dict::WindowSite& site, int key) override;
  std::uint8_t handOn(dict::WindowSite& site, std::uint8_t requested) override { return requested; }
  void help(dict::WindowSite& site) override;
  void leave(dict::WindowSite* site, std::uint8_t response) override;

 private:
  std::string procedure_;
  std::function<bool()> beforeAccess_;
  bool registered_ = false;
};

}  // namespace qx::vrn
