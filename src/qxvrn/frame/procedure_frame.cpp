/*
 * Wraps a window or report in its common steps: taking over the global request, checking access,
 * applying stored restrictions, answering the help and security keys, and logging form changes.
 * ProcedureFrame checks access in enter() and keeps the rights it finds, which opened() and
 * handOn() then use. ReportFrame checks access only in opened(), because its own preliminary step
 * has to run first. Both put their procedure name on the shared error reporter in enter() and
 * withdraw it once, in leave() or else in the destructor.
 */
#include "qxvrn/frame/procedure_frame.h"

#include "platform/core/date.h"
#include "platform/core/text.h"
#include "platform/os/clock.h"
#include "platform/ui/driver.h"
#include "qxvrn/frame/module.h"
#include "suite/dictionary/error_reporter.h"
#include "suite/dictionary/globals.h"

namespace qx::vrn {

using dict::BrowseAction;
using dict::WindowKind;

namespace {

constexpr std::size_t kLogBlock = 1500;

// Reading past the end gives a blank, so a short or empty restriction text simply sets no flag.
char at(const std::string& s, std::size_t i) { return i < s.size() ? s[i] : ' '; }

// Takes the request over and grants nothing yet: steps shared by windows and reports.
std::uint8_t takeRequest(const std::string& procedure, bool& registered) {
  dict::sharedErrorReporter().pushProcedure(procedure);
  registered = true;
  dict::Globals& g = dict::globals();
  // The request is a global shared by all windows. It is copied and then zeroed, so a window
  // opened later does not pick up this one's request, nor an earlier response.
  std::uint8_t request = g.GLOBALREQUEST;
  g.GLOBALREQUEST = 0;
  g.GLOBALRESPONSE = 0;
  return request;
}

bool accessCheck(const std::string& procedure) {
  dict::Globals& g = dict::globals();
  g.QSF_PROCESO = procedure;
  return qsf55::O_VERIFI(g.QSF_USUARIO.get(), g.QSF_APLICACION.get(), procedure) != 0;
}

// The window's texts through the module's translator.
void translate(ui::Window& w) {
  Translator& t = theModule().translator();
  w.setTitle(t.translate(w.title()));
  for (const auto& c : w.controls())
    if (!c->text().empty()) c->setText(t.translate(c->text()));
}

// Brings an image to exactly 1500 characters: one of 40 gets 1460 blanks, one of 1600 loses its
// last 100.
std::string logBlock(const std::string& image) {
  std::string b = image.substr(0, std::min(image.size(), kLogBlock));
  b.resize(kLogBlock, ' ');
  return b;
}

}  // namespace

// "Tvrn:WdwExpMUT" becomes "Tvrn_WdwExpMUT".
std::string helpDocumentName(const std::string& procedure) { return replaceAll(procedure, ":", "_"); }

void showProcedureHelp(const std::string& procedure) {
  std::string doc = helpDocumentName(procedure);
  if (blank(doc)) return;
  qsf55::O_TRAERTF(doc, dict::globals().QSF_APLICACION.get(), kModuleName, procedure);
}

ProcedureFrame::ProcedureFrame(std::string procedure, std::vector<std::string> controls)
    : procedure_(std::move(procedure)), controls_(std::move(controls)) {}

ProcedureFrame::~ProcedureFrame() {
  // A window that ended by an exception still withdraws its name.
  if (registered_) dict::sharedErrorReporter().popProcedure();
}

bool ProcedureFrame::enter(std::uint8_t& request) {
  request = takeRequest(procedure_, registered_);
  // A refusal leaves the name registered; leave() or the destructor withdraws it.
  if (!accessCheck(procedure_)) return false;
  granted_ = true;
  dict::Globals& g = dict::globals();
  // Copied into members because the globals are shared and a check made for another procedure can
  // change them while this window is open.
  adi_ = g.QSF_A_ADI;
  mod_ = g.QSF_A_MOD;
  bor_ = g.QSF_A_BOR;
  verOnly_ = g.QSF_A_VERONLY;
  rightsSum_ = adi_ + mod_ + bor_ + verOnly_;
  return true;
}

// The order matters: texts are translated before restrictions put stored captions on the prompts,
// and the browse popup is settled after the controls have been hidden. Returning false, when the
// table is closed to forms, happens before the window is displayed.
bool ProcedureFrame::opened(dict::WindowSite& site) {
  opened_ = true;
  ui::Window& w = site.window();
  translate(w);
  if (site.kind() == WindowKind::Form) {
    tableCode_ = site.tableCode();
    // The first 18 characters name the log. If they are blank, leave() writes no log for this
    // form.
    logName_ = rtrimmed(qsf55::LEERSFL(tableCode_).substr(0, 18));
    // The state to compare with on leaving, taken before the user can edit. An insert starts from
    // the blank image.
    before_ = site.request() == dict::kInsert ? site.blankImage() : site.recordImage();
  }
  w.alert(ui::keys::AltF12);
  if (site.kind() == WindowKind::Browse) browseRights(site);
  if (site.kind() == WindowKind::Form && !fieldRestrictions(site)) return false;
  controlRestrictions(site);
  if (site.kind() == WindowKind::Browse) browsePopup(site);
  w.alert(ui::keys::AltF11);
  w.display();
  return true;
}

void ProcedureFrame::browseRights(dict::WindowSite& site) {
  // With no right set at all the buttons stay, and handOn() turns what they request into viewing.
  // With only the view-only right the sum is not 0, so all three buttons are hidden.
  if (rightsSum_ == 0) return;
  ui::Window& w = site.window();
  const std::pair<BrowseAction, std::uint8_t> rights[] = {
      {BrowseAction::Insert, adi_}, {BrowseAction::Change, mod_}, {BrowseAction::Delete, bor_}};
  for (auto [action, right] : rights) {
    if (right) continue;
    if (ui::Control* b = w.find(site.actionButton(action))) b->hide();
    // Hiding the button is not enough: the action itself is switched off too, even where no button
    // is found.
    site.setActionEnabled(action, false);
  }
}

void ProcedureFrame::browsePopup(dict::WindowSite& site) {
  ui::Window& w = site.window();
  // The popup menu goes as a whole as soon as one of the three rights is missing or one of the
  // buttons is hidden.
  bool remove = adi_ == 0 || mod_ == 0 || bor_ == 0;
  for (BrowseAction a : {BrowseAction::Insert, BrowseAction::Change, BrowseAction::Delete}) {
    const ui::Control* b = w.find(site.actionButton(a));
    // Also catches buttons hidden by controlRestrictions(), which is why this step has to follow
    // it.
    if (b && b->hidden()) {
      remove = true;
      site.setActionEnabled(a, false);
    }
  }
  if (remove) site.removePopupMenu();
}

bool ProcedureFrame::fieldRestrictions(dict::WindowSite& site) {
  ui::Window& w = site.window();
  fieldList_.clear();
  const auto fields = site.fieldControls();
  // Filled before the early returns, so the list is complete even when the table has no field
  // restrictions; securityKey() passes it on.
  for (const auto& f : fields) fieldList_.push_back({f.entry, tableCode_});
  std::string sfl = qsf55::LEERSFL(tableCode_);
  if (at(sfl, 20) == '1') return false;  // the table is closed to forms
  // Position 18 switches the restrictions per field on; without it no field is looked up.
  if (at(sfl, 18) != '1') return true;
  std::string group = at(sfl, 19) == '0' ? std::string() : dict::globals().QSF_GRUPO.get();
  for (const auto& f : fields) {
    // Positions 0 to 19 hold a caption and 20 to 24 one flag each: disable, not required,
    // required, hide, and disable when changing.
    std::string a = qsf55::LEERSFC(tableCode_, f.entry, group);
    ui::Control* entry = w.find(f.entry);
    ui::Control* prompt = f.prompt.empty() ? nullptr : w.find(f.prompt);
    std::string caption = rtrimmed(a.substr(0, std::min<std::size_t>(a.size(), 20)));
    // Done before the entry is tested, so a prompt gets its caption even if the entry control is
    // not found.
    if (!caption.empty() && prompt) prompt->setText(caption);
    if (!entry) continue;
    // Stands outside the chain below, so it combines with it: flags 24 and 22 together give a
    // field that is disabled on a change and required.
    if (site.request() == dict::kChange && at(a, 24) == '1') entry->disable();
    // The first flag found wins, hiding before all others: with 20 and 22 both set the field is
    // disabled and its required state is left alone.
    if (at(a, 23) == '1') entry->hide();
    else if (at(a, 20) == '1') entry->disable();
    else if (at(a, 21) == '1') entry->require(false);
    else if (at(a, 22) == '1') entry->require(true);
  }
  return true;
}

void ProcedureFrame::controlRestrictions(dict::WindowSite& site) {
  ui::Window& w = site.window();
  dict::Globals& g = dict::globals();
  controlList_.clear();
  const std::string app = g.QSF_APLICACION.get();
  const bool restricted = qsf55::LEERSPR(app, procedure_) == "1";
  for (const std::string& name : controls_) {
    controlList_.push_back(name);
    // Skips the lookup but not the loop, so controlList_ still receives every name for
    // securityKey().
    if (!restricted) continue;
    std::string a = qsf55::LEERSCC(app, procedure_, name, g.QSF_GRUPO.get());
    ui::Control* c = w.find(name);
    if (!c) continue;
    // The two characters work together: "1D" disables the control, "1" followed by anything but D
    // or d hides it, and "2D" disables it only on a change. "2" with a blank does nothing.
    char noEjec = at(a, 0), ver = at(a, 1);
    if (noEjec == '1') {
      if (ver == 'D' || ver == 'd') c->disable();
      else c->hide();
    } else if (noEjec == '2') {
      if (site.request() == dict::kChange && ver != ' ') c->disable();
    }
  }
}

bool ProcedureFrame::key(dict::WindowSite& site, int key) {
  if (key == ui::keys::AltF11) {
    showProcedureHelp(procedure_);
    return true;
  }
  if (key == ui::keys::AltF12) {
    securityKey();
    return true;
  }
  return false;
}

void ProcedureFrame::securityKey() {
  dict::Globals& g = dict::globals();
  std::string text = "Define Seguridad en QXVRN| para el Procedimiento :| ? " + procedure_;
  std::string caption = std::string(kModuleName) + " VERSION " + rtrimmed(g.QSF_CNFOPCION.get());
  ui::Button b = ui::message(text, caption, ui::Icon::Information, ui::Button::Yes | ui::Button::Cancel,
                             ui::Button::Cancel);
  if (b != ui::Button::Yes) return;
  // Set again because another procedure may have put its own name here since this window opened.
  // The check below asks about QSF045, not about this procedure.
  g.QSF_PROCESO = procedure_;
  // The rights taken when the window opened stay as they were.
  if (qsf55::O_VERIFI(g.QSF_USUARIO.get(), g.QSF_APLICACION.get(), "QSF045") == 0) return;
  qsf55::QSF045(controlList_, fieldList_);
}

// A viewing window hands on no request. Otherwise a user without any right gets viewing in place
// of what was asked, for example a change.
std::uint8_t ProcedureFrame::handOn(dict::WindowSite& site, std::uint8_t requested) {
  if (site.request() == dict::kView) return dict::kNoRequest;
  return rightsSum_ == 0 ? static_cast<std::uint8_t>(dict::kView) : requested;
}

void ProcedureFrame::help(dict::WindowSite&) { showProcedureHelp(procedure_); }

void ProcedureFrame::leave(dict::WindowSite* site, std::uint8_t response) {
  // before_ and logName_ are filled in opened(), so nothing can be logged for a window that never
  // got there.
  if (site && opened_ && site->kind() == WindowKind::Form && !logName_.empty()) {
    std::string after = site->recordImage();
    std::uint8_t request = site->request();
    // Only completed work is logged. A change that altered nothing is left out, but a deletion
    // counts even though the record image may be the same as before.
    if (response == dict::kCompleted && (after != before_ || request == dict::kDelete)) {
      const std::string user = dict::globals().QSF_USUARIO.get();
      // Two entries make one event: the earlier image under the fixed code 9, then the later image
      // under the request that was carried out.
      qsf55::MAKELOG(logName_, tableCode_, logBlock(before_), 9, user, os::today(), os::clockNow());
      qsf55::MAKELOG(logName_, tableCode_, logBlock(after), request, user, os::today(), os::clockNow());
    }
  }
  if (registered_) {
    dict::sharedErrorReporter().popProcedure();
    // Cleared so that the destructor does not withdraw a second name, which would belong to
    // another procedure.
    registered_ = false;
  }
}

ReportFrame::ReportFrame(std::string procedure, std::function<bool()> beforeAccess)
    : procedure_(std::move(procedure)), beforeAccess_(std::move(beforeAccess)) {}

ReportFrame::~ReportFrame() {
  if (registered_) dict::sharedErrorReporter().popProcedure();
}

// Grants entry without checking anything; access is decided in opened().
bool ReportFrame::enter(std::uint8_t& request) {
  request = takeRequest(procedure_, registered_);
  return true;
}

bool ReportFrame::opened(dict::WindowSite& site) {
  translate(site.window());
  dict::globals().QSF_PROCESO = procedure_;
  // Runs once QSF_PROCESO names this report and before its access check. A false answer ends the
  // report there; when no function was given the step is passed over.
  if (beforeAccess_ && !beforeAccess_()) return false;
  if (!accessCheck(procedure_)) return false;
  site.window().alert(ui::keys::AltF12);
  site.window().alert(ui::keys::AltF11);
  return true;
}

bool ReportFrame::key(dict::WindowSite&, int key) {
  if (key == ui::keys::AltF11) showProcedureHelp(procedure_);
  // AltF12 counts as handled but triggers nothing here, unlike in ProcedureFrame::key().
  return key == ui::keys::AltF11 || key == ui::keys::AltF12;
}

void ReportFrame::help(dict::WindowSite&) { showProcedureHelp(procedure_); }

void ReportFrame::leave(dict::WindowSite*, std::uint8_t) {
  // The same flag guards the destructor, so the name is withdrawn once even when both run.
  if (registered_) {
    dict::sharedErrorReporter().popProcedure();
    registered_ = false;
  }
}

}  // namespace qx::vrn
