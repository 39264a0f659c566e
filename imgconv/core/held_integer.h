// A floating-point value as an integer, held to the integer's range first:
// the read path, the readers and the DICOM export all convert floats that
// came from files, and a damaged file can hold any float. Converting one
// beyond the integer's range (or not a number) has no defined result.
// [any thread]
#pragma once

#include <cmath>
#include <concepts>
#include <limits>

// The integer part of `value` (toward zero, as a cast gives it) as a T,
// held to T's range when it lies beyond it; not a number gives
// `not_a_number`. Values inside the range come out exactly as the cast.
template <std::integral T>
[[nodiscard]] T Held_Integer(double value, T not_a_number) {
  if (std::isnan(value)) return not_a_number;
  // Both bounds are powers of two (or 0), so exact as doubles: the least
  // value, and the first one past the greatest.
  constexpr double least = static_cast<double>(std::numeric_limits<T>::min());
  constexpr double past = static_cast<double>(std::numeric_limits<T>::max() / 2 + 1) * 2.0;
  if (value <= least) return std::numeric_limits<T>::min();
  if (value >= past) return std::numeric_limits<T>::max();
  return static_cast<T>(value);
}
