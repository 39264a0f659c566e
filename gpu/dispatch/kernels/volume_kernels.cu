// The voxel list kernels: one rejection flag byte and one opacity byte per
// work voxel, then the accepted voxels compacted in the order of the view
// (far side first) by a count per group of 32 traversal positions, an
// exclusive scan of the counts and a store.
//
// Lock-step throughout. The count and the store rank a group's accepted
// positions as a warp ballot would: each thread writes its verdict to a
// shared byte, the block reads the 32 bytes back as one mask after the
// barrier (the same for every thread), and a thread's rank is the
// population count of the mask up to its lane. No vote instruction is
// needed, so the CPU device runs a group as one vectorisable loop and nvcc
// gets ordinary code; the list keeps traversal order without atomics.
//
// Conversions from float to integer saturate (NaN reads as 0, as the
// device's conversion gives it): grey levels such as the missing-value mark
// 2147483648.0 and ramps far past 255 must not be undefined behaviour.
#include <cstdint>

#include "gpu/dispatch/kernels/box_walk.h"
#include "gpu/dispatch/kernels/volume_launch.h"
#include "platform/device/device_kernel.h"

namespace {

constexpr unsigned kGroup = 32;

__device__ __forceinline__ int Trunc_Int(float f) {
  if (f != f) return 0;
  if (f >= 2147483648.0f) return 2147483647;
  if (f <= -2147483648.0f) return -2147483647 - 1;
  return int(f);
}

// The opacity ramp's clamp: below 1 gives 0, above 254 gives 255.
__device__ __forceinline__ int Ramp_Clamp(long long t) { return t < 1 ? 0 : (t > 254 ? 255 : int(t)); }

__device__ __forceinline__ float Plane(const float* p, float x, float y, float z) {
  return p[0] * x + p[1] * y + p[2] * z + p[3];
}

// Where traversal position i of a view lies, as a work index.
struct Traversal {
  unsigned axis[3];  // slowest, middle, fastest
  unsigned size[3];
  bool flip[3];      // per axis x, y, z
  unsigned res[3];
};

__device__ __forceinline__ Traversal Traversal_Of(const Voxel_Args& a) {
  // Axes slowest to fastest of codes 1 to 6 (z y x, z x y, y z x, y x z,
  // x z y, x y z), two bits an axis, slowest in the low bits.
  constexpr unsigned kOrders = (2u | 1u << 2 | 0u << 4) | (2u | 0u << 2 | 1u << 4) << 6 |
                               (1u | 2u << 2 | 0u << 4) << 12 | (1u | 0u << 2 | 2u << 4) << 18 |
                               (0u | 2u << 2 | 1u << 4) << 24;
  unsigned code = a.view_code & 0x0F;
  if (code < 1 || code > 6) code = 6;
  const unsigned order = code == 6 ? (0u | 1u << 2 | 2u << 4) : (kOrders >> (6 * (code - 1))) & 0x3F;
  Traversal tr{};
  for (int k = 0; k < 3; ++k) {
    tr.res[k] = a.res[k];
    tr.axis[k] = (order >> (2 * k)) & 3u;
    tr.flip[k] = (a.view_code & (0x10 << k)) != 0;
  }
  for (int k = 0; k < 3; ++k) tr.size[k] = tr.res[tr.axis[k]];
  return tr;
}

__device__ __forceinline__ unsigned Traversal_Voxel(const Traversal& tr, unsigned i) {
  unsigned c[3];
  const unsigned f = i % tr.size[2];
  const unsigned rest = i / tr.size[2];
  c[tr.axis[2]] = f;
  c[tr.axis[1]] = rest % tr.size[1];
  c[tr.axis[0]] = rest / tr.size[1];
  for (int k = 0; k < 3; ++k)
    if (tr.flip[k]) c[k] = tr.res[k] - 1 - c[k];
  return c[0] + tr.res[0] * (c[1] + tr.res[1] * c[2]);
}

// A cut-face voxel escapes the back-face test; with clip mode 3 (0x40 in
// the mask) it escapes every criterion but the clip region's.
__device__ __forceinline__ bool Accepted(std::uint8_t e, std::uint8_t mask) {
  if (e & VOXEL_CUT_FACE) e = std::uint8_t(e & ~VOXEL_REJECT_BCK);
  e &= mask;
  if (e & VOXEL_CUT_FACE) e &= VOXEL_REJECT_CLIP;
  return e == 0;
}

template <typename Body>
__device__ __forceinline__ void Each_Voxel(unsigned first_block, const Voxel_Args& a, Body body) {
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    if (base + t < a.count) body(base + t);
  }
}

__device__ __forceinline__ std::uint8_t Set_Bit(std::uint8_t e, std::uint8_t bit, bool on) {
  return on ? std::uint8_t(e | bit) : std::uint8_t(e & ~bit);
}

}  // namespace

__global__ void Volume_Flag_Reset(unsigned o, Voxel_Args a) {
  VORLAN_LOCKSTEP();
  Each_Voxel(o, a, [&](unsigned i) { a.flags[i] &= std::uint8_t(~a.mask); });
}

__global__ void Volume_Flag_Clip(unsigned o, Voxel_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (o + blockIdx.x) * blockDim.x;
  const Box_Voxel first = Box_Voxel_Of(a.res, base);
  const float edge = -1.5f * a.clip_c;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.count) {
      const Box_Voxel b = Box_Voxel_Next(a.res, first, base, t);
      const float x = float(b.x), y = float(b.y), z = float(b.z);
      float v[5];
      for (int k = 0; k < 5; ++k) v[k] = Plane(a.clip[k], x, y, z);
      std::uint8_t e = std::uint8_t(a.flags[i] & ~(VOXEL_REJECT_CLIP | VOXEL_CUT_FACE));
      int outside = 0;
      for (int k = 0; k < 5; ++k) outside += v[k] > 0.0f ? 0 : 1;
      if (outside == 0) {
        e |= VOXEL_REJECT_CLIP;
      } else if (outside == 1) {
        // Only the one plane the voxel is not inside can make it a cut-face voxel.
        for (int k = 0; k < 5; ++k)
          if (!(v[k] > 0.0f) && v[k] > edge) e |= VOXEL_CUT_FACE;
      }
      a.flags[i] = e;
    }
  }
}

__global__ void Volume_Flag_TAG(unsigned o, Voxel_Args a) {
  VORLAN_LOCKSTEP();
  Each_Voxel(o, a, [&](unsigned i) {
    a.flags[i] = Set_Bit(a.flags[i], VOXEL_REJECT_TAG, (a.tag[i] & 0x50) != 0);
  });
}

__global__ void Volume_Flag_GLI(unsigned o, Voxel_Args a) {
  VORLAN_LOCKSTEP();
  Each_Voxel(o, a, [&](unsigned i) {
    const int g = Trunc_Int(a.gli[i]);
    a.flags[i] = Set_Bit(a.flags[i], VOXEL_REJECT_GLI, g == 2147483647 || float(g) < a.threshold);
  });
}

__global__ void Volume_Flag_Gradient(unsigned o, Voxel_Args a) {
  VORLAN_LOCKSTEP();
  Each_Voxel(o, a, [&](unsigned i) {
    a.flags[i] = Set_Bit(a.flags[i], VOXEL_REJECT_GRD, float(a.amp[i]) < a.threshold);
  });
}

__global__ void Volume_Flag_Culling(unsigned o, Voxel_Args a) {
  VORLAN_LOCKSTEP();
  Each_Voxel(o, a, [&](unsigned i) {
    bool back = true;
    if (a.amp[i] != 0) {
      const std::int16_t* d = a.dir + 3 * std::size_t(i);
      const float dot =
          float(d[0]) / 32000.0f * a.view[0] + float(d[1]) / 32000.0f * a.view[1] + float(d[2]) / 32000.0f * a.view[2];
      back = dot < a.threshold;
    }
    a.flags[i] = Set_Bit(a.flags[i], VOXEL_REJECT_BCK, back);
  });
}

__global__ void Volume_Opacity(unsigned o, Voxel_Args a) {
  VORLAN_LOCKSTEP();
  Each_Voxel(o, a, [&](unsigned i) {
    int t = 0;
    if (!(a.flags[i] & (VOXEL_REJECT_TAG | VOXEL_REJECT_CLIP))) {
      if (a.density_flag[0])
        t = Ramp_Clamp(Trunc_Int((a.gli[i] - a.density_val[0]) * a.density_val[1] * 255.0f));
      if (a.density_flag[1])
        t = Ramp_Clamp((long long)Trunc_Int(float(a.amp[i]) * a.density_val[2]) + t);
    }
    a.opacity[i] = std::uint8_t(t);
  });
}

namespace {

// The verdicts of one group as a mask, bit k for lane k.
__device__ __forceinline__ unsigned Group_Mask(unsigned first_group, const Voxel_Args& a, std::uint8_t* ok) {
  const unsigned base = (first_group + blockIdx.x) * kGroup;
  const Traversal tr = Traversal_Of(a);
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    ok[t] = i < a.count && Accepted(a.flags[Traversal_Voxel(tr, i)], a.mask) ? 1 : 0;
  }
  __syncthreads();
  unsigned mask = 0;
  for (unsigned k = 0; k < kGroup; ++k) mask |= unsigned(ok[k]) << k;
  return mask;
}

}  // namespace

__global__ void Voxel_Count(unsigned o, Voxel_Args a) {
  VORLAN_LOCKSTEP();
  __shared__ std::uint8_t ok[kGroup];
  const unsigned mask = Group_Mask(o, a, ok);
  VORLAN_EACH_THREAD(t) {
    if (t == 0) a.index[o + blockIdx.x] = unsigned(__popc(mask));
  }
}

__global__ void Voxel_Store(unsigned o, Voxel_Args a) {
  VORLAN_LOCKSTEP();
  __shared__ std::uint8_t ok[kGroup];
  const unsigned mask = Group_Mask(o, a, ok);
  const unsigned base = (o + blockIdx.x) * kGroup;
  const unsigned first = a.index[o + blockIdx.x];
  const Traversal tr = Traversal_Of(a);
  VORLAN_EACH_THREAD(t) {
    if (ok[t]) {
      // Lanes up to and including this one: 2 << 31 wraps to 0, all lanes.
      const unsigned position = first + unsigned(__popc(mask & ((2u << t) - 1u))) - 1u;
      const unsigned v = Traversal_Voxel(tr, base + t);
      a.ids[position] = v;
      a.list_flags[position] = a.flags[v];
    }
  }
}

#define VOXEL_LAUNCH(kernel, block)                                                              \
  cudaError_t kernel##_Launch(void* context, int first_block, int blocks, int threads, int) {   \
    const Voxel_Args& a = *static_cast<const Voxel_Args*>(context);                             \
    (void)threads;                                                                               \
    VORLAN_LAUNCH(blocks, (block), 0, 0, kernel)(static_cast<unsigned>(first_block), a);        \
    return cudaGetLastError();                                                                   \
  }

VOXEL_LAUNCH(Volume_Flag_Reset, threads)
VOXEL_LAUNCH(Volume_Flag_Clip, threads)
VOXEL_LAUNCH(Volume_Flag_TAG, threads)
VOXEL_LAUNCH(Volume_Flag_GLI, threads)
VOXEL_LAUNCH(Volume_Flag_Gradient, threads)
VOXEL_LAUNCH(Volume_Flag_Culling, threads)
VOXEL_LAUNCH(Volume_Opacity, threads)
VOXEL_LAUNCH(Voxel_Count, kGroup)
VOXEL_LAUNCH(Voxel_Store, kGroup)

std::uint8_t Voxel_View_Code(float vx, float vy, float vz) {
  const float a = vx < 0.0f ? -vx : vx, b = vy < 0.0f ? -vy : vy, c = vz < 0.0f ? -vz : vz;
  std::uint8_t code;
  if (c >= a && c >= b) {
    code = b > a ? 1 : 2;
  } else if (b >= a && b >= c) {
    code = c > a ? 3 : 4;
  } else {
    code = c > b ? 5 : 6;
  }
  if (vx < 0.0f) code |= 0x10;
  if (vy < 0.0f) code |= 0x20;
  if (vz < 0.0f) code |= 0x40;
  return code;
}
