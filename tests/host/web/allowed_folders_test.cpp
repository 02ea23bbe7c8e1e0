// The path policy of a session's worker: a path is judged by the file it stands for at the moment
// it is opened, and refused outside the allowed folders with the host's own text.
#include "host/web/allowed_folders.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/work_folder.h"

namespace qx::host::web {
namespace {

namespace fs = std::filesystem;

TEST(AllowedFolders, PathsAreResolvedWhenOpenedAndRefusedOutside) {
  test::WorkFolder work;
  const fs::path root = fs::canonical(work.path());
  fs::create_directories(root / "salidas");
  fs::create_directories(root / "fuera");
  work.write("fuera/base.db", "x");
  fs::create_symlink(root / "fuera", root / "salidas" / "atajo");
  fs::create_symlink(root / "fuera" / "nada", root / "salidas" / "colgante");
  work.write("salidas/MUTRA.TXT", "");
  fs::create_symlink(root / "salidas" / "MUTRA.TXT", root / "salidas" / "enlace");
  auto policy = allowedFolders({root / "salidas"}, {root / "fuera" / "base.db"});
  struct Case {
    std::string path;
    std::string opened;  // empty: refused
  };
  const Case cases[] = {
      {(root / "salidas" / "MUTRA.TXT").string(), (root / "salidas" / "MUTRA.TXT").string()},
      {"salidas/nuevo/../VIVIENDA.TXT", (root / "salidas" / "VIVIENDA.TXT").string()},
      {"salidas/enlace", (root / "salidas" / "MUTRA.TXT").string()},
      {"MEK0101", ""},                          // the working folder is not allowed here
      {"salidas/../fuera/x.txt", ""},           // climbing out
      {"salidas/atajo/x.txt", ""},              // a link that leads outside
      {"salidas/colgante", ""},                 // a link to nothing would create its target
      {(root / "fuera" / "base.db").string(), ""},
      {"/etc/passwd", ""},
      {std::string("salidas/a\0b", 11), ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string path = c.path;
    Status s = policy(path, os::Access::Write);
    if (c.opened.empty()) {
      EXPECT_FALSE(s.ok()) << c.path;
      EXPECT_EQ(s.text, c.path + ": La ruta " + c.path + " está fuera de las carpetas permitidas");
    } else {
      EXPECT_TRUE(s.ok()) << c.path << ": " << s.text;
      EXPECT_EQ(path, c.opened);
    }
  }
  // The database's companions are as closed as the database.
  auto withDb = allowedFolders({root}, {root / "fuera" / "base.db"});
  for (std::string p : {"fuera/base.db", "fuera/base.db-wal", "fuera/base.db-shm"}) EXPECT_FALSE(withDb(p, os::Access::Read).ok()) << p;
  std::string fine = "fuera/base.dbx";
  EXPECT_TRUE(withDb(fine, os::Access::Read).ok());
}

}  // namespace
}  // namespace qx::host::web
