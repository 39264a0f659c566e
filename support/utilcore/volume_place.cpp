/*
 * Checks a volume's grid axis by axis and returns the first fault as a string literal, which the
 * caller must not free.
 */
#include "support/utilcore/volume_place.h"

#include <cmath>
#include <limits>

const char* Volume_Place_Fault(const float org[3], const float inc[3], const unsigned res[3]) {
  for (int a = 0; a < 3; ++a) {
    if (!std::isfinite(org[a])) return "an origin that is not a finite number";
    if (!(std::isnormal(inc[a]) && inc[a] > 0)) return "a spacing that is not a finite positive number";
    // A count of 0 is placed like a single voxel; without the guard the unsigned subtraction would
    // wrap to a huge count.
    const double last = double(org[a]) + double(inc[a]) * (res[a] > 0 ? res[a] - 1 : 0);
    if (!(std::fabs(last) <= double(std::numeric_limits<float>::max())))
      return "an origin and spacing that put voxels beyond a float's range";
  }
  return nullptr;
}
