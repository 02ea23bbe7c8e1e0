// The file area of the browser: links count by where they lead, one answer for a folder that is
// missing or not allowed, and uploads that never replace another user's file nor pass the quota.
#include "host/web/file_area.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/work_folder.h"

namespace qx::host::web {
namespace {

namespace fs = std::filesystem;

// Four links cover the cases: two lead into secreto, one leads nowhere and one points to a.txt in
// the same folder. Only the last may be listed, under its own name b.txt.
TEST(FileArea, ListsWhatLiesInsideAndAnswersOneWayForTheRest) {
  test::WorkFolder work;
  // The temporary folder may itself be reached through a link; resolving it first keeps the paths
  // built below comparable with resolved ones.
  const fs::path root = fs::canonical(work.path());
  fs::create_directories(root / "compartido" / "sub");
  fs::create_directories(root / "secreto");
  work.write("compartido/a.txt", "a");
  work.write("secreto/s.txt", "s");
  fs::create_symlink(root / "secreto" / "s.txt", root / "compartido" / "fuera.txt");
  fs::create_symlink(root / "secreto", root / "compartido" / "carpeta-fuera");
  fs::create_symlink(root / "compartido" / "nada", root / "compartido" / "colgante");
  fs::create_symlink(root / "compartido" / "a.txt", root / "compartido" / "b.txt");
  FileArea area({root / "compartido"}, root / "importar");
  nlohmann::json l = area.list((root / "compartido").string());
  EXPECT_EQ(l["dirs"], nlohmann::json::array({"sub"}));
  std::vector<std::string> names;
  for (const auto& f : l["files"]) names.push_back(f["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt"}));
  // Forbidden, missing, linked outside and dangling all get the same sentence, with the path as it
  // was asked for, so the answer does not tell whether a folder exists.
  for (std::string f : {(root / "secreto").string(), (root / "no-existe").string(),
                        (root / "compartido" / "carpeta-fuera").string(), (root / "compartido" / "colgante").string()}) {
    try {
      area.list(f);
      ADD_FAILURE() << f;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), "La carpeta " + f + " no está disponible.");
    }
  }
  // The length 9 keeps the zero byte and the text behind it; without it the string would end at
  // "/tmp".
  EXPECT_THROW(area.list(std::string("/tmp\0/etc", 9)), std::invalid_argument);
}

TEST(FileArea, UploadsKeepTheirOwnerAndAQuota) {
  test::WorkFolder work;
  const fs::path root = fs::canonical(work.path());
  fs::create_directories(root / "importar");
  work.write("importar/del-operador.txt", "x");
  FileArea area({}, root / "importar");
  struct Step {
    std::string owner, name, content;
    std::string refused;  // start of the refusal; empty: written
  };
  // The steps build on each other under a quota of 10 bytes for each owner. ANA's second upload
  // replaces 4 bytes with 5 instead of adding up to 9, so 6 more are refused and 5 more reach
  // exactly 10, which is allowed. LUIS can still store 10 because ANA's files do not count against
  // him.
  const Step steps[] = {
      {"ANA", "prestamos.txt", "1234", ""},
      {"ANA", "prestamos.txt", "12345", ""},  // her own: replaced
      {"LUIS", "prestamos.txt", "x", "Ya hay un archivo prestamos.txt"},
      {"LUIS", "del-operador.txt", "x", "Ya hay un archivo del-operador.txt"},
      {"ANA", "otro.txt", "123456", "Sus archivos subidos pasarían de"},  // 5 + 6 > 10
      {"ANA", "otro.txt", "12345", ""},
      {"LUIS", "suyo.txt", "0123456789", ""},
      {"ANA", "../fuera.txt", "x", "El nombre de archivo"},
  };
  for (const Step& s : steps) {
    try {
      std::string path = area.upload(s.owner, s.name, s.content, 10);
      EXPECT_TRUE(s.refused.empty()) << s.owner << " " << s.name;
      EXPECT_EQ(work.read("importar/" + s.name), s.content);
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()).rfind(s.refused, 0), 0u) << s.owner << " " << s.name << ": " << e.what();
      // An empty prefix matches any message, so the check above would pass for an unexpected
      // refusal; this one catches it.
      EXPECT_FALSE(s.refused.empty());
    }
  }
  EXPECT_EQ(work.read("importar/prestamos.txt"), "12345");
  // A file that was already in the folder, with no upload behind it, is kept from every uploader
  // in the steps above.
  EXPECT_EQ(work.read("importar/del-operador.txt"), "x");
  // The owners survive the server: a new file area knows them.
  FileArea again({}, root / "importar");
  EXPECT_THROW(again.upload("LUIS", "otro.txt", "y", 10), std::invalid_argument);
}

}  // namespace
}  // namespace qx::host::web
