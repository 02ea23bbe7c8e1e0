// The record buffer of one table: one typed value per field of its TableDef, plus the hidden
// identity `ID` of the row it was loaded from (0 when it holds no stored row).
//
// Text values are kept without trailing blanks and cut to the field's width (in characters) when
// set; a Date is a day number (0 = no date); Long a 32-bit integer; Flag a byte (0..255).
// Accessors take a field index or a field name ("EMPLEADO" or "EMP:EMPLEADO", any case).
// Using an accessor of the wrong type, an unknown name or an index out of range throws
// std::logic_error: that is a fault of the calling code, never of the data.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/database.h"
#include "suite/dictionary/schema.h"

namespace qx::dict {

class Record {
 public:
  // REQUIRES: def outlives the record.
  explicit Record(const TableDef& def);

  const TableDef& def() const { return *def_; }
  int fieldCount() const { return static_cast<int>(slots_.size()); }
  // Index of a field by name; throws std::logic_error when the table has no such field.
  int index(std::string_view name) const;

  const std::string& text(int i) const;
  void setText(int i, std::string_view v);
  double real(int i) const;
  void setReal(int i, double v);
  std::int32_t date(int i) const;
  void setDate(int i, std::int32_t day);
  std::int32_t lng(int i) const;
  void setLng(int i, std::int32_t v);
  int flag(int i) const;
  void setFlag(int i, int v);  // kept as a byte: v & 0xFF

  const std::string& text(std::string_view name) const { return text(index(name)); }
  void setText(std::string_view name, std::string_view v) { setText(index(name), v); }
  double real(std::string_view name) const { return real(index(name)); }
  void setReal(std::string_view name, double v) { setReal(index(name), v); }
  std::int32_t date(std::string_view name) const { return date(index(name)); }
  void setDate(std::string_view name, std::int32_t d) { setDate(index(name), d); }
  std::int32_t lng(std::string_view name) const { return lng(index(name)); }
  void setLng(std::string_view name, std::int32_t v) { setLng(index(name), v); }
  int flag(std::string_view name) const { return flag(index(name)); }
  void setFlag(std::string_view name, int v) { setFlag(index(name), v); }

  // Field i as the database stores it: Text as its text, Date as ISO text (null for 0),
  // Real as double, Long and Flag as integer.
  db::Value value(int i) const;
  // Sets field i from a database value of any kind (null clears it); texts are cut to width,
  // numbers converted to the field's type, dates read as ISO text or as a day number.
  void setValue(int i, const db::Value& v);

  // Blank texts, zero numbers, no date, ID 0.
  void clear();
  std::int64_t id() const { return id_; }
  void setId(std::int64_t id) { id_ = id; }

  // Copies the values (and ID) of another buffer of the same table.
  // REQUIRES: &other.def() == &def().
  void assign(const Record& other);

 private:
  struct Slot {
    std::string s;
    double d = 0;
    std::int32_t n = 0;
  };
  const Slot& slot(int i, FieldType t) const;
  Slot& slot(int i, FieldType t);

  const TableDef* def_;
  std::vector<Slot> slots_;
  std::int64_t id_ = 0;
};

}  // namespace qx::dict
