// Small table definitions the dictionary tests create in a fresh database.
#pragma once
#include <string>
#include <vector>

#include "platform/core/fatal.h"
#include "suite/dictionary/error_reporter.h"
#include "suite/dictionary/schema.h"

namespace qx::dict::testing {

// CODE+NAME (duplicates allowed), NUM (unique), CODE+DAY (a date in the key).
inline const TableDef& tinyTable() {
  static const TableDef t{"QTT",
                          {{"CODE", FieldType::Text, 4},
                           {"NAME", FieldType::Text, 10},
                           {"AMT", FieldType::Real, 0},
                           {"DAY", FieldType::Date, 0},
                           {"NUM", FieldType::Long, 0},
                           {"ACTIVO", FieldType::Flag, 0}},
                          {{"QTTLLAVE", {"CODE", "NAME"}, false},
                           {"QTTLLAVE2", {"NUM"}, true},
                           {"QTTLLAVE3", {"CODE", "DAY"}, false}}};
  return t;
}

// Records what is reported instead of showing it.
class CapturingReporter : public ErrorReporter {
 public:
  void report(int code, const std::string& message) override {
    codes.push_back(code);
    messages.push_back(message);
  }
  std::vector<int> codes;
  std::vector<std::string> messages;
};

// Installs a stop window that answers "go on" and records the messages, for one scope.
class CapturingStop {
 public:
  CapturingStop() {
    old_ = setFatalStopHandler([this](const std::string& m) {
      messages.push_back(m);
      return StopChoice::GoOn;
    });
  }
  ~CapturingStop() { setFatalStopHandler(std::move(old_)); }
  std::vector<std::string> messages;

 private:
  FatalStopHandler old_;
};

}  // namespace qx::dict::testing
