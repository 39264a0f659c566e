// Plain serial references of the work-volume stages for the tests: the
// filter's two paths and the clip's sampling, voxel by voxel in the order of
// additions the kernels use, so results compare bit-exact.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "gpu/dispatch/update_dispatch.h"
#include "gpu/dispatch/update_filter.h"

namespace worktest {

struct Volume {
  int x, y, z;
  std::vector<float> grey;
  std::vector<std::uint8_t> tags;
  std::size_t At(int i, int j, int k) const { return (std::size_t(k) * y + j) * x + i; }
  bool In(int i, int j, int k) const { return i >= 0 && j >= 0 && k >= 0 && i < x && j < y && k < z; }
  bool Usable(int i, int j, int k) const { return In(i, j, k) && !(tags[At(i, j, k)] & CUDA_TAG_OUTSIDE); }
};

// The slow path, voxel by voxel, in the kernel's order of additions.
inline float Serial_Ball(const Volume& v, float r, int px, int py, int pz) {
  if (!v.Usable(px, py, pz)) return 0.0f;
  if (int(r) == 0) return v.grey[v.At(px, py, pz)];
  const int reach = int(r) + 1;
  float sum = 0.0f;
  int count = 0;
  for (int dz = -reach; dz <= reach; ++dz)
    for (int dy = -reach; dy <= reach; ++dy)
      for (int dx = -reach; dx <= reach; ++dx)
        if (float(dx * dx + dy * dy + dz * dz) <= r * r && v.Usable(px + dx, py + dy, pz + dz)) {
          sum += v.grey[v.At(px + dx, py + dy, pz + dz)];
          ++count;
        }
  return sum / float(count);
}

// The run path by its definition: runs summed outwards from the voxel, the
// quarters A to D in rows of dz, then the mean (the voxel's own grey level
// when nothing was usable).
inline float Serial_Runs(const Volume& v, float r, int px, int py, int pz) {
  std::int32_t shape[kFilterReach][kFilterReach];
  Filter_Shape(r, shape);
  const int n = Filter_Reach(r);
  auto run = [&](int w, int y, int z, float* sum, int* count) {
    *sum = 0.0f, *count = 0;
    if (v.Usable(px, y, z)) *sum = v.grey[v.At(px, y, z)], *count = 1;
    for (int d = 1; d <= w; ++d)
      for (int x : {px - d, px + d})
        if (v.Usable(x, y, z)) *sum += v.grey[v.At(x, y, z)], ++*count;
  };
  float total = 0.0f;
  int count = 0;
  const int sign[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  for (const auto& s : sign)
    for (int sz = s[0] > 0 ? 0 : 1; sz <= n; ++sz)
      for (int sy = s[1] > 0 ? 0 : 1; sy <= n; ++sy) {
        const int y = py + s[1] * sy, z = pz + s[0] * sz;
        if (!v.In(px, y, z) || shape[sz][sy] < 0) continue;
        float rs;
        int rc;
        run(shape[sz][sy], y, z, &rs, &rc);
        if (rc > 0) total += rs, count += rc;
      }
  return count > 0 ? total / float(count) : v.grey[v.At(px, py, pz)];
}

inline Volume Make(int x, int y, int z) {
  Volume v{x, y, z, {}, {}};
  const std::size_t n = std::size_t(x) * y * z;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t h = std::uint32_t(i) * 2654435761u;
    v.grey.push_back(float((h >> 9) % 2000) * 0.25f - 100.0f);
    // Outside marks on about one voxel in eleven, other bits ignored.
    v.tags.push_back(std::uint8_t(((h >> 5) % 11 == 0 ? CUDA_TAG_OUTSIDE : 0) | ((h >> 3) & 0x0F)));
  }
  return v;
}

// The work volume by the rule, voxel by voxel, for the checks.
struct Reference {
  std::vector<float> grey;
  std::vector<std::uint8_t> tags;
};

inline bool Inside(std::uint8_t b) {
  if (b & CUDA_TAG_OPTIMIZE) return false;
  if (b & (CUDA_TAG_HOLE | CUDA_TAG_PROJECT)) return true;
  return (b & (CUDA_TAG_THRESHOLD | CUDA_TAG_FILL)) && !(b & CUDA_TAG_DELETE);
}

inline Reference Serial_Clip(const std::uint16_t car[3], const std::vector<float>& flt,
                             const std::vector<std::uint8_t>& tags, const std::uint16_t lo[3], const std::uint16_t hi[3],
                             int s) {
  int r[3];
  for (int a = 0; a < 3; ++a) r[a] = (hi[a] - lo[a]) / s + 3;
  Reference out;
  out.grey.assign(std::size_t(r[0]) * r[1] * r[2], 0.0f);
  out.tags.assign(out.grey.size(), 0);
  for (int z = 0; z < r[2]; ++z)
    for (int y = 0; y < r[1]; ++y)
      for (int x = 0; x < r[0]; ++x) {
        const std::size_t i = (std::size_t(z) * r[1] + y) * r[0] + x;
        if (x == 0 || y == 0 || z == 0 || x == r[0] - 1 || y == r[1] - 1 || z == r[2] - 1) {
          out.tags[i] = CUDA_TAG_OUTSIDE;
          continue;
        }
        float g = -2000000000.0f;
        std::uint8_t any = 0, all = CUDA_TAG_DELETE | CUDA_TAG_OPTIMIZE, in = 0;
        for (int c = 0; c < s; ++c)
          for (int b = 0; b < s; ++b)
            for (int a = 0; a < s; ++a) {
              const int cx = (x - 1) * s + lo[0] + a, cy = (y - 1) * s + lo[1] + b, cz = (z - 1) * s + lo[2] + c;
              if (cx >= car[0] || cy >= car[1] || cz >= car[2]) continue;
              const std::size_t ci = (std::size_t(cz) * car[1] + cy) * car[0] + cx;
              any |= tags[ci] & (CUDA_TAG_OUTSIDE | CUDA_TAG_PREVIEW);
              all &= tags[ci];
              if (Inside(tags[ci])) in |= tags[ci] & 0x0F;
              g = std::max(g, flt[ci]);
            }
        out.grey[i] = g;
        out.tags[i] = std::uint8_t(any | all | in);
      }
  return out;
}

}  // namespace worktest
