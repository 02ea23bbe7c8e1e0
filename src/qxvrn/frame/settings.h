// The work-file settings of a payroll: the paths of MEK, ANN and ENN kept in ".\MVORN.INI" (the
// working directory), one section per company, payroll type and class.
#pragma once
#include <string>
#include <string_view>

#include "platform/files/ini.h"

namespace qx::vrn {

// The settings file, as the suite writes its name.
constexpr std::string_view kMvornIni = ".\\MVORN.INI";

// The three work files and their entries ("ANN", "MEK", "ENN").
enum class WorkFile { ANN, MEK, ENN };
std::string_view entryName(WorkFile f);

// "VORN" + company (trailing blanks removed, leading kept, letters upper-cased) + type + class
// (both as they stand): company "1", type "01", class "02" give "VORN10102".
std::string mvornSection(std::string_view company, std::string_view type, std::string_view cls);
// The same for GLO:COMPANIA, GLO:TIPO_NOM and GLO:CLASE_NOM.
std::string mvornSection();

// The path used when the entry is missing: "." + "\" + entry + type + class, type and class
// without trailing blanks (".\MEK0102").
std::string defaultWorkFilePath(WorkFile f, std::string_view type, std::string_view cls);

// The module's object on ".\MVORN.INI" (shared by all threads).
files::IniFile& mvornIni();

// The entry's value in the current payroll's section, or the default path when it is missing.
std::string readWorkFilePath(WorkFile f);
// Reads the entry into its global (GLO:ANN, GLO:MEK or GLO:ENN, cut to 60 characters).
void loadWorkFilePath(WorkFile f);
// Writes the global's value to the entry of the current payroll's section; returns why when the
// file could not be written.
Status saveWorkFilePath(WorkFile f);

}  // namespace qx::vrn
