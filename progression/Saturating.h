// Score and coin arithmetic held to the 32-bit range the store keeps: a total past the limit
// stays at the limit, where wrapping would turn a rich wallet or a long career negative.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace saturating {

inline int clampToInt(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}
inline int add(int a, int b) {
  return clampToInt(std::int64_t{a} + b);
}
inline int sub(int a, int b) {
  return clampToInt(std::int64_t{a} - b);
}
inline int mul(int a, int b) {
  return clampToInt(std::int64_t{a} * b);
}

}  // namespace saturating
