/*
 * Ties each work file to an entry of the settings file and to a global, and moves its path between
 * them. The section is built from the company, payroll type and class globals at the moment of the
 * call, so these must be set before a load or a save. Loading overwrites the path global; saving
 * writes out whatever it holds.
 */
#include "qxvrn/frame/settings.h"

#include "platform/core/text.h"
#include "suite/dictionary/globals.h"

namespace qx::vrn {

namespace {

dict::TextVar& globalOf(WorkFile f) {
  auto& g = dict::globals();
  switch (f) {
    case WorkFile::ANN: return g.GLO_ANN;
    case WorkFile::MEK: return g.GLO_MEK;
    case WorkFile::ENN: return g.GLO_ENN;
  }
  // Reached only by a value outside the enumeration, which counts as MEK here and in entryName().
  return g.GLO_MEK;
}

}  // namespace

std::string_view entryName(WorkFile f) {
  switch (f) {
    case WorkFile::ANN: return "ANN";
    case WorkFile::MEK: return "MEK";
    case WorkFile::ENN: return "ENN";
  }
  return "MEK";
}

std::string mvornSection(std::string_view company, std::string_view type, std::string_view cls) {
  return "VORN" + upper(rtrim(company)) + std::string(type) + std::string(cls);
}

std::string mvornSection() {
  auto& g = dict::globals();
  return mvornSection(g.GLO_COMPANIA.get(), g.GLO_TIPO_NOM.get(), g.GLO_CLASE_NOM.get());
}

std::string defaultWorkFilePath(WorkFile f, std::string_view type, std::string_view cls) {
  return ".\\" + std::string(entryName(f)) + rtrimmed(type) + rtrimmed(cls);
}

files::IniFile& mvornIni() {
  // Built on the first call; later calls get the same object.
  static files::IniFile ini{std::string(kMvornIni)};
  return ini;
}

std::string readWorkFilePath(WorkFile f) {
  auto& g = dict::globals();
  return mvornIni().get(mvornSection(), entryName(f),
                        defaultWorkFilePath(f, g.GLO_TIPO_NOM.get(), g.GLO_CLASE_NOM.get()));
}

void loadWorkFilePath(WorkFile f) { globalOf(f) = readWorkFilePath(f); }

Status saveWorkFilePath(WorkFile f) { return mvornIni().put(mvornSection(), entryName(f), globalOf(f).get()); }

}  // namespace qx::vrn
