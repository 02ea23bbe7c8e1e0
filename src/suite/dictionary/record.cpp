/*
 * Keeps one table row in memory as a vector of slots parallel to the definition's fields. The
 * field type decides which part of a slot is used: Text the string, Real the double, and Date,
 * Long and Flag the integer. The typed accessors go through slot(), which checks index and type,
 * while value and setValue check the index and convert to and from database values by the field's
 * type.
 */
#include "suite/dictionary/record.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "platform/core/date.h"
#include "platform/core/text.h"

namespace qx::dict {
namespace {

const char* typeName(FieldType t) {
  switch (t) {
    case FieldType::Text: return "texto";
    case FieldType::Real: return "real";
    case FieldType::Date: return "fecha";
    case FieldType::Long: return "long";
    case FieldType::Flag: return "flag";
  }
  return "?";
}

// Without trailing blanks, at most width characters (a character is never split).
std::string fitText(std::string_view v, int width) {
  v = rtrim(v);
  // A character takes at least one byte, so a text of no more than width bytes fits without
  // counting. Otherwise the cut may end on a blank and is trimmed again: "AB CD" at width 3 gives
  // "AB ", then "AB".
  if (width <= 0 || v.size() <= static_cast<std::size_t>(width)) return std::string(v);
  return rtrimmed(u8pad(v, static_cast<std::size_t>(width)));
}

// Clamps instead of wrapping, since casting an out-of-range double is undefined: 3e9 gives
// 2147483647. NaN, the one value unequal to itself, gives 0.
std::int32_t toInt32(double d) {
  if (!(d == d)) return 0;
  d = std::trunc(d);
  if (d > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (d < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(d);
}

}  // namespace

// slots_ is sized once, here, so the definition's field list must not grow or shrink while the
// record lives.
Record::Record(const TableDef& def) : def_(&def), slots_(def.fields.size()) {}

int Record::index(std::string_view name) const {
  // Scans the fields by name on each call; code that visits many rows can resolve the index once.
  int i = def_->fieldIndex(name);
  if (i < 0) throw std::logic_error("La tabla " + def_->prefix + " no tiene el campo " + std::string(name));
  return i;
}

const Record::Slot& Record::slot(int i, FieldType t) const {
  if (i < 0 || i >= fieldCount())
    throw std::logic_error("Campo " + std::to_string(i) + " fuera de la tabla " + def_->prefix);
  const FieldDef& f = def_->fields[static_cast<std::size_t>(i)];
  if (f.type != t)
    throw std::logic_error("El campo " + def_->prefix + ":" + f.name + " es de tipo " + typeName(f.type) +
                           ", no " + typeName(t));
  return slots_[static_cast<std::size_t>(i)];
}

Record::Slot& Record::slot(int i, FieldType t) {
  return const_cast<Slot&>(static_cast<const Record*>(this)->slot(i, t));
}

const std::string& Record::text(int i) const { return slot(i, FieldType::Text).s; }
void Record::setText(int i, std::string_view v) {
  Slot& s = slot(i, FieldType::Text);
  // Must stay after slot(), which throws for a bad index before fields is read here.
  const int width = def_->fields[static_cast<std::size_t>(i)].width;
  v = rtrim(v);
  // In place, so that a buffer loaded row after row keeps its storage.
  if (width <= 0 || v.size() <= static_cast<std::size_t>(width)) s.s.assign(v.data(), v.size());
  else s.s = fitText(v, width);
}
double Record::real(int i) const { return slot(i, FieldType::Real).d; }
void Record::setReal(int i, double v) { slot(i, FieldType::Real).d = v; }
std::int32_t Record::date(int i) const { return slot(i, FieldType::Date).n; }
void Record::setDate(int i, std::int32_t day) { slot(i, FieldType::Date).n = day < 0 ? 0 : day; }
std::int32_t Record::lng(int i) const { return slot(i, FieldType::Long).n; }
void Record::setLng(int i, std::int32_t v) { slot(i, FieldType::Long).n = v; }
int Record::flag(int i) const { return slot(i, FieldType::Flag).n; }
void Record::setFlag(int i, int v) { slot(i, FieldType::Flag).n = v & 0xFF; }

db::Value Record::value(int i) const {
  if (i < 0 || i >= fieldCount())
    throw std::logic_error("Campo " + std::to_string(i) + " fuera de la tabla " + def_->prefix);
  const Slot& s = slots_[static_cast<std::size_t>(i)];
  switch (def_->fields[static_cast<std::size_t>(i)].type) {
    case FieldType::Text: return s.s;
    case FieldType::Real: return s.d;
    case FieldType::Date: return s.n > 0 ? db::Value(isoDate(s.n)) : db::Value();
    case FieldType::Long:
    case FieldType::Flag: return static_cast<std::int64_t>(s.n);
  }
  return {};
}

void Record::setValue(int i, const db::Value& v) {
  if (i < 0 || i >= fieldCount())
    throw std::logic_error("Campo " + std::to_string(i) + " fuera de la tabla " + def_->prefix);
  const FieldDef& f = def_->fields[static_cast<std::size_t>(i)];
  Slot& s = slots_[static_cast<std::size_t>(i)];
  const auto* str = std::get_if<std::string>(&v);
  const auto* num = std::get_if<std::int64_t>(&v);
  const auto* dbl = std::get_if<double>(&v);
  // Null counts as 0. strtod reads the leading number of a text, so "12abc" gives 12 and "abc"
  // gives 0.
  double asNumber = num ? static_cast<double>(*num) : dbl ? *dbl : str ? std::strtod(str->c_str(), nullptr) : 0;
  switch (f.type) {
    case FieldType::Text:
      if (str) s.s = fitText(*str, f.width);
      else if (num) s.s = fitText(std::to_string(*num), f.width);
      else if (dbl) {
        char buf[40];
        // Fifteen significant digits hide binary rounding: 0.1 is written as 0.1, and 12.0 as 12.
        std::snprintf(buf, sizeof buf, "%.15g", *dbl);
        s.s = fitText(buf, f.width);
      } else s.s.clear();
      break;
    case FieldType::Real: s.d = asNumber; break;
    case FieldType::Date:
      if (str) s.n = parseIsoDate(*str);
      else s.n = std::max(0, toInt32(asNumber));
      break;
    case FieldType::Long: s.n = toInt32(asNumber); break;
    // Clamped first, then cut to the low byte: 300 gives 44, and 3e9, clamped to 2147483647, gives
    // 255.
    case FieldType::Flag: s.n = toInt32(asNumber) & 0xFF; break;
  }
}

void Record::clear() {
  for (Slot& s : slots_) {
    s.s.clear();
    s.d = 0;
    s.n = 0;
  }
  id_ = 0;
}

void Record::assign(const Record& other) {
  // Compares the addresses of the definitions, not their content, so equal copies of a TableDef
  // count as different tables. The throw comes before any change.
  if (other.def_ != def_) throw std::logic_error("Registros de tablas distintas: " + def_->prefix);
  slots_ = other.slots_;
  id_ = other.id_;
}

}  // namespace qx::dict
