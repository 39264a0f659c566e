// The projection brush kernels. The locate casts a bundle of parallel rays
// across the brush disc along the line of sight and keeps, per ray, the
// first surface voxel inside the ROI; the paint walks each hit ray again
// from where it enters the volume and sets or clears the projection mark
// (0x08) up to and including the surface voxel, so whatever lies between
// the viewer and the surface under the disc is marked.
//
// The hit test (label AND 7 set, AND 0x70 clear) and the end of the paint
// walk (label AND 7 set, AND 0x30 clear) differ on purpose: a voxel kept out
// of the threshold stage (0x40) is no hit, but the paint still stops there.
// The paint tests the label as it was before its own change.
//
// Rays lie a third of a voxel apart, so neighbouring rays walk through the
// same voxels, in different blocks. Every change of a label byte is an
// atomic OR or AND on the aligned 32-bit word that holds it (device
// allocations are rounded up to whole words), and the paint reads the old
// byte from that operation's answer: no update is lost and no thread reads
// a byte another one is writing.
//
// Lock-step: every kernel is one loop over the block's threads with no
// shared state; the walks are per thread and data-dependent, which the CPU
// device runs thread after thread.
#include "gpu/dispatch/kernels/cuda_intersect.h"
#include "gpu/dispatch/kernels/project_launch.h"
#include "platform/device/device_kernel.h"

namespace projection {

namespace {

constexpr std::uint8_t kSurface = 0x07;
constexpr std::uint8_t kNoHit = 0x70;
constexpr std::uint8_t kPaintStop = 0x30;
constexpr std::uint8_t kMark = 0x08;
constexpr std::uint8_t kPreview = 0x80;

__device__ __forceinline__ bool In_Roi(const Project_Args& a, const std::int32_t idx[3]) {
  return idx[0] >= a.roi_min[0] && idx[1] >= a.roi_min[1] && idx[2] >= a.roi_min[2] && idx[0] <= a.roi_max[0] &&
         idx[1] <= a.roi_max[1] && idx[2] <= a.roi_max[2];
}

__device__ __forceinline__ std::uint32_t Voxel_Index(const Project_Args& a, const std::int32_t idx[3]) {
  return (std::uint32_t(idx[2]) * std::uint32_t(a.res[1]) + std::uint32_t(idx[1])) * std::uint32_t(a.res[0]) +
         std::uint32_t(idx[0]);
}

// The walk record of ray `p` from where it enters the volume box; false
// when the ray misses the box.
__device__ __forceinline__ bool Enter(const Project_Args& a, const Pomu_Proj& p, Rays* r) {
  float pos[3] = {p.start[0], p.start[1], p.start[2]};
  float bmin[3], bmax[3];
  for (int k = 0; k < 3; ++k) {
    bmin[k] = a.org[k];
    bmax[k] = a.org[k] + float(a.res[k]) * a.inc;
  }
  if (DDDA_Origin(pos, p.dir, bmin, bmax, a.inc) == 0) return false;
  *r = DDDA_Param(pos, p.dir, bmin, bmax, a.inc);
  return true;
}

// Walks ray `p` voxel by voxel from where it enters the volume box while it
// stays inside, handing `visit` the linear index of each voxel inside the
// ROI; the walk ends when `visit` answers true. A functor rather than a
// lambda, so that nvcc needs no extended lambdas.
template <class Visit>
__device__ __forceinline__ void Walk(const Project_Args& a, const Pomu_Proj& p, Visit& visit) {
  Rays r;
  if (!Enter(a, p, &r)) return;
  // Each step crosses one boundary, so no walk takes more than the sum of the sizes.
  const long long limit = (long long)a.res[0] + a.res[1] + a.res[2] + 3;
  for (long long n = 0; n <= limit && DDDA_Inside(r, a.res[0], a.res[1], a.res[2]); ++n) {
    if (In_Roi(a, r.idx) && visit(Voxel_Index(a, r.idx))) return;
    if (!DDDA_Step(r)) return;
  }
}

// Sets (`set`) or clears `bits` of byte `k` of `bytes` through its aligned
// word; answers the byte as it was.
__device__ __forceinline__ std::uint8_t Byte_Change(std::uint8_t* bytes, std::uint32_t k, std::uint8_t bits,
                                                    bool set) {
  auto* word = reinterpret_cast<unsigned*>(bytes + (k & ~3u));
  const unsigned shift = (k & 3u) * 8u;
  const unsigned old = set ? atomicOr(word, unsigned(bits) << shift) : atomicAnd(word, ~(unsigned(bits) << shift));
  return std::uint8_t(old >> shift);
}

// The locate: the first surface voxel that is not excluded.
struct Find_Hit {
  const std::uint8_t* tags;
  std::uint32_t found = 0;
  bool hit = false;
  __device__ bool operator()(std::uint32_t k) {
    const std::uint8_t l = tags[k];
    hit = (l & kSurface) != 0 && (l & kNoHit) == 0;
    found = k;
    return hit;
  }
};

// The paint: the mark changed on every voxel up to the first surface voxel
// (as it was before the change) without 0x30.
struct Mark_Until_Surface {
  std::uint8_t* tags;
  bool set;
  __device__ bool operator()(std::uint32_t k) {
    const std::uint8_t l = Byte_Change(tags, k, kMark, set);
    return (l & kSurface) != 0 && (l & kPaintStop) == 0;
  }
};

}  // namespace

__global__ void Intersect_Brush(unsigned first_block, Project_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.count && (a.rays[i].state & 1) == 0) {
      Find_Hit find{a.tags};
      Walk(a, a.rays[i], find);
      if (find.hit) {
        atomicOr(a.flag_hit, 1u);
        a.rays[i].state = Proj_Ray_Hit;
        a.rays[i].index = find.found;
      }
    }
  }
}

__global__ void Paint_Brush(unsigned first_block, Project_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.count && a.rays[i].state == Proj_Ray_Hit) {
      Mark_Until_Surface paint{a.tags, a.mode != 0};
      Walk(a, a.rays[i], paint);
    }
  }
}

// Both clears (the mark in the labels, the preview in the work labels):
// `bits` cleared in each of `count` bytes of `tags`, one thread a byte.
__global__ void Projection_Clear(unsigned first_block, Project_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.count) a.tags[i] &= std::uint8_t(~a.clear_bits);
  }
}

__global__ void Projection_Preview(unsigned first_block, Project_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.count && a.rays[i].state == Proj_Ray_Hit) {
      const std::uint32_t k = a.rays[i].index;
      const std::uint32_t nx = std::uint32_t(a.res[0]), ny = std::uint32_t(a.res[1]);
      const std::int32_t x = std::int32_t(k % nx), y = std::int32_t((k / nx) % ny), z = std::int32_t(k / nx / ny);
      const std::int32_t s = a.sampling > 0 ? a.sampling : 1;
      const std::int32_t wx = (x - a.roi_min[0]) / s, wy = (y - a.roi_min[1]) / s, wz = (z - a.roi_min[2]) / s;
      // Hits lie inside the ROI, which the work volume covers at the
      // sampling step with its border of one voxel; the upper bounds are
      // checked all the same, since the ROI may have moved since the clip.
      if (wx > -2 && wy > -2 && wz > -2 && wx + 1 < a.wrk_res[0] && wy + 1 < a.wrk_res[1] && wz + 1 < a.wrk_res[2]) {
        const std::uint32_t w = (std::uint32_t(wz + 1) * std::uint32_t(a.wrk_res[1]) + std::uint32_t(wy + 1)) *
                                    std::uint32_t(a.wrk_res[0]) +
                                std::uint32_t(wx + 1);
        (void)Byte_Change(a.wrk_tags, w, kPreview, true);
      }
    }
  }
}

}  // namespace projection

#define PROJECT_LAUNCH(name, kernel)                                                                   \
  cudaError_t name(void* context, int first_block, int blocks, int threads, int /*count*/) {          \
    const Project_Args& a = *static_cast<const Project_Args*>(context);                               \
    VORLAN_LAUNCH(blocks, threads, 0, 0, projection::kernel)(static_cast<unsigned>(first_block), a); \
    return cudaGetLastError();                                                                        \
  }
PROJECT_LAUNCH(Project_Intersect_Launch, Intersect_Brush)
PROJECT_LAUNCH(Project_Paint_Launch, Paint_Brush)
PROJECT_LAUNCH(Project_Clear_Launch, Projection_Clear)
PROJECT_LAUNCH(Project_Preview_Launch, Projection_Preview)
