// The drawers' kernels: the indexed triangle lists and the voxel list
// expanded, one thread per item, into the flat arrays the GL buffers hold.
// Each item writes only its own slots, so there is nothing to share, no
// barrier and no atomic.
//
// Lock-step: one loop per kernel, so the CPU device vectorises across a
// block's threads and nvcc gets one item per thread. Indices read from the
// lists are checked before they address anything: a node index past the
// node count collapses its triangle onto the origin (a zero-area triangle
// draws nothing) and a voxel id past the work volume draws the voxel at
// the origin with a zero normal, instead of reading past a device array.
// Float-to-short conversions saturate (NaN as 0).
#include <cstdint>

#include "gpu/dispatch/kernels/draw_launch.h"
#include "platform/device/device_kernel.h"

namespace {

__device__ __forceinline__ void Corners(const Surface_Array_Args& a, unsigned t, float p[9]) {
  const std::uint32_t* i = a.ind + std::size_t(t) * 3;
  const bool ok = i[0] < a.nodes && i[1] < a.nodes && i[2] < a.nodes;
  for (int c = 0; c < 3; ++c) {
    const float* q = a.node + std::size_t(ok ? i[c] : 0) * 3;
    for (int k = 0; k < 3; ++k) p[3 * c + k] = ok ? q[k] : 0.0f;
  }
}

__device__ __forceinline__ std::int16_t Short_Of(float f) {
  if (f != f) return 0;
  if (f >= 32767.0f) return 32767;
  if (f <= -32768.0f) return -32768;
  return std::int16_t(f);
}

// A voxel's corner from its work index; false (corner 0) past the volume.
__device__ __forceinline__ bool Voxel_Corner(const Voxel_Array_Args& a, std::uint32_t id, std::int16_t v[3]) {
  const std::uint64_t plane = std::uint64_t(a.rx) * a.ry;
  if (plane == 0 || std::uint64_t(id) >= plane * a.rz) {
    v[0] = v[1] = v[2] = 0;
    return false;
  }
  const std::uint32_t z = std::uint32_t(id / plane);
  const std::uint32_t y = id / a.rx - z * a.ry;
  const std::uint32_t x = id - (id / a.rx) * a.rx;
  v[0] = std::int16_t(x), v[1] = std::int16_t(y), v[2] = std::int16_t(z);
  return true;
}

__device__ __forceinline__ void Voxel_Normal(const Voxel_Array_Args& a, unsigned i, std::int16_t n[3]) {
  const std::uint32_t id = a.id[i];
  if (a.flag[i] & 0x40) {
    for (int k = 0; k < 3; ++k) n[k] = Short_Of(a.clip[k] * 32000.0f);
    return;
  }
  const std::uint64_t count = std::uint64_t(a.rx) * a.ry * a.rz;
  const bool ok = std::uint64_t(id) < count;
  for (int k = 0; k < 3; ++k) n[k] = ok ? a.grd[std::size_t(id) * 3 + k] : std::int16_t(0);
}

}  // namespace

__global__ void Array_Vertex(Surface_Array_Args a, float* out) {
  VORLAN_LOCKSTEP();
  const unsigned base = blockIdx.x * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.n) {
      float p[9];
      Corners(a, i, p);
      float* o = out + std::size_t(i) * 9;
      for (int k = 0; k < 9; ++k) o[k] = p[k];
    }
  }
}

__global__ void Array_Normal(Surface_Array_Args a, float* out) {
  VORLAN_LOCKSTEP();
  const unsigned base = blockIdx.x * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.n) {
      float p[9];
      Corners(a, i, p);
      const float ux = p[6] - p[3], uy = p[7] - p[4], uz = p[8] - p[5];  // p2 − p1
      const float vx = p[0] - p[3], vy = p[1] - p[4], vz = p[2] - p[5];  // p0 − p1
      const float n[3] = {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
      float* o = out + std::size_t(i) * 9;
      for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k) o[3 * c + k] = n[k];
    }
  }
}

__global__ void Array_Color(Surface_Color_Args a, std::uint32_t* out) {
  VORLAN_LOCKSTEP();
  const unsigned base = blockIdx.x * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.n) {
      const std::uint8_t c = a.code[i];
      const std::uint32_t word = c >= 128 ? a.preview : a.table[c];
      std::uint32_t* o = out + std::size_t(i) * 3;
      o[0] = word, o[1] = word, o[2] = word;
    }
  }
}

__global__ void Array_1_Vertex(Voxel_Array_Args a, std::int16_t* out) {
  VORLAN_LOCKSTEP();
  const unsigned base = blockIdx.x * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.n) {
      std::int16_t v[3];
      (void)Voxel_Corner(a, a.id[i], v);
      std::int16_t* o = out + std::size_t(i) * 3;
      o[0] = v[0], o[1] = v[1], o[2] = v[2];
    }
  }
}

__global__ void Array_2_Vertex(Voxel_Array_Args a, std::int16_t* out) {
  VORLAN_LOCKSTEP();
  const unsigned base = blockIdx.x * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.n) {
      std::int16_t v[3];
      (void)Voxel_Corner(a, a.id[i], v);
      std::int16_t* o = out + std::size_t(i) * 36;
      for (unsigned k = 0; k < 3; ++k) {
        const std::uint64_t side = (a.view >> k) & 1u ? Voxel_Quad_Back : Voxel_Quad_Front;
        for (unsigned c = 0; c < 4; ++c) {
          const unsigned d = unsigned(side >> (3 * (4 * k + c))) & 7u;
          std::int16_t* q = o + (4 * k + c) * 3;
          q[0] = std::int16_t(v[0] + (d & 1u));
          q[1] = std::int16_t(v[1] + ((d >> 1) & 1u));
          q[2] = std::int16_t(v[2] + ((d >> 2) & 1u));
        }
      }
    }
  }
}

__global__ void Array_1_Normal(Voxel_Array_Args a, std::int16_t* out) {
  VORLAN_LOCKSTEP();
  const unsigned base = blockIdx.x * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.n) {
      std::int16_t n[3];
      Voxel_Normal(a, i, n);
      std::int16_t* o = out + std::size_t(i) * 3;
      o[0] = n[0], o[1] = n[1], o[2] = n[2];
    }
  }
}

__global__ void Array_2_Normal(Voxel_Array_Args a, std::int16_t* out) {
  VORLAN_LOCKSTEP();
  const unsigned base = blockIdx.x * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.n) {
      std::int16_t n[3];
      Voxel_Normal(a, i, n);
      std::int16_t* o = out + std::size_t(i) * 36;
      for (int c = 0; c < 12; ++c) o[3 * c] = n[0], o[3 * c + 1] = n[1], o[3 * c + 2] = n[2];
    }
  }
}

__global__ void Array_2_Color(std::uint32_t n, const std::uint32_t* col, std::uint32_t* out) {
  VORLAN_LOCKSTEP();
  const unsigned base = blockIdx.x * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < n) {
      const std::uint32_t word = col[i];
      std::uint32_t* o = out + std::size_t(i) * 12;
      for (int c = 0; c < 12; ++c) o[c] = word;
    }
  }
}

namespace {

// One grid of ceil(n / threads) blocks of `Kernel`.
template <auto Kernel, typename... Args>
cudaError_t Launch_Items(std::uint32_t n, int threads, Args... args) {
  const unsigned blocks = unsigned((std::uint64_t(n) + unsigned(threads) - 1) / unsigned(threads));
  VORLAN_LAUNCH(blocks, threads, 0, 0, Kernel)(args...);
  return cudaGetLastError();
}

}  // namespace

cudaError_t Array_Vertex_Launch(const Surface_Array_Args& a, float* out, int threads) {
  return Launch_Items<Array_Vertex>(a.n, threads, a, out);
}
cudaError_t Array_Normal_Launch(const Surface_Array_Args& a, float* out, int threads) {
  return Launch_Items<Array_Normal>(a.n, threads, a, out);
}
cudaError_t Array_Color_Launch(const Surface_Color_Args& a, std::uint32_t* out, int threads) {
  return Launch_Items<Array_Color>(a.n, threads, a, out);
}
cudaError_t Array_1_Vertex_Launch(const Voxel_Array_Args& a, std::int16_t* out, int threads) {
  return Launch_Items<Array_1_Vertex>(a.n, threads, a, out);
}
cudaError_t Array_2_Vertex_Launch(const Voxel_Array_Args& a, std::int16_t* out, int threads) {
  return Launch_Items<Array_2_Vertex>(a.n, threads, a, out);
}
cudaError_t Array_1_Normal_Launch(const Voxel_Array_Args& a, std::int16_t* out, int threads) {
  return Launch_Items<Array_1_Normal>(a.n, threads, a, out);
}
cudaError_t Array_2_Normal_Launch(const Voxel_Array_Args& a, std::int16_t* out, int threads) {
  return Launch_Items<Array_2_Normal>(a.n, threads, a, out);
}
cudaError_t Array_2_Color_Launch(std::uint32_t n, const std::uint32_t* col, std::uint32_t* out, int threads) {
  return Launch_Items<Array_2_Color>(n, threads, n, col, out);
}
