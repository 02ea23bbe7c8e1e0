/*
 * Makes the secrets of API tokens, hashes them and finds the token of a presented secret in table
 * TKN. findToken hashes the secret with tokenHash, looks that hash up and turns the live row into
 * an ApiToken, whose allows then decides on a procedure name.
 */
#include "host/api_tokens.h"

#include <sodium.h>

#include <sstream>
#include <stdexcept>

#include "platform/core/text.h"
#include "suite/dictionary/table.h"

namespace qx::host {

bool ApiToken::allows(std::string_view procedure) const {
  for (const std::string& p : procedures)
    if (sameName(p, procedure)) return true;
  return false;
}

std::string newTokenSecret() {
  if (sodium_init() < 0) throw std::runtime_error("No se pudo iniciar libsodium");
  unsigned char raw[32];
  randombytes_buf(raw, sizeof raw);
  // Two hex digits a byte and the closing zero: 65 characters for 32 bytes.
  char hex[2 * sizeof raw + 1];
  sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
  sodium_memzero(raw, sizeof raw);
  return hex;
}

std::string tokenHash(std::string_view secret) {
  if (sodium_init() < 0) throw std::runtime_error("No se pudo iniciar libsodium");
  unsigned char h[crypto_generichash_BYTES];
  crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char*>(secret.data()), secret.size(), nullptr, 0);
  char hex[2 * sizeof h + 1];
  sodium_bin2hex(hex, sizeof hex, h, sizeof h);
  return hex;
}

std::optional<ApiToken> findToken(std::string_view secret) {
  if (secret.empty()) return std::nullopt;
  const std::string hash = tokenHash(secret);
  dict::Table t(dict::tableDef("TKN"));
  t.query(dict::Query().eq("HASH", hash));
  while (t.next()) {
    const std::string& stored = t.rec().text("HASH");
    if (stored.size() != hash.size() || sodium_memcmp(stored.data(), hash.data(), hash.size()) != 0) continue;
    // A revoked match ends the search instead of going on to further rows.
    if (t.rec().flag("ACTIVO") == 0) return std::nullopt;
    ApiToken tok{t.rec().text("NOMBRE"), t.rec().text("USUARIO"), {}};
    std::istringstream in(t.rec().text("PROCESOS"));
    // Names are separated by whitespace; an empty PROCESOS leaves a token that allows nothing.
    for (std::string p; in >> p;) tok.procedures.push_back(upper(p));
    return tok;
  }
  return std::nullopt;
}

}  // namespace qx::host
