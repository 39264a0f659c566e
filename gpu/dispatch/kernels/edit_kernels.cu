// The sculpt brush kernels. The locate casts a square bundle of parallel
// rays, one work voxel apart, across the line of sight: each ray walks the
// work labels to its first solid voxel and answers how far along the
// central ray a sphere of the brush radius first touches that voxel, so the
// brush stops where it would first meet the surface anywhere under its
// disc, not only under the cursor. The edits then touch only the brush's
// box: marks (0x80) are set on the voxels inside the sphere, and the label
// and grey edits act on marked voxels alone, so the sphere test runs once
// per locate and not once per edit kind.
//
// Lock-step: every kernel is one loop over the block's threads with no
// shared state; the walk's loop is per thread and data-dependent, which the
// CPU device runs thread after thread.
#include "gpu/dispatch/kernels/cuda_intersect.h"
#include "gpu/dispatch/kernels/edit_launch.h"
#include "platform/device/device_kernel.h"

static_assert(Edit_No_Hit == Rays_No_Hit);

namespace {

constexpr std::uint8_t kMark = 0x80;

__device__ __forceinline__ void Box_Item(const Edit_Args& a, unsigned i, std::int32_t* x, std::int32_t* y,
                                         std::int32_t* z) {
  const unsigned w = unsigned(a.box_dim[0]), h = unsigned(a.box_dim[1]);
  const unsigned zz = i / (w * h);
  *z = a.box_org[2] + std::int32_t(zz);
  *y = a.box_org[1] + std::int32_t(i / w - zz * h);
  *x = a.box_org[0] + std::int32_t(i - (i / w) * w);
}

__device__ __forceinline__ bool Box_Inside(const Edit_Args& a, std::int32_t x, std::int32_t y, std::int32_t z) {
  return x >= 0 && y >= 0 && z >= 0 && x < a.car_res[0] && y < a.car_res[1] && z < a.car_res[2];
}

__device__ __forceinline__ std::size_t Car_Index(const Edit_Args& a, std::int32_t x, std::int32_t y, std::int32_t z) {
  return (std::size_t(z) * std::size_t(a.car_res[1]) + std::size_t(y)) * std::size_t(a.car_res[0]) + std::size_t(x);
}

// Item i of the brush box: true, with its GPU voxel in *k, when the voxel
// lies in the volume and carries the brush mark.
__device__ __forceinline__ bool Box_Marked(const Edit_Args& a, unsigned i, std::size_t* k) {
  if (i >= a.count) return false;
  std::int32_t x, y, z;
  Box_Item(a, i, &x, &y, &z);
  if (!Box_Inside(a, x, y, z)) return false;
  *k = Car_Index(a, x, y, z);
  return (a.car_tag[*k] & kMark) != 0;
}

}  // namespace

__global__ void Intersect_Brush(unsigned first_block, Edit_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.ray_nb) {
      a.hit_t[i] = Rays_No_Hit;
      float pos[3] = {a.org_x[i], a.org_y[i], a.org_z[i]};
      float bmin[3], bmax[3];
      for (int k = 0; k < 3; ++k) {
        bmin[k] = a.wrk_org[k];
        bmax[k] = a.wrk_org[k] + float(a.wrk_res[k]) * a.wrk_inc;
      }
      if (DDDA_Origin(pos, a.dir, bmin, bmax, a.wrk_inc) != 0) {
        Rays r = DDDA_Param(pos, a.dir, bmin, bmax, a.wrk_inc);
        if (DDDA_Walk(r, a.wrk_res[0], a.wrk_res[1], a.wrk_res[2], a.wrk_tag) != 0) {
          const float cx = (float(r.idx[0]) + 0.5f) * a.wrk_inc + a.wrk_org[0];
          const float cy = (float(r.idx[1]) + 0.5f) * a.wrk_inc + a.wrk_org[1];
          const float cz = (float(r.idx[2]) + 0.5f) * a.wrk_inc + a.wrk_org[2];
          const float s = Intersect_Sphere(cx, cy, cz, a.r_world, a.near_pt[0], a.near_pt[1], a.near_pt[2], a.dir[0],
                                           a.dir[1], a.dir[2]);
          a.hit_t[i] = s + a.pressure * a.r_world;
        }
      }
    }
  }
}

__global__ void Edit_Reset(unsigned first_block, Edit_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.voxel_nb) a.reset_tag[i] &= 0x7F;
  }
}

__global__ void Edit_Reset_Box(unsigned first_block, Edit_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.count) {
      std::int32_t x, y, z;
      Box_Item(a, i, &x, &y, &z);
      if (x >= 0 && y >= 0 && z >= 0 && x < a.reset_res[0] && y < a.reset_res[1] && z < a.reset_res[2])
        a.reset_tag[(std::size_t(z) * std::size_t(a.reset_res[1]) + std::size_t(y)) * std::size_t(a.reset_res[0]) +
                    std::size_t(x)] &= 0x7F;
    }
  }
}

__global__ void Edit_Preview(unsigned first_block, Edit_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.count) {
      const unsigned w = unsigned(a.cube_w);
      const unsigned z = i / (w * w);
      const unsigned y = i / w - z * w;
      const unsigned x = i - (i / w) * w;
      const std::int32_t X = a.centre[0] - a.half + std::int32_t(x);
      const std::int32_t Y = a.centre[1] - a.half + std::int32_t(y);
      const std::int32_t Z = a.centre[2] - a.half + std::int32_t(z);
      if (X >= 1 && Y >= 1 && Z >= 1 && X < a.wrk_res[0] - 1 && Y < a.wrk_res[1] - 1 && Z < a.wrk_res[2] - 1) {
        const float dx = (float(X) + 0.5f) * a.wrk_inc + a.wrk_org[0] - a.hit[0];
        const float dy = (float(Y) + 0.5f) * a.wrk_inc + a.wrk_org[1] - a.hit[1];
        const float dz = (float(Z) + 0.5f) * a.wrk_inc + a.wrk_org[2] - a.hit[2];
        if (dx * dx + dy * dy + dz * dz <= a.r_world * a.r_world) {
          a.wrk_tag[(std::size_t(Z) * std::size_t(a.wrk_res[1]) + std::size_t(Y)) * std::size_t(a.wrk_res[0]) +
                    std::size_t(X)] |= kMark;
          const std::int32_t s = a.sampling;
          if (s != 0) {
            // Work voxel X covers GPU voxels (X - 1)·s + ROI min .. + s - 1.
            const std::int32_t gx = (X - 1) * s + a.roi_min[0];
            const std::int32_t gy = (Y - 1) * s + a.roi_min[1];
            const std::int32_t gz = (Z - 1) * s + a.roi_min[2];
            for (std::int32_t k = 0; k < s; ++k)
              for (std::int32_t j = 0; j < s; ++j)
                for (std::int32_t m = 0; m < s; ++m)
                  if (Box_Inside(a, gx + m, gy + j, gz + k)) a.car_tag[Car_Index(a, gx + m, gy + j, gz + k)] |= kMark;
          }
        }
      }
    }
  }
}

__global__ void Edit_TAG(unsigned first_block, Edit_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    std::size_t k;
    if (Box_Marked(a, base + t, &k)) {
      // The mode's mark replaces the fill, projection and remove marks.
      const std::uint8_t l = a.car_tag[k];
      a.car_tag[k] = a.direction > 0 ? std::uint8_t((l & 0xE3) | a.mark) : std::uint8_t(l & ~a.mark);
    }
  }
}

__global__ void Edit_Grey(unsigned first_block, Edit_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    std::size_t k;
    if (Box_Marked(a, base + t, &k)) {
      float g = a.direction > 0 ? a.car_gli[k] + 10.0f * a.amount : a.car_gli[k] - 10.0f * a.amount;
      if (g < a.grey_min) g = a.grey_min;
      if (g > a.grey_max) g = a.grey_max;
      a.car_gli[k] = g;
    }
  }
}

__global__ void Edit_Restore(unsigned first_block, Edit_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    std::size_t k;
    if (Box_Marked(a, base + t, &k)) a.car_gli[k] = a.car_sav[k];
  }
}

#define EDIT_LAUNCH(kernel)                                                                              \
  cudaError_t kernel##_Launch(void* context, int first_block, int blocks, int threads, int /*count*/) { \
    const Edit_Args& a = *static_cast<const Edit_Args*>(context);                                       \
    VORLAN_LAUNCH(blocks, threads, 0, 0, kernel)(static_cast<unsigned>(first_block), a);                \
    return cudaGetLastError();                                                                          \
  }
EDIT_LAUNCH(Intersect_Brush)
EDIT_LAUNCH(Edit_Reset)
EDIT_LAUNCH(Edit_Reset_Box)
EDIT_LAUNCH(Edit_Preview)
EDIT_LAUNCH(Edit_TAG)
EDIT_LAUNCH(Edit_Grey)
EDIT_LAUNCH(Edit_Restore)
