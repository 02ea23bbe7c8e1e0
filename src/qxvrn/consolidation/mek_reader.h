// Reading the consolidated movement of the period (GLO:MEK): what the export links, the
// cost-centre generation and the accounting generation share. The sums are exact (Money).
//
//   MekReader mek;
//   if (!mek.open()) return;                    // the module stopped
//   Money v = mek.sum(employee, concept, 66.67);  // round once, when the value is written
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/money.h"
#include "qxvrn/consolidation/mek.h"

namespace qx::vrn {

class MekReader {
 public:
  // Opens GLO:MEK (trimmed) for reading and writing, others allowed to read, held shared until
  // closed; a missing file is created. A consolidation running on it makes this wait a moment,
  // then count as a file in use.
  // When it cannot be opened the module stops with "ERROR ABRIENDO MEK <text> <number>" and
  // open() answers false (the user went on: the file counts as empty).
  bool open();
  void close() { file_.close(); }
  bool isOpen() const { return file_.isOpen(); }
  std::size_t records() { return file_.records(); }
  // The file itself, for readers in other orders.
  MekFile& file() { return file_; }

  // The sum over the records of employee and conceptCode (key MEK:LLAVE, trailing blanks ignored;
  // the employee code as MEK keeps it, its first 12 characters) of VALOR x percent / 100, exact.
  // With a sign, "+" adds and any other sign (blank included) subtracts. counts, when given,
  // decides per record whether it enters the sum.
  // REQUIRES: isOpen().
  Money sum(std::string_view employee, std::string_view conceptCode, double percent);
  Money sum(std::string_view employee, std::string_view conceptCode, std::string_view sign, double percent,
            const std::function<bool(const MekRecord&)>& counts = {});
  // The last record the last sum() counted (its F_LIQ is a line's date, its CCOSTO a line's cost
  // centre); a cleared record when it counted none.
  MekRecord lastCounted() const;
  std::size_t countedRecords() const { return counted_; }

 private:
  MekFile file_;
  MekRecord rec_;
  std::string last_;  // bytes of the last record counted
  std::size_t counted_ = 0;
};

}  // namespace qx::vrn
