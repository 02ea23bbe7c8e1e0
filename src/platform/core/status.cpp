#include "platform/core/status.h"

#include <locale.h>
#include <string.h>

#include "platform/core/text.h"

namespace qx {
namespace {

locale_t spanishMessages() {
  // Made once and never freed: strerror_l keeps pointing into it.
  static const locale_t loc = [] {
    for (const char* name : {"es_CO.UTF-8", "es_CO.utf8", "es_CO"})
      if (locale_t l = newlocale(LC_MESSAGES_MASK, name, locale_t(0))) return l;
    return newlocale(LC_MESSAGES_MASK, "C", locale_t(0));
  }();
  return loc;
}

}  // namespace

std::string Status::message() const { return text + " " + std::to_string(number); }

Status Status::system(int err) { return {systemText(err), err}; }

Status Status::system(int err, std::string_view path) {
  return {std::string(path) + ": " + systemText(err), err};
}

Status Status::failure(std::string text, int number) { return {std::move(text), number}; }

std::string systemText(int err) {
  // glibc's Spanish catalogue is Spain's; the clerks read "archivo".
  std::string t = strerror_l(err, spanishMessages());
  t = replaceAll(std::move(t), "fichero", "archivo");
  return replaceAll(std::move(t), "Fichero", "Archivo");
}

}  // namespace qx
