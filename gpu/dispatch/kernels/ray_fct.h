// The ray-cast preview's device functions: the ray of a pixel, the
// background gradient, the span of a ray through one cell, the surface hit
// in a cell, the label-weighted gradient, the interpolations and the
// shading with the scene's lights. Header-only, so the kernels and the
// tests (which call them on the host) share one copy of the arithmetic.
//
// Colour words in (lights, background, surface) hold red in the low byte;
// pixels out hold blue in the low byte, as a 32-bit bitmap does.
#pragma once

#include <cmath>
#include <cstdint>

#include "gpu/dispatch/kernels/cuda_intersect.h"
#include "gpu/dispatch/kernels/ray_launch.h"
#include "platform/device/device_kernel.h"

namespace ray_fct {

inline constexpr std::uint8_t Forced = 0x0E;    // hole, fill or projection mark
inline constexpr std::uint8_t Excluded = 0x70;  // removed, optimised away or outside
inline constexpr std::uint8_t Outside = 0x40;   // border voxel of the work volume
inline constexpr float Parallel_Span = 5.49755813888e11f;

__device__ __forceinline__ int Channel(std::uint32_t word, int k) { return int((word >> (8 * k)) & 0xFFu); }
__device__ __forceinline__ int Cap(int v) { return v > 255 ? 255 : v; }
// Red, green, blue (red first) into a pixel with blue in the low byte.
__device__ __forceinline__ std::uint32_t Pixel(int r, int g, int b) {
  return std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
}

// A row vector (x, y, z, w) times a 4 × 4 matrix given row after row.
__device__ __forceinline__ void Row_Times(const float v[4], const float m[16], float out[4]) {
  for (int c = 0; c < 4; ++c) out[c] = v[0] * m[c] + v[1] * m[4 + c] + v[2] * m[8 + c] + v[3] * m[12 + c];
}

// The ray of picture pixel (x, y), y counted from the bottom row: its start
// on the near plane and its unit direction, in volume space.
__device__ __forceinline__ void Pixel_Ray(const Ray_Args& a, int x, int y, float pos[3], float dir[3]) {
  const int largest = a.width > a.height ? a.width : a.height;
  const float scale = 2.0f / float(largest);
  const float u = float(x - (a.width >> 1)) * scale * a.aspect;
  const float v = float(y - (a.height >> 1)) * scale;
  const float pn[4] = {u, v, -1.0f, 1.0f}, pf[4] = {u, v, 1.0f, 1.0f};
  float n[4], f[4];
  Row_Times(pn, a.inv_mat, n);
  Row_Times(pf, a.inv_mat, f);
  for (int k = 0; k < 3; ++k) {
    if (n[3] != 1.0f && n[3] != 0.0f) n[k] /= n[3];
    if (f[3] != 1.0f && f[3] != 0.0f) f[k] /= f[3];
  }
  float len = 0.0f;
  for (int k = 0; k < 3; ++k) {
    dir[k] = f[k] - n[k];
    len += dir[k] * dir[k];
  }
  const float inv = len > 0.0f ? 1.0f / sqrtf(len) : 0.0f;
  for (int k = 0; k < 3; ++k) {
    dir[k] *= inv;
    pos[k] = n[k];
  }
}

// The background of pixel (x, y): the four corners blended over the picture,
// corners 0 and 1 along the top row, 2 and 3 along the bottom one.
__device__ __forceinline__ std::uint32_t Background(const Ray_Args& a, int x, int y) {
  const float s = float(x) / float(a.width), b = float(y) / float(a.height);
  int c[3];
  for (int k = 0; k < 3; ++k) {
    const float c0 = float(Channel(a.background[0], k)), c1 = float(Channel(a.background[1], k));
    const float c2 = float(Channel(a.background[2], k)), c3 = float(Channel(a.background[3], k));
    c[k] = int(b * ((1.0f - s) * c0 + s * c1) + (1.0f - b) * ((1.0f - s) * c2 + s * c3));
  }
  return Pixel(c[0], c[1], c[2]);
}

__device__ __forceinline__ float Interpol_2(float a, float b, float c00, float c10, float c01, float c11) {
  const float l0 = (1.0f - a) * c00 + a * c10, l1 = (1.0f - a) * c01 + a * c11;
  return float((1.0 - double(b)) * double(l0) + double(b) * double(l1));
}
// Eight values x fastest, then y, then z.
__device__ __forceinline__ float Interpol_3(const float w[3], const float c[8]) {
  const float l0 = (1.0f - w[1]) * ((1.0f - w[0]) * c[0] + w[0] * c[1]) + w[1] * ((1.0f - w[0]) * c[2] + w[0] * c[3]);
  const float l1 = (1.0f - w[1]) * ((1.0f - w[0]) * c[4] + w[0] * c[5]) + w[1] * ((1.0f - w[0]) * c[6] + w[0] * c[7]);
  return float((1.0 - double(w[2])) * double(l0) + double(w[2]) * double(l1));
}

__device__ __forceinline__ std::size_t At(const Ray_Args& a, int x, int y, int z) {
  return (std::size_t(z) * std::size_t(a.dim[1]) + std::size_t(y)) * std::size_t(a.dim[0]) + std::size_t(x);
}
__device__ __forceinline__ int Clamp(int i, int n) { return i < 0 ? 0 : i >= n ? n - 1 : i; }

// The gradient at a voxel over the grey levels, forced neighbours counting
// as 32767 and excluded ones as -32768; not normalised.
__device__ __forceinline__ void Gradient(const Ray_Args& a, int x, int y, int z, float g[3]) {
  const int p[3] = {x, y, z};
  for (int k = 0; k < 3; ++k) {
    float v[2];
    for (int s = 0; s < 2; ++s) {
      int q[3] = {p[0], p[1], p[2]};
      q[k] = Clamp(q[k] + (s == 0 ? -1 : 1), a.dim[k]);
      const std::size_t i = At(a, q[0], q[1], q[2]);
      const std::uint8_t f = a.flags[i];
      v[s] = (f & Forced) != 0 ? 32767.0f : (f & Excluded) != 0 ? -32768.0f : a.grey[i];
    }
    g[k] = v[1] - v[0];
  }
}

// The shade of a surface point: its normal turned into the lights' frame,
// the ambient lights added as they are, the directional ones by the cosine
// towards them; each channel held at 255.
__device__ __forceinline__ std::uint32_t Shade(const Ray_Args& a, const float normal[3]) {
  float n[3];
  float len = 0.0f;
  for (int c = 0; c < 3; ++c) {
    n[c] = normal[0] * a.model[c] + normal[1] * a.model[4 + c] + normal[2] * a.model[8 + c];
    len += n[c] * n[c];
  }
  // A flat neighbourhood has no normal: only the ambient lights reach it.
  const float inv = len > 0.0f ? 1.0f / sqrtf(len) : 0.0f;
  for (int c = 0; c < 3; ++c) n[c] *= inv;
  int ch[3] = {0, 0, 0};
  for (int l = 0; l < a.light_count; ++l) {
    const Cuda_Lights& light = a.lights[l];
    if (light.state == 0) continue;
    if (light.state == 3) {
      for (int k = 0; k < 3; ++k) ch[k] = Cap(ch[k] + ((Channel(light.colour, k) * Channel(a.colour, k)) >> 8));
      continue;
    }
    const float d = -(n[0] * light.dir[0] + n[1] * light.dir[1] + n[2] * light.dir[2]);
    if (!(d > 0.0f)) continue;
    for (int k = 0; k < 3; ++k)
      ch[k] = Cap(int(float((Channel(light.colour, k) * Channel(a.colour, k)) >> 8) * d + float(ch[k])));
  }
  return Pixel(ch[0], ch[1], ch[2]);
}

// The span of the ray through cell `i`: entry and exit distances and their
// axes (between equal values y wins over z, z over x). False when the ray
// passes beside the cell.
struct Span {
  float t_in, t_out;
  int in_axis, out_axis;
};
__device__ __forceinline__ bool Cell_Span(const Ray_Args& a, const int i[3], const float pos[3], const float dir[3],
                                          Span& s) {
  s.t_in = -3.0e38f;
  s.t_out = 3.0e38f;
  s.in_axis = s.out_axis = 1;
  const int order[3] = {1, 2, 0};
  for (int o = 0; o < 3; ++o) {
    const int k = order[o];
    float t1 = -Parallel_Span, t2 = Parallel_Span;
    if (!(dir[k] > -Rays_Epsilon && dir[k] < Rays_Epsilon)) {
      const float lo = a.org[k] + float(i[k]) * a.inc;
      t1 = (lo - pos[k]) / dir[k];
      t2 = (lo + a.inc - pos[k]) / dir[k];
      if (dir[k] < 0.0f) {
        const float t = t1;
        t1 = t2;
        t2 = t;
      }
    }
    if (t1 > s.t_in) s.t_in = t1, s.in_axis = k;
    if (t2 < s.t_out) s.t_out = t2, s.out_axis = k;
  }
  return s.t_in <= s.t_out;
}

// The grey level on one face of cell `i` (the lower or upper face across
// `axis`) at point p, blended from the cell's corner voxels.
__device__ __forceinline__ float Face_Grey(const Ray_Args& a, const int i[3], int axis, bool upper, const float p[3]) {
  const int u = axis == 0 ? 1 : 0, v = axis == 2 ? 1 : 2;
  float w[3];
  for (int k = 0; k < 3; ++k) {
    const float f = (p[k] - (a.org[k] + float(i[k]) * a.inc)) / a.inc;
    w[k] = f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
  }
  auto corner = [&](int du, int dv) {
    int q[3] = {i[0], i[1], i[2]};
    q[axis] += upper ? 1 : 0;
    q[u] += du;
    q[v] += dv;
    for (int k = 0; k < 3; ++k)
      if (q[k] >= a.dim[k]) q[k] = a.dim[k] - 1;
    return a.grey[At(a, q[0], q[1], q[2])];
  };
  return Interpol_2(w[u], w[v], corner(0, 0), corner(1, 0), corner(0, 1), corner(1, 1));
}

// Where the ray meets the surface in candidate cell `i` whose (dilated)
// flag byte is `f`: the middle of the span for a forced voxel, else the
// threshold crossing between the grey levels at entry and exit. False when
// the surface does not cross the cell along the ray.
__device__ __forceinline__ bool Surface_Hit(const Ray_Args& a, const int i[3], std::uint8_t f, const float pos[3],
                                            const float dir[3], float& t_hit) {
  Span s;
  if (!Cell_Span(a, i, pos, dir, s)) return false;
  if ((f & Forced) != 0) {
    t_hit = 0.5f * (s.t_in + s.t_out);
    return true;
  }
  float p_in[3], p_out[3];
  for (int k = 0; k < 3; ++k) {
    p_in[k] = pos[k] + s.t_in * dir[k];
    p_out[k] = pos[k] + s.t_out * dir[k];
  }
  const float g_in = Face_Grey(a, i, s.in_axis, !(dir[s.in_axis] > 0.0f), p_in);
  const float g_out = Face_Grey(a, i, s.out_axis, dir[s.out_axis] > 0.0f, p_out);
  if (g_in < a.threshold && g_out < a.threshold) return false;
  if (g_in >= a.threshold && g_out >= a.threshold) {
    t_hit = s.t_in;
    return true;
  }
  t_hit = s.t_in + (a.threshold - g_in) / (g_out - g_in) * (s.t_out - s.t_in);
  return true;
}

// The normal at hit point p of cell `i`: the corner gradients blended by
// the point's place in the cell.
__device__ __forceinline__ void Hit_Normal(const Ray_Args& a, const int i[3], const float p[3], float normal[3]) {
  float w[3], g[8][3];
  for (int k = 0; k < 3; ++k) w[k] = (p[k] - (a.org[k] + float(i[k]) * a.inc)) / a.inc;
  for (int c = 0; c < 8; ++c)
    Gradient(a, Clamp(i[0] + (c & 1), a.dim[0]), Clamp(i[1] + ((c >> 1) & 1), a.dim[1]),
             Clamp(i[2] + ((c >> 2) & 1), a.dim[2]), g[c]);
  for (int k = 0; k < 3; ++k) {
    float v[8];
    for (int c = 0; c < 8; ++c) v[c] = g[c][k];
    normal[k] = Interpol_3(w, v);
  }
}

// The walk's start for pixel (x, y): false (and the background written)
// when the ray misses the work box.
__device__ __forceinline__ bool Ray_Start(const Ray_Args& a, int x, int y, Rays& r, std::uint32_t& out) {
  float pos[3], dir[3];
  Pixel_Ray(a, x, y, pos, dir);
  float lo[3], hi[3];
  for (int k = 0; k < 3; ++k) {
    lo[k] = a.org[k];
    hi[k] = a.org[k] + float(a.dim[k]) * a.inc;
  }
  out = Background(a, x, y);
  if (!DDDA_Origin(pos, dir, lo, hi, a.inc)) return false;
  r = DDDA_Param(pos, dir, lo, hi, a.inc);
  for (int k = 0; k < 3; ++k) {
    r.pos[k] = pos[k];
    r.dir[k] = dir[k];
  }
  return true;
}

// Surface picture of one pixel.
__device__ __forceinline__ std::uint32_t Surface_Pixel(const Ray_Args& a, int x, int y) {
  Rays r;
  std::uint32_t out = 0;
  if (!Ray_Start(a, x, y, r, out)) return out;
  const long long limit = (long long)a.dim[0] + a.dim[1] + a.dim[2] + 3;
  for (long long n = 0; n <= limit && DDDA_Inside(r, a.dim[0], a.dim[1], a.dim[2]); ++n) {
    const std::uint8_t f = a.dilated[At(a, r.idx[0], r.idx[1], r.idx[2])];
    float t_hit = 0.0f;
    if (Label_Solid(f) && (f & Outside) == 0 && Surface_Hit(a, r.idx, f, r.pos, r.dir, t_hit)) {
      for (int k = 0; k < 3; ++k) r.user[k] = r.pos[k] + t_hit * r.dir[k];
      Hit_Normal(a, r.idx, r.user, r.user + 3);
      return Shade(a, r.user + 3);
    }
    if (!DDDA_Step(r)) break;
  }
  return out;
}

// Volume picture of one pixel: front-to-back compositing in integers, 255
// of weight to hand out; a forced voxel takes what is left.
__device__ __forceinline__ std::uint32_t Volume_Pixel(const Ray_Args& a, int x, int y) {
  Rays r;
  std::uint32_t back = 0;
  if (!Ray_Start(a, x, y, r, back)) return back;
  int remaining = 255;
  int acc[3] = {0, 0, 0};
  const float low = a.threshold - 0.05f * a.transparency;
  const long long limit = (long long)a.dim[0] + a.dim[1] + a.dim[2] + 3;
  for (long long n = 0; n <= limit && DDDA_Inside(r, a.dim[0], a.dim[1], a.dim[2]); ++n) {
    const std::size_t i = At(a, r.idx[0], r.idx[1], r.idx[2]);
    const std::uint8_t f = a.flags[i];
    if ((f & Excluded) == 0) {
      float g[3];
      Gradient(a, r.idx[0], r.idx[1], r.idx[2], g);
      const std::uint32_t c = Shade(a, g);
      int weight;
      if ((f & Forced) != 0) {
        weight = remaining;
        remaining = 0;
      } else {
        const float ramp = (a.grey[i] - low) * 255.0f / a.transparency;
        const int alpha = ramp < 1.0f ? 0 : ramp > 255.0f ? 255 : int(ramp);
        weight = (alpha * remaining) >> 8;
        remaining = ((256 - alpha) * remaining) >> 8;
      }
      for (int k = 0; k < 3; ++k) acc[k] = Cap(acc[k] + ((weight * Channel(c, 2 - k)) >> 8));
    }
    if (remaining <= 4 || !DDDA_Step(r)) break;
  }
  if (remaining >= 6)
    for (int k = 0; k < 3; ++k) acc[k] = Cap(acc[k] + ((Channel(back, 2 - k) * remaining) >> 8));
  return Pixel(acc[0], acc[1], acc[2]);
}

}  // namespace ray_fct
