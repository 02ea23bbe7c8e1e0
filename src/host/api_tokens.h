// API tokens: how another system calls an unattended procedure of the host (the loan import of
// the suite's web server). A token belongs to a user of the suite, whose rights the run has, and
// names the procedures it may start. Its secret is shown once when made; the database keeps only
// its hash, compared in constant time.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx::host {

struct ApiToken {
  std::string name, user;
  std::vector<std::string> procedures;  // exported names, upper case
  // True when the token may start procedure (case-insensitive).
  bool allows(std::string_view procedure) const;
};

// A new secret: 32 random bytes in hex.
std::string newTokenSecret();
// The hash stored for a secret (BLAKE2b, 32 bytes, hex).
std::string tokenHash(std::string_view secret);
// The live token of a secret on the module's database; nothing when unknown or revoked.
std::optional<ApiToken> findToken(std::string_view secret);

}  // namespace qx::host
