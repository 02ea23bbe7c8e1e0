/*
 * Hashes a file in 64 KiB pieces, so memory use does not grow with its size, and writes the digest
 * as hexadecimal text.
 */
#include "platform/files/digest.h"

#include <openssl/evp.h>

#include <memory>
#include <vector>

#include "platform/os/env.h"

namespace qx::files {

Status sha256OfFile(std::string_view path, std::string& hex) {
  std::unique_ptr<os::File> f;
  os::OpenOptions o;
  if (Status s = os::Env::current().open(path, o, f); !s.ok()) return s;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
  std::vector<char> buf(1 << 16);
  std::uint64_t offset = 0;
  for (;;) {
    std::size_t got = 0;
    if (Status s = f->readAt(offset, buf.data(), buf.size(), got); !s.ok()) return s;
    // A read of zero bytes marks the end; shorter reads just advance offset by what came.
    if (got == 0) break;
    EVP_DigestUpdate(ctx.get(), buf.data(), got);
    offset += got;
  }
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  EVP_DigestFinal_ex(ctx.get(), md, &len);
  static const char* digits = "0123456789abcdef";
  // Cleared after the last read, so a failed open or read leaves the caller's hex unchanged.
  hex.clear();
  for (unsigned i = 0; i < len; ++i) {
    // High half first: 0xA5 gives "a5".
    hex += digits[md[i] >> 4];
    hex += digits[md[i] & 15];
  }
  return {};
}

}  // namespace qx::files
