/*
 * Holds the process-wide globals and finds them by name. While Globals is constructed, its
 * registry member points the thread-local enrolling at its vector, each Var constructor adds its
 * own address, and the Globals constructor body ends the enrolment. find walks that vector. Text
 * values are guarded by a mutex per variable, numeric ones are relaxed atomics, and both convert
 * between text and number through parseNumber and numberText.
 */
#include "suite/dictionary/globals.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

#include "platform/core/text.h"

namespace qx::dict {

namespace {

// The registry of the Globals instance under construction on this thread.
thread_local std::vector<Var*>* enrolling = nullptr;

// The first n characters (UTF-8 code points) of s.
std::string_view cutChars(std::string_view s, std::size_t n) {
  // The lead byte gives a character's length; a stray byte counts as one character. With n = 2,
  // "Año" yields 3 bytes: 1 for A and 2 for ñ.
  std::size_t i = 0, chars = 0;
  while (i < s.size() && chars < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    i = std::min(s.size(), i + len);
    ++chars;
  }
  return s.substr(0, i);
}

std::string numberText(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Parses a decimal number with optional sign and blanks around it; blank text is 0.
bool parseNumber(std::string_view s, double& out) {
  std::string t = trimmed(s);
  if (t.empty()) {
    out = 0;
    return true;
  }
  const char* b = t.data();
  // from_chars rejects a leading plus sign, so it is skipped here.
  if (*b == '+') ++b;
  auto r = std::from_chars(b, t.data() + t.size(), out);
  // The whole text must be consumed, so "12x" fails; "inf" and "nan", which from_chars accepts,
  // fail too. out may have been changed even when the result is false.
  return r.ec == std::errc() && r.ptr == t.data() + t.size() && std::isfinite(out);
}

}  // namespace

Var::Var(std::string name, VarType type, std::size_t width)
    : name_(std::move(name)), type_(type), width_(width) {
  // Null outside the construction of Globals, so a Var created on its own stays out of the
  // registry.
  if (enrolling) enrolling->push_back(this);
}

TextVar::TextVar(std::string name, std::size_t width) : Var(std::move(name), VarType::Text, width) {}

std::string TextVar::get() const {
  std::lock_guard lock(mu_);
  return v_;
}

void TextVar::set(std::string_view v) {
  std::string cut(cutChars(v, width()));
  std::lock_guard lock(mu_);
  v_ = std::move(cut);
}

double TextVar::number() const {
  double d = 0;
  return parseNumber(get(), d) ? d : 0;
}

void TextVar::setNumber(double v) { set(numberText(v)); }

template <class T>
std::string NumVar<T>::text() const {
  if constexpr (std::is_floating_point_v<T>) {
    return numberText(get());
  } else {
    return std::to_string(static_cast<long long>(get()));
  }
}

template <class T>
bool NumVar<T>::setText(std::string_view v) {
  double d = 0;
  if (!parseNumber(v, d)) return false;
  setNumber(d);
  return true;
}

template <class T>
void NumVar<T>::setNumber(double v) {
  if constexpr (std::is_floating_point_v<T>) {
    set(static_cast<T>(v));
  } else {
    // Truncate toward zero, then wrap into the type's range the way an integer assignment does.
    double t = std::trunc(v);
    if (!std::isfinite(t)) t = 0;
    // Converting a double beyond long long is undefined, so such magnitudes become 0. Otherwise
    // the low bits are kept: 300 in a byte gives 44, -1 gives 255.
    long long n = t >= 9.2e18 || t <= -9.2e18 ? 0 : static_cast<long long>(t);
    set(static_cast<T>(static_cast<std::make_unsigned_t<T>>(static_cast<unsigned long long>(n))));
  }
}

// The template members are defined in this file, so a NumVar of another type needs its own line
// here to link.
template class NumVar<std::uint8_t>;
template class NumVar<std::int16_t>;
template class NumVar<std::int32_t>;
template class NumVar<double>;

Globals::Registry::Registry() { enrolling = &vars; }

Globals::Globals() { enrolling = nullptr; }

Var* Globals::find(std::string_view name) const {
  if (!name.empty() && name.front() == '?') name.remove_prefix(1);
  name = rtrim(name);
  for (Var* v : registry_.vars)
    if (sameName(v->name(), name)) return v;
  return nullptr;
}

Globals& globals() {
  static Globals g;
  return g;
}

Var* findVar(std::string_view name) { return globals().find(name); }

}  // namespace qx::dict
