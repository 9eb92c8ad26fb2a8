// The process's random numbers, seeded from the operating system.
#include "platform/system/Random.h"

#include <random>

namespace {

// Built and seeded on the first draw, so callers need not call Randomize first.
std::mt19937_64 &Generator() {
  static std::mt19937_64 generator = [] {
    std::random_device device; // getrandom on Linux
    std::seed_seq seed{device(), device(), device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }();
  return generator;
}

} // namespace

void Randomize() {
  std::random_device device;
  std::seed_seq seed{device(), device(), device(), device(), device(), device()};
  Generator().seed(seed);
}

int32_t Random(int32_t range) {
  if (range <= 0)
    return 0;
  // The distribution includes both of its bounds, so range 6 gives 0 to 5. It spreads the values
  // evenly, which taking a remainder would not do.
  return std::uniform_int_distribution<int32_t>(0, range - 1)(Generator());
}

double Random() { return std::uniform_real_distribution<double>(0.0, 1.0)(Generator()); }
