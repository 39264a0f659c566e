// The light map kernels. The shadow map is a pass of rays from the light
// through the opacity volume, on a grid of half-voxel spacing in the
// light's frame, walked voxel by voxel with an integer digital
// differential analyser (10000 steps a unit of ray length); each voxel
// collects the shadow depth of the rays that cross it, and the filter turns
// the mean depth into a shadowed diffuse colour by a Gaussian falloff per
// channel. The per-listed-voxel kernels (ambient, Lambert, specular,
// composition) are separate from the per-work-voxel ones.
//
// Concurrent rays update a voxel's sample count and shadow sum with atomics:
// the count (a byte) by a compare-and-swap of its word, so it stops at 255
// and the summing stops with it; the sum by an atomic addition, so the
// result does not depend on the rays' order while no count saturates.
// The analyser's increments and ends are 64-bit: 10000 / |L| exceeds 2^31
// for a direction component just above the axis threshold.
//
// Lock-step, no barriers: every kernel is one loop over the block's threads.
#include <cstdint>

#include "gpu/dispatch/kernels/cut_grey.h"
#include "gpu/dispatch/kernels/light_launch.h"
#include "platform/device/device_kernel.h"
#include "platform/device/device_grid_word.h"

namespace {

constexpr float kEps = 2.3841864e-07f;
constexpr long long kNever = 1073741823;

__device__ __forceinline__ std::uint32_t Byte(std::uint32_t word, int k) { return (word >> (8 * k)) & 0xFFu; }

// Adds one sample of depth `s` to voxel v unless it has 255 already.
__device__ __forceinline__ void Sample(const Light_Args& a, std::size_t v, std::uint32_t s) {
  auto* word = reinterpret_cast<unsigned int*>(a.samples + (v & ~std::size_t(3)));
  const int shift = int(v & 3) * 8;
  unsigned int old = vorlan_device::Grid_Load(word);
  for (;;) {
    if (((old >> shift) & 0xFFu) == 0xFFu) return;
    const unsigned int seen = atomicCAS(word, old, old + (1u << shift));
    if (seen == old) break;
    old = seen;
  }
  atomicAdd(a.shadow + v, s);
}

__device__ __forceinline__ void Walk_Ray(const Light_Args& a, unsigned i) {
  const int px = int(i % unsigned(a.ray_w)), py = int(i / unsigned(a.ray_w));
  const float P[3] = {a.off_x + 0.5f * float(px), a.off_y + 0.5f * float(py), float(a.wrk_res[3])};
  float Q[3], L[3], low[3], high[3];
  int res[3];
  for (int j = 0; j < 3; ++j) {
    Q[j] = P[0] * a.light_mat[j] + P[1] * a.light_mat[4 + j] + P[2] * a.light_mat[8 + j];
    L[j] = a.light_dir[j];
    res[j] = a.wrk_res[j];
    high[j] = 0.5f * float(res[j]);
    low[j] = -high[j];
  }
  bool inside = true;
  for (int j = 0; j < 3; ++j) inside = inside && Q[j] >= low[j] && Q[j] <= high[j];
  if (!inside) {
    // Move Q along -L to where the ray enters the box.
    float T = -3.0e38f;
    for (int j = 0; j < 3; ++j) {
      if (L[j] < -kEps) {
        const float t = (low[j] - Q[j] + 0.03125f) / -L[j];
        T = t > T ? t : T;
      } else if (L[j] > kEps) {
        const float t = (high[j] - Q[j] - 0.03125f) / -L[j];
        T = t > T ? t : T;
      } else if (Q[j] < low[j] || Q[j] > high[j]) {
        return;
      }
    }
    if (!(T >= kEps)) return;
    for (int j = 0; j < 3; ++j) Q[j] -= T * L[j];
    for (int j = 0; j < 3; ++j)
      if (!(Q[j] >= low[j] && Q[j] <= high[j])) return;
  }
  int c[3], step[3];
  long long delta[3], next[3], end[3];
  for (int j = 0; j < 3; ++j) {
    const float f = Q[j] - low[j];
    c[j] = int(f);
    if (c[j] < 0 || c[j] >= res[j]) return;
    const double fl = double(int(f));  // f >= 0 here, so trunc is the floor
    if (L[j] < -kEps) {
      step[j] = 1;
      delta[j] = (long long)(10000.0f / -L[j]);
      next[j] = (long long)(double(delta[j]) * (fl + 1.0 - double(f)));
      end[j] = (long long)((high[j] - Q[j]) * 10000.0f / -L[j]);
    } else if (L[j] > kEps) {
      step[j] = -1;
      delta[j] = (long long)(10000.0f / L[j]);
      next[j] = (long long)(double(delta[j]) * (double(f) - fl));
      end[j] = (long long)((low[j] - Q[j]) * 10000.0f / -L[j]);
    } else {
      step[j] = 0;
      delta[j] = 0;
      next[j] = kNever;
      end[j] = 0;  // chosen only past every other end: the ray ends
    }
    end[j] -= delta[j] / 2;
  }
  std::uint32_t s = 0;
  for (;;) {
    const std::size_t v = (std::size_t(c[2]) * res[1] + c[1]) * res[0] + c[0];
    Sample(a, v, s);
    const int o = a.opacity[v];
    const long long depth = (long long)s + (o > 10 ? o : -10);
    const int axis = next[0] <= next[1] && next[0] <= next[2] ? 0 : (next[1] > next[2] ? 2 : 1);
    if (next[axis] >= end[axis]) return;
    next[axis] += delta[axis];
    c[axis] += step[axis];
    if (c[axis] < 0 || c[axis] >= res[axis]) return;
    s = std::uint32_t(depth < 0 ? 0 : (depth > 65535 ? 65535 : depth));
  }
}

__device__ __forceinline__ float Unit(std::int16_t d) { return float(d) / 32000.0f; }

__device__ __forceinline__ std::uint8_t Factor(float f) {
  return f > 0.0f ? (f >= 255.0f ? std::uint8_t(255) : std::uint8_t(f)) : std::uint8_t(0);
}

}  // namespace

__global__ void LightMap_Comp_A(unsigned o, Light_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (o + blockIdx.x) * blockDim.x;
  const std::uint32_t ambient = std::uint32_t((a.light_amb[0] * a.ambiant[0]) >> 8) |
                                std::uint32_t((a.light_amb[1] * a.ambiant[1]) >> 8) << 8 |
                                std::uint32_t((a.light_amb[2] * a.ambiant[2]) >> 8) << 16;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.count) {
      const std::uint32_t id = a.ids[i];
      if (a.list_flags[i] & 0x40) {
        std::uint32_t c = 0;
        if (Cut_Grey(a.grey, id, &c)) a.colours[i] = c;
      } else {
        a.colours[i] = ambient | std::uint32_t(a.opacity[id]) << 24;
      }
    }
  }
}

__global__ void LightMap_Diffusion(unsigned o, Light_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (o + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    if (base + t < a.count) Walk_Ray(a, base + t);
  }
}

__global__ void LightMap_Filter(unsigned o, Light_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (o + blockIdx.x) * blockDim.x;
  const unsigned ix = a.wrk_res[0] - 2u, iy = a.wrk_res[1] - 2u;
  const std::uint32_t plain = std::uint32_t(a.diffuse[0]) | std::uint32_t(a.diffuse[1]) << 8 |
                              std::uint32_t(a.diffuse[2]) << 16;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.count) {
      const unsigned x = i % ix + 1, y = i / ix % iy + 1, z = i / (ix * iy) + 1;
      const std::size_t v = (std::size_t(z) * a.wrk_res[1] + y) * a.wrk_res[0] + x;
      const unsigned c = a.samples[v];
      std::uint32_t word = plain;
      if (c != 0) {
        const unsigned long long m = a.shadow[v] / c;
        const float mm = float(m * m);
        word = 0;
        for (int k = 0; k < 3; ++k) {
          const float e = expf(-mm / a.sigma[k]);
          const unsigned q = e <= 0.0f ? 0u : (e < 1.0f ? unsigned(255.0f * e) : 255u);
          word |= ((q * a.diffuse[k]) >> 8) << (8 * k);
        }
      }
      a.diffusion[v] = word;
    }
  }
}

__global__ void LightMap_Gouraud(unsigned o, Light_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (o + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.count) {
      const std::int16_t* d = a.dir + 3 * std::size_t(a.ids[i]);
      const float g = Unit(d[0]) * a.light_dir[0] + Unit(d[1]) * a.light_dir[1] + Unit(d[2]) * a.light_dir[2];
      a.gouraud[i] = Factor(255.0f * g);
    }
  }
}

__global__ void LightMap_Phong(unsigned o, Light_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (o + blockIdx.x) * blockDim.x;
  const float h = float(a.specular[3]) * 0.5f;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.count) {
      const std::int16_t* d = a.dir + 3 * std::size_t(a.ids[i]);
      const float n[3] = {Unit(d[0]), Unit(d[1]), Unit(d[2])};
      const float g = n[0] * a.light_dir[0] + n[1] * a.light_dir[1] + n[2] * a.light_dir[2];
      float p = 0.0f;
      for (int k = 0; k < 3; ++k) {
        const float r = float(2.0 * double(g) * double(n[k]) - double(a.light_dir[k]));
        p += a.view_dir[k] * r;
      }
      std::uint8_t f = 0;
      if (p > 0.0f) {
        const float den = p + h - p * h;
        // A shininess that cancels the denominator reads as full highlight.
        f = den > 0.0f ? Factor(255.0f * p / den) : std::uint8_t(255);
      }
      a.phong[i] = f;
    }
  }
}

__global__ void LightMap_Comp_B(unsigned o, Light_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (o + blockIdx.x) * blockDim.x;
  const long long rx = a.wrk_res[0], rxy = rx * a.wrk_res[1];
  const long long total = rxy * a.wrk_res[2];
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.count && !(a.list_flags[i] & 0x40)) {
      const long long id = a.ids[i];
      const long long around[7] = {id, id - 1, id + 1, id - rx, id + rx, id - rxy, id + rxy};
      unsigned sum[3] = {0, 0, 0}, n = 0;
      for (int k = 0; k < 7; ++k) {
        const long long v = around[k];
        if (v < 0 || v >= total || a.samples[v] == 0) continue;
        const std::uint32_t d = a.diffusion[v];
        for (int c = 0; c < 3; ++c) sum[c] += Byte(d, c);
        ++n;
      }
      const std::uint32_t col = a.colours[i];
      const unsigned gl = a.gouraud[i], sp = a.phong[i];
      std::uint32_t out = col & 0xFF000000u;
      for (int c = 0; c < 3; ++c) {
        unsigned value = Byte(col, c);
        // No sample around the voxel: no diffuse term (rather than a division by zero).
        if (n != 0) value += (a.light_col[c] * (sum[c] / n) * gl) >> 16;
        value += (unsigned(a.light_col[c]) * a.specular[c] * sp) >> 16;
        out |= (value > 255u ? 255u : value) << (8 * c);
      }
      a.colours[i] = out;
    }
  }
}

#define LIGHT_LAUNCH(kernel)                                                                   \
  cudaError_t kernel##_Launch(void* context, int first_block, int blocks, int threads, int) { \
    const Light_Args& a = *static_cast<const Light_Args*>(context);                           \
    VORLAN_LAUNCH(blocks, threads, 0, 0, kernel)(static_cast<unsigned>(first_block), a);      \
    return cudaGetLastError();                                                                 \
  }

LIGHT_LAUNCH(LightMap_Comp_A)
LIGHT_LAUNCH(LightMap_Diffusion)
LIGHT_LAUNCH(LightMap_Filter)
LIGHT_LAUNCH(LightMap_Gouraud)
LIGHT_LAUNCH(LightMap_Phong)
LIGHT_LAUNCH(LightMap_Comp_B)
