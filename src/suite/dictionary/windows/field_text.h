// A record field as a window value text (the text a binding gives, platform/ui/window.h): a text
// as it is, a real in decimal form, a date as its day number, a long or a flag as an integer.
#pragma once
#include <string>
#include <string_view>

#include "platform/ui/window.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/record.h"

namespace qx::dict {

std::string fieldText(const Record& rec, int field);
// False when the text does not read as the field's type (the field is unchanged).
bool setFieldText(Record& rec, int field, std::string_view text);
// A binding to field of rec. REQUIRES: rec outlives the binding.
ui::BindingPtr bindField(Record& rec, int field);
// A binding to a global (GLO:, QSF:) through its value text. REQUIRES: v outlives the binding.
ui::BindingPtr bindVar(Var& v);

// "CCM:CCOSTO" or "CCOSTO" -> "CCOSTO"; the prefix part, if any, in prefix.
std::string fieldPart(std::string_view name, std::string* prefix = nullptr);

}  // namespace qx::dict
