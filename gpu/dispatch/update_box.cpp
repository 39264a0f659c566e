/*
 * Turns a float region into a box of whole voxels inside the volume, and launches kernels over
 * voxel counts. Corners pass through Stage_Coord before any integer arithmetic. Counts need
 * Stage_Launch_Count first, since Stage_Sliced narrows to int unchecked.
 */
#include "gpu/dispatch/update_box.h"

#include <algorithm>
#include <cmath>

#include "support/utilcore/messages.h"

Stage_Box Stage_Box_Whole(const std::uint16_t res[3]) {
  Stage_Box b;
  for (int a = 0; a < 3; ++a) b.size[a] = res[a];
  return b;
}

int Stage_Coord(float v) {
  constexpr float kFar = 1073741824.0f;
  // Negated so that NaN, which fails every comparison, also returns here instead of reaching the
  // cast.
  if (!(v > -kFar)) return -(1 << 30);
  if (v >= kFar) return 1 << 30;
  return static_cast<int>(v);
}

Stage_Box Stage_Box_Of(const Region_3D& region, const std::uint16_t res[3], int margin) {
  const float lo[3] = {region.x_min, region.y_min, region.z_min};
  const float hi[3] = {region.x_max, region.y_max, region.z_max};
  Stage_Box b;
  for (int a = 0; a < 3; ++a) {
    // In 64 bits: the coordinates reach ±2^30 and the margin adds to them.
    const long long first = std::max<long long>(0, (long long)Stage_Coord(lo[a]) - margin);
    const long long last = std::min<long long>((long long)res[a] - 1, (long long)Stage_Coord(hi[a]) + margin);
    // One empty axis empties the whole box, dropping what earlier axes set.
    if (last < first) return Stage_Box{};
    b.start[a] = static_cast<int>(first);
    // Both ends count: corners 3.7 and 5.2, margin 1, give voxels 2 to 6, size 5.
    b.size[a] = static_cast<int>(last - first + 1);
  }
  return b;
}

bool Stage_Launch_Count(std::uint64_t count, const char* stage, int* out) {
  if (count > 0x7FFFFFFFull) {
    Error_Fct(hwnd, Level_Warning, "%s: %llu voxels are more than one launch can address", stage,
              static_cast<unsigned long long>(count));
    // `*out` is left unwritten here.
    return false;
  }
  *out = static_cast<int>(count);
  return true;
}

void Stage_Sliced(signed char* exponent, Chunk_Launch_Fct launch, void* context, const char* sync, const char* step,
                  std::uint32_t count, std::source_location where) {
  const Chunked_Step s{exponent, launch, context, sync, step, where.file_name(), int(where.line()), nullptr, nullptr};
  (void)Cuda_Launch_Sliced(s, static_cast<int>(count));
}
