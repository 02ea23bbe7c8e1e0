// The demo's random choices, made the same on every platform for a seed.
#pragma once
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace qx::host::demo {

// Portable mappings of the generator's output: the standard distributions differ between
// library implementations, and the demo must be the same everywhere for a seed.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : g_(seed) {}
  int range(int lo, int hi) { return lo + static_cast<int>(g_() % static_cast<std::uint64_t>(hi - lo + 1)); }
  double unit() { return static_cast<double>(g_() >> 11) * 0x1.0p-53; }
  bool chance(double p) { return unit() < p; }
  double money(double lo, double hi) { return std::round((lo + unit() * (hi - lo)) * 100.0) / 100.0; }
  template <class T>
  const T& pick(const std::vector<T>& v) { return v[static_cast<std::size_t>(range(0, static_cast<int>(v.size()) - 1))]; }
  std::string digits(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + range(i == 0 ? 1 : 0, 9));
    return s;
  }

 private:
  std::mt19937_64 g_;
};


}  // namespace qx::host::demo
