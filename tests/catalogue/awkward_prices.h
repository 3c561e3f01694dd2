// Prices where decimal and binary part awkwardly, for the tests that every
// price comes back from an export as the very value it was.
#pragma once
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "store/product_rules.h"

namespace pricetest {

inline uint32_t Bits(float value) {
  return std::bit_cast<uint32_t>(value);
}

// Every float within some steps of the prices that once came out with an
// exponent or rounded, the bottom of the binade below .001, the ends of the
// field's range, and a sample of everything between.
inline std::vector<float> AwkwardPrices() {
  const float highest = store::kHighestPrice;
  std::vector<float> prices = {0, std::numeric_limits<float>::denorm_min(),
                               std::numeric_limits<float>::min(), highest};
  auto around = [&](float centre, int steps) {
    uint32_t bits = Bits(centre);
    for (int64_t step = -steps; step <= steps; ++step)
      prices.push_back(std::bit_cast<float>(static_cast<uint32_t>(bits + step)));
  };
  for (float centre : {.0009851f, 1.0000001f, .001f, std::ldexp(1.0f, -10), .01f, .1f, 9.99f,
                       1234.5f, 99999.99f, 262144.0f})
    around(centre, 3000);
  for (uint32_t bits = Bits(highest) - 5000; bits < Bits(highest); ++bits)
    prices.push_back(std::bit_cast<float>(bits));
  std::mt19937 random(18);
  std::uniform_int_distribution<uint32_t> anyBits(0, Bits(highest));
  for (int i = 0; i < 300000; ++i) prices.push_back(std::bit_cast<float>(anyBits(random)));
  return prices;
}

}  // namespace pricetest
