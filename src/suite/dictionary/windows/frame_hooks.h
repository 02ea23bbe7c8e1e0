// The window kinds' side of the procedure frame. Every kind (browse, update form, plain window)
// runs its window through a FrameHooks object: the module's procedure frame (access check, rights,
// restrictions, hot keys, change log) or, for windows outside the module such as the siblings'
// selection browses, noFrame(), which only takes the request over.
//
// The kinds call the hooks in this order:
//   enter()   before anything is built; false: refused, the kind shows nothing and goes to leave()
//   opened()  right after the window opened; false: the window closes at once, cancelled
//   key()     for every alerted key while the window is open
//   handOn()  before the window opens another window (a form from a browse, a lookup from a form)
//   help()    when the user asks for help ("Ayuda")
//   leave()   after the window closed (also after a refusal); then the kind sets GLOBALRESPONSE
//
// A window hands another window a request and reads its response through callWindow() (or a
// kind's call()), never through GLOBALREQUEST / GLOBALRESPONSE by hand.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/window.h"

namespace qx::dict {

// Requests and responses of the window protocol (GLOBALREQUEST, GLOBALRESPONSE).
enum Request : std::uint8_t { kNoRequest = 0, kInsert = 1, kChange = 2, kDelete = 3, kSelect = 4, kView = 6 };
enum Response : std::uint8_t { kNoResponse = 0, kCompleted = 1, kCancelled = 2 };

enum class WindowKind { Browse, Form, Plain };
enum class BrowseAction { Insert, Change, Delete };

// What a window kind shows the frame about itself.
class WindowSite {
 public:
  virtual ~WindowSite() = default;
  virtual WindowKind kind() const = 0;
  virtual ui::Window& window() = 0;
  // The request the window works under (a form may have changed the one it was opened with).
  virtual std::uint8_t request() const = 0;

  // Browses: the control of an action's button; its action on or off; the list's pop-up menu.
  virtual std::string actionButton(BrowseAction) const { return {}; }
  virtual void setActionEnabled(BrowseAction, bool) {}
  virtual void removePopupMenu() {}

  // Update forms: the table code ("CCM"), the entry and prompt control of every table field on
  // the form in the form's order (those the frame's field list holds), and the image of the
  // record buffer as the change log receives it (blankImage() when there is no record).
  struct FieldControl {
    std::string entry;   // "?DEN:GRUPO"
    std::string prompt;  // the prompt's control name; empty when the field has none
  };
  virtual std::string tableCode() const { return {}; }
  virtual std::vector<FieldControl> fieldControls() const { return {}; }
  virtual std::string recordImage() const { return {}; }
  virtual std::string blankImage() const { return {}; }
};

class FrameHooks {
 public:
  virtual ~FrameHooks() = default;
  // Takes the request from GLOBALREQUEST (and resets GLOBALREQUEST and GLOBALRESPONSE to 0).
  // False when the window may not run.
  virtual bool enter(std::uint8_t& request) = 0;
  // The window has just opened. False when it is to close at once (response cancelled).
  virtual bool opened(WindowSite& site) = 0;
  // An alerted key; true when the frame took it (the kind then ignores the event).
  virtual bool key(WindowSite& site, int key) = 0;
  // The request to hand to a window this one opens with `requested`; kNoRequest: open none and
  // answer cancelled at once.
  virtual std::uint8_t handOn(WindowSite& site, std::uint8_t requested) = 0;
  // The user asked for the window's help.
  virtual void help(WindowSite& site) = 0;
  // The window has closed (site is nullptr when it was refused before it was built) with this
  // response.
  virtual void leave(WindowSite* site, std::uint8_t response) = 0;
};

// The hooks of a window outside the module's frame: takes the request over, lets everything
// through, hands requests on unchanged, and has no help document (a message says so).
FrameHooks& noFrame();

// Runs procedure as a called window: GLOBALREQUEST = request, then the call, then the response it
// left (kCompleted, or kCancelled for anything else). GLOBALRESPONSE holds that response after.
std::uint8_t callWindow(const std::function<void()>& procedure, std::uint8_t request);

// The same through a window's frame: the request adjusted by handOn(); kCancelled without calling
// when the frame opens nothing.
std::uint8_t callFrom(FrameHooks& frame, WindowSite& site, const std::function<void()>& procedure,
                      std::uint8_t request);

}  // namespace qx::dict
