// What the import tests share: the configuration-window fixture in a working folder of its own,
// the import procedures granted, files written there, the messages shown and the rows stored.
#pragma once
#include <string>
#include <vector>

#include "platform/core/date.h"
#include "platform/os/clock.h"
#include "qxvrn/config/config_windows.h"
#include "support/work_folder.h"

namespace qx::vrn::testing {

class ImportsTest : public ConfigWindowTest {
 protected:
  void SetUp() override {
    ConfigWindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (const char* p : {"Tvrn:WndImpAus", "Tvrn:WndGrbTur", "Tvrn:WndImpMPC"}) grant(p);
    dict::globals().GLO_IMP_TXT.clear();
    dict::globals().importFile.clear();
    dict::globals().QSF_PROCESO_WEB.clear();
    dict::globals().unattendedRun.clear();
  }
  void TearDown() override {
    dict::globals().QSF_PROCESO_WEB.clear();
    ConfigWindowTest::TearDown();
  }

  // Lines ended by CR LF, in a file of the working folder; its path.
  std::string file(const std::string& name, const std::vector<std::string>& lines) {
    std::string content;
    for (const std::string& l : lines) content += l + "\r\n";
    work_.write(name, content);
    return (work_.path() / name).string();
  }

  // The messages shown by the last run, as "caption|text".
  std::vector<std::string> shown() {
    std::vector<std::string> out;
    for (const auto& m : driver().messages()) out.push_back(m.caption + "|" + m.text);
    return out;
  }

  // Every row of a table in the order added.
  static std::vector<dict::Record> stored(const char* table) {
    dict::Table t(dict::tableDef(table));
    t.setNatural();
    std::vector<dict::Record> out;
    while (t.next()) out.push_back(t.rec());
    return out;
  }

  // "YYYY" + consecutive as 8 digits.
  static std::string numbered(long n) {
    char b[32];
    std::snprintf(b, sizeof b, "%04d%08ld", ymdOf(os::today()).year, n);
    return b;
  }

  test::WorkFolder work_;
};

}  // namespace qx::vrn::testing
