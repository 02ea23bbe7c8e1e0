// Signing on to the suite: checks a user of USR and sets the framework state of the session
// (QSF:USUARIO, GLO:USUARIO, QSF:GRUPO, GLO:CIAUSR, GLO:COMPANIA from the user's row;
// QSF:APLICACION and GLO:EMPRESA from the installation settings INS "APLICACION" and "EMPRESA").
// Works on the module's database (dict::database()). Passwords are never logged nor kept.
#pragma once
#include <string>

namespace qx::qsf55 {

struct SignInResult {
  bool ok = false;
  std::string message;  // Spanish, for the user, when !ok
};

// Checks name and password (crypto_pwhash_str_verify against USR:CLAVE); an unknown name, an
// inactive user and a wrong password all answer the same "Usuario o clave incorrectos.".
// On success sets the globals above; on failure changes none of them.
SignInResult signIn(const std::string& user, const std::string& password);

// Checks name and password as signIn() does, without setting anything (a host that signs the
// user on in another process). An unknown or inactive name costs the same time as a known one: a
// dummy hash is checked, so names cannot be told apart by timing.
SignInResult checkPassword(const std::string& user, const std::string& password);

// The user name as the USR look-up sees it: cut to the field's width, trailing blanks dropped.
std::string lookupName(const std::string& user);
// lookupName() upper-cased: one key for every spelling that reaches the same user.
std::string accountKey(const std::string& user);

// Signs on by name only, for a local command the operator runs (`qxvrn run --user`): the user
// must exist and be active; the message then says which of the two failed.
SignInResult signInTrusted(const std::string& user);

// A salted memory-hard hash of password for USR:CLAVE (crypto_pwhash_str, interactive limits).
// Throws std::runtime_error when the memory for it cannot be had.
std::string hashPassword(const std::string& password);

}  // namespace qx::qsf55
