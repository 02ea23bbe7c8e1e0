/*
 * Checks a user against USR and, when the session is to start, fills the dictionary globals from
 * the user's row and the installation settings. signIn() and checkPassword() share verified(),
 * which finds the row and compares the password with the stored hash; only signIn() goes on to
 * start(). signInTrusted() looks at the row alone before start(). That function checks the
 * application code before it assigns the first global, so a refusal leaves them all unchanged.
 */
#include "suite/qsf55/signin.h"

#include <sodium.h>

#include <stdexcept>

#include "platform/core/text.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/table.h"

namespace qx::qsf55 {

namespace {

// The static runs sodium_init() once and keeps its result, so after a failure each later call
// throws too. Only a negative result is an error; 1 means already initialised.
void needSodium() {
  static const int rc = sodium_init();
  if (rc < 0) throw std::runtime_error("No se pudo iniciar la biblioteca de claves (libsodium)");
}

// Returns false without touching value when the key has no row. start() relies on this for
// EMPRESA: the company name stays empty and the sign-on continues.
bool setting(const std::string& key, std::string& value) {
  dict::Table ins(dict::tableDef("INS"));
  ins.rec().setText("CLAVE", key);
  if (!ins.fetch("INSLLAVE")) return false;
  value = ins.rec().text("VALOR");
  return true;
}

// Loads the user's row; false when there is none.
bool findUser(const std::string& user, dict::Record& out) {
  if (blank(user)) return false;
  dict::Table usr(dict::tableDef("USR"));
  usr.rec().setText("USUARIO", user);
  if (!usr.fetch("USRLLAVE")) return false;
  out.assign(usr.rec());
  return true;
}

SignInResult start(const dict::Record& usr) {
  std::string application, company;
  if (!setting("APLICACION", application) || blank(application))
    return {false, "Falta el código de la aplicación en los parámetros de instalación (INS APLICACION)."};
  setting("EMPRESA", company);
  auto& g = dict::globals();
  g.QSF_USUARIO = usr.text("USUARIO");
  g.GLO_USUARIO = usr.text("USUARIO");
  g.QSF_GRUPO = usr.text("GRUPO");
  g.GLO_CIAUSR = usr.text("COMPANIA");
  g.GLO_COMPANIA = usr.text("COMPANIA");
  g.QSF_APLICACION = application;
  g.GLO_EMPRESA = company;
  return {true, {}};
}

// The USR row of user when its password is password.
bool verified(const std::string& user, const std::string& password, dict::Record& usr) {
  needSodium();
  // Checked in place of a missing hash, so that every refusal costs one verification.
  static const std::string dummy = hashPassword("clave de relleno sin usuario");
  bool usable = findUser(user, usr) && usr.flag("ACTIVO") != 0 && !usr.text("CLAVE").empty();
  const std::string hash = usable ? usr.text("CLAVE") : dummy;
  bool match = crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
  // A match with the dummy hash must not count, so usable is tested as well.
  return usable && match;
}

const SignInResult kWrong{false, "Usuario o clave incorrectos."};

}  // namespace

SignInResult signIn(const std::string& user, const std::string& password) {
  dict::Record usr(dict::tableDef("USR"));
  if (!verified(user, password, usr)) return kWrong;
  return start(usr);
}

SignInResult checkPassword(const std::string& user, const std::string& password) {
  dict::Record usr(dict::tableDef("USR"));
  if (!verified(user, password, usr)) return kWrong;
  return {true, {}};
}

std::string lookupName(const std::string& user) {
  dict::Record usr(dict::tableDef("USR"));
  usr.setText("USUARIO", user);
  return rtrimmed(usr.text("USUARIO"));
}

// For example, "ana " and "ANA" both give "ANA".
std::string accountKey(const std::string& user) { return upper(lookupName(user)); }

SignInResult signInTrusted(const std::string& user) {
  dict::Record usr(dict::tableDef("USR"));
  if (!findUser(user, usr)) return {false, "El usuario " + rtrimmed(user) + " no existe."};
  if (usr.flag("ACTIVO") == 0) return {false, "El usuario " + rtrimmed(user) + " está inactivo."};
  return start(usr);
}

std::string hashPassword(const std::string& password) {
  needSodium();
  // The size includes the closing zero, so the array converts to a string as it is. The text
  // carries its own salt and limits, which is why verified() needs nothing but the hash and the
  // password.
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw std::runtime_error("No hay memoria suficiente para calcular la clave");
  return hash;
}

}  // namespace qx::qsf55
