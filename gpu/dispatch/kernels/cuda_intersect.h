// The shared ray walk of every GPU step that picks a voxel under a ray: the
// entry onto a box, the set-up of a voxel-by-voxel walk, the walk over a
// label volume up to the first solid voxel, and the first touch of a sphere
// moving along a ray. Header-only device functions: each kernel source that
// includes it compiles its own copy (nvcc inlines them; the CPU device too).
//
// The walk counts in integer crossings of 1/10000 world unit, so every
// device steps through the same voxels in the same order: a float walk
// could cross two boundaries in a different order on different devices.
// Every value is clamped to Rays_Never, so a ray nearly parallel to an axis
// (or a large box) never wraps a 32-bit crossing.
#pragma once

#include <cstdint>

#include "platform/device/device_kernel.h"

// One ray walk; the order of the fields is that of the stored record.
struct Rays {
  float pos[3];        // position (the caller's)
  float dir[3];        // direction (the caller's)
  float user[6];       // free for the caller (hit point and normal)
  std::int32_t idx[3];   // the voxel the walk stands in
  std::int32_t step[3];  // +1 or -1 per axis
  std::int32_t inc[3];   // crossings of one voxel per axis
  std::int32_t next[3];  // next boundary crossing per axis
  std::int32_t end[3];   // crossing at which the walk leaves the box per axis
};

inline constexpr float Rays_Epsilon = 2.3841864e-07f;
inline constexpr std::int32_t Rays_Never = 1073741823;
// No hit: a distance beyond any volume (2^39).
inline constexpr float Rays_No_Hit = 549755813888.0f;

// The voxels that stop a walk: thresholded or filled and not removed, a
// filled hole, a projection mark; never a voxel cut by the optimisation.
__device__ __forceinline__ bool Label_Solid(std::uint8_t t) {
  return ((((t & 0x05) != 0) && ((t & 0x10) == 0)) || ((t & 0x02) != 0) || ((t & 0x08) != 0)) && ((t & 0x20) == 0);
}

__device__ __forceinline__ std::int32_t Rays_Crossing(float world) {
  const float c = world * 10000.0f;
  if (!(c < float(Rays_Never))) return Rays_Never;  // NaN too
  if (c < 0.0f) return 0;
  return std::int32_t(c);
}

// Moves `pos` onto the box [bmin, bmax] along `dir` (1/32 of a voxel inside
// the entry face). 1 when the position lies in the box afterwards; 0 when
// the ray misses it or the box lies behind the position.
__device__ __forceinline__ int DDDA_Origin(float pos[3], const float dir[3], const float bmin[3], const float bmax[3],
                                           float edge) {
  bool inside = true;
  for (int a = 0; a < 3; ++a) inside = inside && pos[a] >= bmin[a] && pos[a] <= bmax[a];
  if (inside) return 1;
  float t = -1.0f;
  const float nudge = edge / 32.0f;
  for (int a = 0; a < 3; ++a) {
    if (dir[a] > -Rays_Epsilon && dir[a] < Rays_Epsilon) {
      if (pos[a] < bmin[a] || pos[a] > bmax[a]) return 0;
      continue;
    }
    const float face = dir[a] > 0.0f ? bmin[a] + nudge : bmax[a] - nudge;
    const float ta = (face - pos[a]) / dir[a];
    if (ta > t) t = ta;
  }
  if (t < Rays_Epsilon) return 0;
  float p[3];
  for (int a = 0; a < 3; ++a) {
    p[a] = pos[a] + t * dir[a];
    if (!(p[a] >= bmin[a] && p[a] <= bmax[a])) return 0;
  }
  for (int a = 0; a < 3; ++a) pos[a] = p[a];
  return 1;
}

// The walk record for a position inside the box (position and direction
// fields left to the caller).
__device__ __forceinline__ Rays DDDA_Param(const float pos[3], const float dir[3], const float bmin[3],
                                           const float bmax[3], float edge) {
  Rays r{};
  for (int a = 0; a < 3; ++a) {
    const float rel = (pos[a] - bmin[a]) / edge;
    std::int32_t i = std::int32_t(rel);
    if (rel < 0.0f) i = -1;
    r.idx[a] = i;
    const float d = dir[a];
    if (d > -Rays_Epsilon && d < Rays_Epsilon) {
      r.step[a] = 1;
      r.inc[a] = Rays_Never;
      r.next[a] = Rays_Never;
      r.end[a] = Rays_Never;
      continue;
    }
    const float ad = d > 0.0f ? d : -d;
    r.step[a] = d > 0.0f ? 1 : -1;
    r.inc[a] = Rays_Crossing(edge / ad);
    const float boundary = d > 0.0f ? bmin[a] + float(i + 1) * edge : bmin[a] + float(i) * edge;
    r.next[a] = Rays_Crossing((d > 0.0f ? boundary - pos[a] : pos[a] - boundary) / ad);
    r.end[a] = Rays_Crossing((d > 0.0f ? bmax[a] - pos[a] : pos[a] - bmin[a]) / ad);
  }
  return r;
}

// One step of a walk: onto the next voxel across the nearest boundary (x on
// a tie with y or z, y on a tie with z). 0 when that boundary is the walk's
// end, and the record is left as it was.
__device__ __forceinline__ int DDDA_Step(Rays& r) {
  int a = 2;
  if (r.next[0] <= r.next[1] && r.next[0] <= r.next[2]) {
    a = 0;
  } else if (r.next[1] <= r.next[2]) {
    a = 1;
  }
  if (r.next[a] >= r.end[a]) return 0;
  r.next[a] = r.next[a] > Rays_Never - r.inc[a] ? Rays_Never : r.next[a] + r.inc[a];
  r.idx[a] += r.step[a];
  return 1;
}

// True while the record's voxel lies in a volume of sx × sy × sz.
__device__ __forceinline__ bool DDDA_Inside(const Rays& r, int sx, int sy, int sz) {
  return r.idx[0] >= 0 && r.idx[1] >= 0 && r.idx[2] >= 0 && r.idx[0] < sx && r.idx[1] < sy && r.idx[2] < sz;
}

// Walks from the record's voxel to the first voxel of `tags` (size sx × sy
// × sz, x fastest) whose label passes `stop`: 1 with the record's index on
// it; 0 when the walk reaches its end or leaves the volume.
template <typename Stop>
__device__ __forceinline__ int DDDA_Walk_To(Rays& r, int sx, int sy, int sz, const std::uint8_t* tags, Stop stop) {
  // Each step crosses one boundary, so no walk takes more than the sum of the sizes.
  const long long limit = (long long)sx + sy + sz + 3;
  for (long long n = 0; n <= limit; ++n) {
    if (!DDDA_Inside(r, sx, sy, sz)) return 0;
    if (stop(tags[(std::size_t(r.idx[2]) * sy + r.idx[1]) * sx + r.idx[0]])) return 1;
    if (!DDDA_Step(r)) return 0;
  }
  return 0;
}

// The walk to the first solid voxel.
__device__ __forceinline__ int DDDA_Walk(Rays& r, int sx, int sy, int sz, const std::uint8_t* tags) {
  return DDDA_Walk_To(r, sx, sy, sz, tags, [](std::uint8_t t) { return Label_Solid(t); });
}

// The smaller root t of |start + t·dir − centre| = radius (negative when the
// start lies inside the sphere); Rays_No_Hit when the ray passes farther.
__device__ __forceinline__ float Intersect_Sphere(float cx, float cy, float cz, float radius, float sx, float sy,
                                                  float sz, float dx, float dy, float dz) {
  const float ox = sx - cx, oy = sy - cy, oz = sz - cz;
  const float a = dx * dx + dy * dy + dz * dz;
  if (!(a > 0.0f)) return Rays_No_Hit;
  const float b = ox * dx + oy * dy + oz * dz;
  const float c = ox * ox + oy * oy + oz * oz - radius * radius;
  const float disc = b * b - a * c;
  if (disc < 0.0f) return Rays_No_Hit;
  return (-b - sqrtf(disc)) / a;
}
