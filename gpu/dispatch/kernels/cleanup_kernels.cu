// The surface cleanup kernels. Surfaces are numbered from the node labels
// the host settles (each node labelled with the smallest node of its
// surface): a mark at each label, a prefix scan, and every triangle takes
// the rank of its first node's label. The deletion floods verdicts through
// the inside of the work volume from the voxels the surfaces pass through;
// each pass reads one verdict buffer and writes the other, so where keep
// and delete meet decides the same way on every device, and keep wins a
// voxel both reach in the same pass.
//
// Lock-step: one loop over the block's threads; the flood's count of new
// deletions goes through a shared array to the block's first thread.
#include "gpu/dispatch/kernels/cleanup_launch.h"
#include "gpu/dispatch/kernels/cuda_intersect.h"
#include "platform/device/device_kernel.h"
#include "platform/device/device_grid_word.h"

namespace {

constexpr unsigned kMaxThreads = 1024;
constexpr std::uint32_t kNoLabel = 0xFFFFFFFFu;
constexpr std::uint8_t kDelete = 0x10;
constexpr std::uint8_t kSelected = 128;

// A triangle whose node numbers all name nodes of the list.
__device__ __forceinline__ bool Poly_Valid(const Cleanup_Args& a, std::uint32_t p) {
  const std::uint32_t* n = a.poly_ind + 3 * std::size_t(p);
  return n[0] < a.node_nb && n[1] < a.node_nb && n[2] < a.node_nb;
}

__device__ __forceinline__ bool Selected(const Cleanup_Args& a, std::uint32_t s) {
  for (std::uint32_t k = 0; k < a.sel_nb; ++k)
    if (a.selection[k] == s) return true;
  return false;
}

}  // namespace

__global__ void Clean_Step_1(unsigned first_block, Cleanup_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned p = base + t;
    if (p < a.count && Poly_Valid(a, p))
      for (unsigned j = 0; j < 3; ++j) {
        const std::uint32_t k = a.poly_ind[3 * std::size_t(p) + j];
        vorlan_device::Grid_Store(a.label + k, k);  // a node of several triangles: each writes it
      }
  }
}

__global__ void Clean_Step_4(unsigned first_block, Cleanup_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned k = base + t;
    if (k < a.count && a.label[k] < a.node_nb) vorlan_device::Grid_Store(a.rank + a.label[k], 1u);
  }
}

__global__ void Clean_Step_6(unsigned first_block, Cleanup_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned p = base + t;
    if (p < a.count) {
      const std::uint32_t l = Poly_Valid(a, p) ? a.label[a.poly_ind[3 * std::size_t(p)]] : kNoLabel;
      a.srf_poly[p] = l < a.node_nb ? a.rank[l] + 1 : 0;
    }
  }
}

// The work voxel of each triangle's centroid keeps the largest surface
// number that lands in it.
__global__ void Clean_Wrk_Srf_1(unsigned first_block, Cleanup_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned p = base + t;
    if (p < a.count && Poly_Valid(a, p) && a.srf_poly[p] != 0) {
      const std::uint32_t* n = a.poly_ind + 3 * std::size_t(p);
      const float* p0 = a.node_pos + 3 * std::size_t(n[0]);
      const float* p1 = a.node_pos + 3 * std::size_t(n[1]);
      const float* p2 = a.node_pos + 3 * std::size_t(n[2]);
      const std::uint32_t res[3] = {a.rx, a.ry, a.rz};
      std::uint32_t at[3];
      bool in = true;
      for (unsigned c = 0; c < 3; ++c) {
        const float m = ((p0[c] + p1[c]) + p2[c]) / 3.0f;
        // Truncated toward zero; a coordinate that is not a number, or
        // outside the volume after truncation, lands nowhere.
        in = in && m > -1.0f && m < float(res[c]);
        at[c] = in ? std::uint32_t(m < 0.0f ? 0.0f : m) : 0u;
        in = in && at[c] < res[c];
      }
      if (in) atomicMax(a.srf_wrk + (std::size_t(at[2]) * a.ry + at[1]) * a.rx + at[0], a.srf_poly[p]);
    }
  }
}

// Both faces count: the pick is of what is seen, and a piece seen from
// inside (the view inside the volume) shows its back faces.
__global__ void Intersect_Cursor_Poly(unsigned first_block, Cleanup_Poly_Ray_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned p = base + t;
    if (p < a.count) {
      float hit = Cleanup_No_Hit;
      const std::uint32_t* n = a.poly_ind + 3 * std::size_t(p);
      if (n[0] < a.node_nb && n[1] < a.node_nb && n[2] < a.node_nb) {
        const float* p0 = a.node_pos + 3 * std::size_t(n[0]);
        const float* p1 = a.node_pos + 3 * std::size_t(n[1]);
        const float* p2 = a.node_pos + 3 * std::size_t(n[2]);
        const float e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        const float e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
        const float q[3] = {a.dir[1] * e2[2] - a.dir[2] * e2[1], a.dir[2] * e2[0] - a.dir[0] * e2[2],
                            a.dir[0] * e2[1] - a.dir[1] * e2[0]};
        const float det = e1[0] * q[0] + e1[1] * q[1] + e1[2] * q[2];
        if (det > 1e-12f || det < -1e-12f) {
          const float inv = 1.0f / det;
          const float s[3] = {a.org[0] - p0[0], a.org[1] - p0[1], a.org[2] - p0[2]};
          const float u = (s[0] * q[0] + s[1] * q[1] + s[2] * q[2]) * inv;
          const float r[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
          const float v = (a.dir[0] * r[0] + a.dir[1] * r[1] + a.dir[2] * r[2]) * inv;
          const float d = (e2[0] * r[0] + e2[1] * r[1] + e2[2] * r[2]) * inv;
          if (u >= 0.0f && v >= 0.0f && u + v <= 1.0f && d >= 0.0f) hit = d;
        }
      }
      a.hit_t[p] = hit;
    }
  }
}

__global__ void Color_Select(unsigned first_block, Cleanup_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned p = base + t;
    if (p < a.count) {
      const std::uint32_t s = a.srf_poly[p];
      a.col[p] = Selected(a, s) ? kSelected : (a.plain != 0 ? std::uint8_t(0) : std::uint8_t(10 + s % 118));
    }
  }
}

__global__ void Cleanup_Del_Mark(unsigned first_block, Cleanup_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned v = base + t;
    if (v < a.count) {
      const std::uint32_t s = a.srf_wrk[v];
      std::int8_t verdict = Cleanup_Undecided;
      if (s != 0) {
        const bool keep = Selected(a, s) == (a.sel_mode == 0);
        verdict = keep ? Cleanup_Keep : Cleanup_Delete;
      } else if ((a.wrk_tag[v] & kDelete) || !(a.wrk_tag[v] & 0x0F)) {
        verdict = Cleanup_Blocked;
      }
      a.verdict[v] = verdict;
    }
  }
}

__global__ void Cleanup_Del_Flood(unsigned first_block, Cleanup_Args a) {
  VORLAN_LOCKSTEP();
  __shared__ std::uint32_t stored[kMaxThreads];
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned v = base + t;
    std::uint32_t n = 0;
    if (v < a.count) {
      std::int8_t d = a.verdict_in[v];
      if (d == Cleanup_Undecided) {
        const std::uint32_t x = v % a.rx, row = v / a.rx, y = row % a.ry, z = row / a.ry;
        const std::size_t sy = a.rx, sz = std::size_t(a.rx) * a.ry;
        const std::int8_t* in = a.verdict_in;
        std::int8_t best = 0;
        if (x > 0 && in[v - 1] > best) best = in[v - 1];
        if (x + 1 < a.rx && in[v + 1] > best) best = in[v + 1];
        if (y > 0 && in[v - sy] > best) best = in[v - sy];
        if (y + 1 < a.ry && in[v + sy] > best) best = in[v + sy];
        if (z > 0 && in[v - sz] > best) best = in[v - sz];
        if (z + 1 < a.rz && in[v + sz] > best) best = in[v + sz];
        d = best;
        n = best == Cleanup_Delete ? 1u : 0u;
      }
      a.verdict[v] = d;
    }
    stored[t] = n;
  }
  VORLAN_EACH_THREAD(t) {
    if (t == 0) {
      std::uint32_t sum = 0;
      for (unsigned l = 0; l < blockDim.x; ++l) sum += stored[l];
      if (sum != 0) atomicAdd(a.change, sum);
    }
  }
}

// A deleted work voxel marks its block of GPU voxels, cut at the volume.
__global__ void Cleanup_Del_Work(unsigned first_block, Cleanup_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned v = base + t;
    if (v < a.count && a.verdict[v] == Cleanup_Delete) {
      const std::uint32_t row = v / a.rx;
      const std::int64_t w[3] = {std::int64_t(v % a.rx), std::int64_t(row % a.ry), std::int64_t(row / a.ry)};
      std::int64_t lo[3], hi[3];
      bool in = true;
      for (unsigned c = 0; c < 3; ++c) {
        lo[c] = (w[c] - 1) * std::int64_t(a.sampling) + a.roi_min[c];
        hi[c] = lo[c] + a.sampling < std::int64_t(a.car_res[c]) ? lo[c] + a.sampling : std::int64_t(a.car_res[c]);
        in = in && lo[c] >= 0 && lo[c] < std::int64_t(a.car_res[c]);
      }
      if (in)
        for (std::int64_t z = lo[2]; z < hi[2]; ++z)
          for (std::int64_t y = lo[1]; y < hi[1]; ++y)
            for (std::int64_t x = lo[0]; x < hi[0]; ++x) {
              std::uint8_t& tag =
                  a.car_tag[(std::size_t(z) * a.car_res[1] + std::size_t(y)) * a.car_res[0] + std::size_t(x)];
              tag = std::uint8_t(tag | kDelete);
            }
    }
  }
}

// The walk of the shared ray set-up, stopping at the first voxel that
// carries a surface number instead of at a solid label.
__device__ std::uint32_t DDDA_Surf(Rays& r, const std::int32_t res[3], const std::uint32_t* srf) {
  const long long limit = (long long)res[0] + res[1] + res[2] + 3;
  for (long long n = 0; n <= limit; ++n) {
    if (!DDDA_Inside(r, res[0], res[1], res[2])) return 0;
    const std::uint32_t id = srf[(std::size_t(r.idx[2]) * res[1] + r.idx[1]) * res[0] + r.idx[0]];
    if (id != 0) return id;
    if (DDDA_Step(r) == 0) return 0;
  }
  return 0;
}

__global__ void Intersect_Cursor(Cleanup_Ray_Args a) {
  *a.surf_id = 0;
  float pos[3] = {a.org[0], a.org[1], a.org[2]};
  float bmin[3], bmax[3];
  for (int k = 0; k < 3; ++k) {
    bmin[k] = a.box_org[k];
    bmax[k] = a.box_org[k] + float(a.res[k]) * a.inc;
  }
  if (DDDA_Origin(pos, a.dir, bmin, bmax, a.inc) == 0) return;
  Rays r = DDDA_Param(pos, a.dir, bmin, bmax, a.inc);
  *a.surf_id = DDDA_Surf(r, a.res, a.srf_wrk);
}

cudaError_t Intersect_Cursor_Launch(const Cleanup_Ray_Args& a) {
  VORLAN_LAUNCH(1, 1, 0, 0, Intersect_Cursor)(a);
  return cudaGetLastError();
}

#define CLEANUP_LAUNCH(kernel)                                                                          \
  cudaError_t kernel##_Launch(void* context, int first_block, int blocks, int threads, int /*count*/) { \
    const Cleanup_Args& a = *static_cast<const Cleanup_Args*>(context);                                 \
    VORLAN_LAUNCH(blocks, threads, 0, 0, kernel)(static_cast<unsigned>(first_block), a);                \
    return cudaGetLastError();                                                                          \
  }
CLEANUP_LAUNCH(Clean_Step_1)
CLEANUP_LAUNCH(Clean_Step_4)
CLEANUP_LAUNCH(Clean_Step_6)
CLEANUP_LAUNCH(Clean_Wrk_Srf_1)
CLEANUP_LAUNCH(Color_Select)

cudaError_t Intersect_Cursor_Poly_Launch(void* context, int first_block, int blocks, int threads, int /*count*/) {
  const Cleanup_Poly_Ray_Args& a = *static_cast<const Cleanup_Poly_Ray_Args*>(context);
  VORLAN_LAUNCH(blocks, threads, 0, 0, Intersect_Cursor_Poly)(static_cast<unsigned>(first_block), a);
  return cudaGetLastError();
}
CLEANUP_LAUNCH(Cleanup_Del_Mark)
CLEANUP_LAUNCH(Cleanup_Del_Flood)
CLEANUP_LAUNCH(Cleanup_Del_Work)
