/*
 * Turns a typed record field into the text a window control shows, and turns typed text back into
 * the field's value. Reading picks a conversion by the field's declared type. Writing stores text
 * as it is and sends every other type through one number parser, so refused text returns before
 * the record is touched. The bindings wrap these conversions, or a global's own, around a
 * reference and hold no copy of the value.
 */
#include "suite/dictionary/windows/field_text.h"

#include "suite/dictionary/globals.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/core/text.h"

namespace qx::dict {

namespace {

std::string realText(double d) {
  char buf[64];
  // Ten significant digits hide binary rounding: 0.1 + 0.2 shows as "0.3".
  std::snprintf(buf, sizeof buf, "%.10g", d);
  return buf;
}

bool readNumber(std::string_view t, double& out) {
  std::string s = trimmed(t);
  // Blank text counts as zero, so clearing a numeric entry stores 0 and is not refused.
  if (s.empty()) {
    out = 0;
    return true;
  }
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // The whole trimmed text must be consumed: "12a" stops at the 'a' and is refused.
  return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

std::string fieldText(const Record& rec, int field) {
  switch (rec.def().fields[static_cast<std::size_t>(field)].type) {
    case FieldType::Text: return rec.text(field);
    case FieldType::Real: return realText(rec.real(field));
    case FieldType::Date: return std::to_string(rec.date(field));
    case FieldType::Long: return std::to_string(rec.lng(field));
    case FieldType::Flag: return std::to_string(rec.flag(field));
  }
  return {};
}

bool setFieldText(Record& rec, int field, std::string_view text) {
  FieldType t = rec.def().fields[static_cast<std::size_t>(field)].type;
  if (t == FieldType::Text) {
    rec.setText(field, text);
    return true;
  }
  double d = 0;
  if (!readNumber(text, d)) return false;
  switch (t) {
    case FieldType::Real: rec.setReal(field, d); break;
    // Fractions are cut toward zero: "3.9" stores 3 and "-3.9" stores -3.
    case FieldType::Date: rec.setDate(field, static_cast<std::int32_t>(std::trunc(d))); break;
    case FieldType::Long: rec.setLng(field, static_cast<std::int32_t>(std::trunc(d))); break;
    case FieldType::Flag: rec.setFlag(field, static_cast<int>(std::trunc(d))); break;
    case FieldType::Text: break;
  }
  return true;
}

ui::BindingPtr bindVar(Var& v) {
  return ui::bind([&v] { return v.text(); }, [&v](std::string_view t) { return v.setText(t); });
}

ui::BindingPtr bindField(Record& rec, int field) {
  return ui::bind([&rec, field] { return fieldText(rec, field); },
                  [&rec, field](std::string_view v) { return setFieldText(rec, field, v); });
}

std::string fieldPart(std::string_view name, std::string* prefix) {
  if (!name.empty() && name.front() == '?') name.remove_prefix(1);
  auto colon = name.find(':');
  // Only the first colon splits: "?DEN:GRUPO" gives "DEN" and "GRUPO", while "DEN:GRUPO:Prompt"
  // gives "GRUPO:Prompt".
  if (colon == std::string_view::npos) {
    if (prefix) prefix->clear();
    return std::string(name);
  }
  if (prefix) *prefix = std::string(name.substr(0, colon));
  return std::string(name.substr(colon + 1));
}

}  // namespace qx::dict
