// The browse window kind: the records of one table (its primary table) in a list, through a view
// that may read other tables per row, in one of its sort orders (a key, or the order rows were
// added), with tabs, locators, ranges and a filter; "&Seleccionar" when opened to select, and
// "&Insertar", "&Cambiar", "&Borrar" tied to its update form. The list has a pop-up menu with
// those actions (the ones whose buttons are shown) until the frame removes it.
//
// The list holds a page of rows around the position, never the whole table: the page moves when
// the highlight reaches its first or last row, when a locator is accepted and after the form ran.
// The window alerts Home and End: they go to the first and the last row of the whole list.
//
//   BrowseSpec s;
//   s.title = "Conceptos de Distribucion Contable";
//   s.columns = {{"Concepto", "s4", "DEN:CONCEPTO"}, {"Descripcion", "s30", "CPT:DESCRIPCION"}};
//   s.joins = {{"CPT", "CPTLLAVE", [](const Record& den, Record& cpt) {
//                 cpt.setText("CONCEPTO", den.text("CONCEPTO")); }}};
//   s.orders = {{"Por Concepto", "DENLLAVE", {"DEN:CONCEPTO", "Concepto:", "s4"}},
//               {"Por Grupo", "DENLLAVE1", {"DEN:GRUPO", "Grupo:", "s2"}}};
//   s.form = nen012f;
//   Browse b(tableDef("DEN"), s, frame);
//   b.run();   // GLOBALRESPONSE holds the response after
//
// Rows are read with an access object of the browse's own; the chosen row goes into the thread's
// record buffer of the table (table(def).rec()), the joined rows into their tables' buffers.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/window.h"
#include "suite/dictionary/record.h"
#include "suite/dictionary/schema.h"
#include "suite/dictionary/table.h"
#include "suite/dictionary/windows/framed_window.h"

namespace qx::dict {

struct BrowseColumn {
  std::string header{};
  std::string picture{};
  // "PFX:FIELD" of the primary table or of a joined table (a missing joined row shows blank).
  std::string field{};
  // Instead of field: the cell's value text from the primary row (after the joins were read).
  std::function<std::string(const Record& primary)> value{};
  std::string group{};  // group header above the column
};

// A table read per row by key. Its row goes into the thread's buffer of that table; a missing row
// leaves the buffer cleared.
struct BrowseJoin {
  std::string table{};  // prefix of a table of allTables()
  std::string key{};
  // Puts the key values into the related buffer from the primary row.
  std::function<void(const Record& primary, Record& related)> keyOf{};
  const TableDef* def = nullptr;  // a table outside allTables() (instead of `table`)
};

struct BrowseLocator {
  std::string field{};    // "DEN:CONCEPTO": a field of the order's key; empty: no locator
  std::string prompt{};   // "Concepto:"
  std::string picture{};  // "s4"
  std::string tip{};
};

struct SortOrder {
  std::string tab{};  // tab text; empty when the browse has no sheet
  std::string key{};  // key of the primary table; empty: the order rows were added
  BrowseLocator locator;
  // Fixed values of the key's leading fields (as value texts): only those rows are listed.
  std::vector<std::string> range{};
};

struct BrowseButtons {
  std::string select = "?Select";
  std::string insert = "?Insert";
  std::string change = "?Change";
  std::string del = "?Delete";
  std::string close = "?Close";
  std::string help = "?Help";
};

struct BrowseSpec {
  std::string title{};
  std::string list = "?Browse:1";
  std::string listTip{};
  std::string sheet = "?CurrentTab";
  std::vector<BrowseColumn> columns{};
  std::vector<BrowseJoin> joins{};
  std::vector<SortOrder> orders{};  // empty: one order, the order rows were added
  std::function<bool(const Record&)> filter{};  // rows it refuses are not listed
  std::function<void()> form{};  // the update form procedure; empty: no insert, change, delete
  BrowseButtons buttons;
  int pageSize = 40;  // rows held in the list at a time (at least 3)
};

class Browse final : public FramedWindow {
 public:
  // Builds the window (sheet and tabs, locators, list, buttons, in that order); the procedure may
  // add controls of its own before run(). REQUIRES: def outlives the browse; every order's key,
  // range and locator field belong to def; every join's table exists.
  Browse(const TableDef& def, BrowseSpec layout, FrameHooks& frame = noFrame());
  ~Browse() override;

  // The window's own events the browse does not handle go here first; true when taken.
  void onEvent(std::function<bool(Browse&, const ui::Event&)> handler);
  // Runs once the request is known, before the first page is read (e.g. to set a range).
  void onSetUp(std::function<void(Browse&)> handler);
  // Runs after the window closed, before the frame's closing steps.
  void onClose(std::function<void(Browse&)> handler);

  // run() is the whole life of the window (framed_window.h); the response is also left in
  // GLOBALRESPONSE. call() opens another window through the frame.

  Table& table() { return table(def_); }
  const TableDef& def() const { return def_; }
  BrowseSpec& layout() { return spec_; }
  // The order in use (index into layout().orders).
  int order() const { return order_; }
  void setOrder(int i);
  // Re-reads the page, positioned on rec (a row of the table by ID) or at the start when null.
  void reload(const Record* rec = nullptr);
  // Builds the cells of the rows held again (a computed column may show something else now),
  // keeping the rows and the highlight.
  void redisplay();
  // Positions on the first row at or after the typed value of the order's locator field.
  void locate(std::string_view value);
  // Positions on the first row at or after probe's values of the order's first `leading` key
  // fields (all when < 0); on the last row when there is none after.
  void locateKey(const Record& probe, int leading);
  // A select browse starts on the row in the table's buffer (by ID), or at the buffer's key
  // values in the first order.
  // The rows of the page and the highlighted one (nullptr when none).
  const std::vector<Record>& page() const { return page_; }
  const Record* current() const;
  bool popupMenu() const { return popup_; }
  bool actionEnabled(BrowseAction a) const;

  // WindowSite.
  WindowKind kind() const override { return WindowKind::Browse; }
  std::string actionButton(BrowseAction a) const override;
  void setActionEnabled(BrowseAction a, bool on) override;
  void removePopupMenu() override;

 private:
  static Table& table(const TableDef& d);
  const SortOrder& sortOrder() const;
  bool inRange(const Record& r) const;
  bool passes(const Record& r) const;
  bool positionOn(const Record& r);
  bool nextRow(Record& out);
  bool prevRow(Record& out);
  bool stepRow(Record& out, bool forward);
  void startAtRange();
  void showLast();
  void fillPage(const Record& anchor);
  void showPage(int selected);
  std::vector<std::string> cells(const Record& r);
  void movePageIfAtEdge();
  void runAction(BrowseAction a);
  void setUp() override;
  void handle(const ui::Event& ev) override;
  void closing() override;

  const TableDef& def_;
  BrowseSpec spec_;
  std::unique_ptr<Table> reader_;
  std::vector<std::string> locatorValues_;
  std::vector<Record> page_;
  bool moreBefore_ = false, moreAfter_ = false;
  int order_ = 0;
  bool popup_ = true;
  bool actions_[3] = {true, true, true};
  std::function<bool(Browse&, const ui::Event&)> onEvent_;
  std::function<void(Browse&)> onSetUp_, onClose_;
};

}  // namespace qx::dict
