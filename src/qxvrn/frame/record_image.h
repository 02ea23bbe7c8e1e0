// The record image a configuration table hands to the change log: the record's fields at their
// fixed byte positions, as the suite's other readers of the log decode them. Texts are written
// cut to their width with a terminator after their characters, reals as 8-byte IEEE doubles,
// dates and longs as 4-byte integers, bytes as one byte, all little-endian; unused positions
// hold blanks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "suite/dictionary/record.h"

namespace qx {

struct ImageField {
  enum class Kind { Text, Real, Date, Long, Byte };
  std::string field;  // column of the record, e.g. "ARH_CONT"
  Kind kind;
  int position;       // from 0
  int width = 0;      // characters, for Text (the terminator follows them)
};

class RecordImage {
 public:
  // REQUIRES: every field lies inside size bytes.
  RecordImage(int size, std::vector<ImageField> fields);
  int size() const { return size_; }
  // The image of rec; blanks for a record that is absent (insert).
  std::string of(const dict::Record& rec) const;
  std::string blankImage() const { return std::string(size_, ' '); }

 private:
  int size_;
  std::vector<ImageField> fields_;
};

}  // namespace qx
