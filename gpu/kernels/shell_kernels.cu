// The kernels of the marching-cubes surface build. The build never uses an
// atomic operation: every cube marks the edges its triangles use in the
// per-voxel edge maps (many cubes may write the same 1 there), every voxel
// turns its marked edges into fractions and counts them, a prefix scan over
// the counts of each group of 32 items numbers the nodes and triangles, and
// the last two kernels write each node and triangle once, at a place that
// depends only on the volume. The lists therefore come out the same on
// every device and for every block size.
//
// Lock-step: each kernel's thread loops have no barrier inside; what one
// thread hands to another (its count, for the ranks within its group) goes
// through shared arrays between the loops. The ranks are then a short walk
// over the group's 32 entries by its first thread, cheaper on the CPU device
// than the warp votes a GPU would use and the same on both.
#include <cmath>
#include <cstring>
#include <type_traits>

#include "gpu/kernels/shell_launch.h"
#include "platform/device/device_kernel.h"

namespace {

// Largest block the kernels accept; the stage launches 256.
constexpr unsigned kMaxThreads = 1024;

// The main inside test: threshold or fill unless deleted, or hole, or
// project; optimize cancels all.
__device__ __forceinline__ bool Inside(std::uint8_t t, std::uint8_t mask) {
  if (mask != 0) return (t & mask) != 0;
  return ((((t & 0x05) != 0) && !(t & 0x10)) || (t & 0x0A) != 0) && !(t & 0x20);
}

// Step to the far end of an edge along axis a (0 x, 1 y, 2 z).
__device__ __forceinline__ std::size_t Axis_Step(unsigned a, std::uint32_t rx, std::uint32_t ry) {
  return a == 0 ? 1 : (a == 1 ? std::size_t(rx) : std::size_t(rx) * ry);
}

// Start voxel of edge code e of the cube whose corner 0 is voxel c0.
__device__ __forceinline__ std::size_t Edge_Start(unsigned e, std::size_t c0, std::uint32_t rx, std::uint32_t ry) {
  const unsigned axis = (e >> 2) - 1;
  const std::size_t sx = 1, sy = rx, sz = std::size_t(rx) * ry;
  const std::size_t s0 = axis == 0 ? sy : sx;  // first other axis
  const std::size_t s1 = axis == 2 ? sy : sz;  // second other axis
  return c0 + ((e & 1) ? s0 : 0) + ((e & 2) ? s1 : 0);
}

__device__ __forceinline__ unsigned Face_Count(const std::uint16_t* face, unsigned k) { return face[4 * k] >> 12; }

__device__ __forceinline__ unsigned Face_Vertex(const std::uint16_t* entry, unsigned t, unsigned v) {
  return t < 4 ? (entry[t] >> (8 - 4 * v)) & 0xFu : (entry[v + 1] >> 12) & 0xFu;
}

// The 24-bit fraction q of the edge from voxel v to voxel w: the grey levels
// cross the threshold there, or the middle where an end carries an edit bit
// or the levels are equal (or are not numbers). Never 0.
__device__ __forceinline__ std::uint32_t Edge_Fraction(const Shell_Args& a, std::size_t v, std::size_t w) {
  constexpr std::uint32_t kMiddle = 8388607u;
  if (a.inside_mask != 0 || ((a.tag[v] | a.tag[w]) & 0x7E) != 0) return kMiddle;
  const float gv = a.gli[v], gw = a.gli[w];
  if (gv == gw) return kMiddle;
  float t = (a.threshold - gv) / (gw - gv);
  if (t != t) return kMiddle;
  if (t < 0.001f) t = 0.001f;
  if (t > 0.999f) return 16760438u;
  return static_cast<std::uint32_t>(t * 16777215.0f);
}

// f = q * s with s of bit pattern 0x33800001, added to the coordinate in one
// rounding.
__device__ __forceinline__ float Node_Coord(std::uint32_t q, std::uint32_t c) {
  constexpr std::uint32_t kBits = 0x33800001u;
#if defined(__CUDACC__)
  const float s = __int_as_float(int(kBits));
#else
  float s;
  std::memcpy(&s, &kBits, sizeof s);
#endif
  return fmaf(static_cast<float>(q), s, static_cast<float>(c));
}

// Corner 0 voxel of cube c.
__device__ __forceinline__ std::size_t Cube_Corner(std::uint32_t c, std::uint32_t rx, std::uint32_t ry) {
  const std::uint32_t cx = rx - 1, cy = ry - 1;
  const std::uint32_t x = c % cx, row = c / cx;
  const std::uint32_t y = row % cy, z = row / cy;
  return (std::size_t(z) * ry + y) * rx + x;
}

__device__ __forceinline__ unsigned Cube_Case(const Shell_Args& a, std::size_t v) {
  const std::size_t sy = a.rx, sz = std::size_t(a.rx) * a.ry;
  const std::uint8_t* p = a.tag + v;
  const std::uint8_t m = a.inside_mask;
  return unsigned(Inside(p[0], m)) | unsigned(Inside(p[1], m)) << 1 | unsigned(Inside(p[sy + 1], m)) << 2 |
         unsigned(Inside(p[sy], m)) << 3 | unsigned(Inside(p[sz], m)) << 4 | unsigned(Inside(p[sz + 1], m)) << 5 |
         unsigned(Inside(p[sz + sy + 1], m)) << 6 | unsigned(Inside(p[sz + sy], m)) << 7;
}


// What every kernel does per group of 32 items, run by the group's first
// thread t over the shared array `lane` (its block of `block` threads):
// Group_Sum adds up the group's values (`pick` selects what is summed),
// Group_Rank turns each value into the number before it plus `start`, so
// that item l of the group is numbered after the items below it.
template <typename T, typename Pick>
__device__ __forceinline__ unsigned Group_Sum(const T* lane, unsigned t, unsigned block, Pick pick) {
  unsigned sum = 0;
  for (unsigned l = 0; l < Shell_Group && t + l < block; ++l) sum += pick(lane[t + l]);
  return sum;
}

template <typename T>
__device__ __forceinline__ void Group_Rank(T* lane, unsigned t, unsigned block, std::uint32_t start) {
  std::uint32_t next = start;
  for (unsigned l = 0; l < Shell_Group && t + l < block; ++l) {
    const std::uint32_t here = lane[t + l];
    lane[t + l] = next;
    next += here;
  }
}

// The group's first thread, for a group holding at least one item.
__device__ __forceinline__ bool Group_Head(unsigned t, unsigned base, std::uint32_t count) {
  return t % Shell_Group == 0 && base + t < count;
}

}  // namespace

// Rec is the main surface's Vox_Info or a mask's Vox_Info_2, which keeps
// only the case (its count stays 0: nothing edits a mask surface in place).
template <typename Rec>
__global__ void Marching_Cube(unsigned first_block, Shell_Args a, Rec* vox) {
  VORLAN_LOCKSTEP();
  __shared__ std::uint8_t count[kMaxThreads];
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned c = base + t;
    unsigned n = 0;
    if (c < a.count) {
      const std::size_t v = Cube_Corner(c, a.rx, a.ry);
      const unsigned k = Cube_Case(a, v);
      vox[c].ident = std::uint8_t(k);
      vox[c].count = 0;
      const std::uint16_t* entry = a.face + 4 * k;
      n = Face_Count(a.face, k);
      for (unsigned i = 0; i < n; ++i)
        for (unsigned j = 0; j < 3; ++j) {
          const unsigned e = Face_Vertex(entry, i, j);
          a.map[(e >> 2) - 1][Edge_Start(e, v, a.rx, a.ry)] = 1;
        }
    }
    count[t] = std::uint8_t(n);
  }
  VORLAN_EACH_THREAD(t) {
    if (Group_Head(t, base, a.count))
      a.poly_index[(base + t) / Shell_Group] = Group_Sum(count, t, blockDim.x, [](std::uint8_t n) { return unsigned(n); });
  }
}

__global__ void Node_Offsets(unsigned first_block, Shell_Args a) {
  VORLAN_LOCKSTEP();
  __shared__ std::uint8_t has[kMaxThreads];
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned v = base + t;
    unsigned bits = 0;
    if (v < a.count) {
      for (unsigned axis = 0; axis < 3; ++axis) {
        std::uint32_t* entry = a.map[axis] + v;
        if (*entry != 0) {
          *entry = Edge_Fraction(a, v, v + Axis_Step(axis, a.rx, a.ry));
          bits |= 1u << axis;
        }
      }
    }
    has[t] = std::uint8_t(bits);
  }
  VORLAN_EACH_THREAD(t) {
    if (Group_Head(t, base, a.count)) {
      std::uint32_t* out = a.node_index + 3 * std::size_t((base + t) / Shell_Group);
      for (unsigned axis = 0; axis < 3; ++axis)
        out[axis] = Group_Sum(has, t, blockDim.x, [axis](std::uint8_t b) { return (b >> axis) & 1u; });
    }
  }
}

__global__ void Node_Store(unsigned first_block, Shell_Args a) {
  VORLAN_LOCKSTEP();
  __shared__ std::uint32_t rank[3][kMaxThreads];
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned v = base + t;
    for (unsigned axis = 0; axis < 3; ++axis) rank[axis][t] = v < a.count && a.map[axis][v] != 0;
  }
  // Node numbers: the group's first node of the axis plus the lanes below.
  VORLAN_EACH_THREAD(t) {
    if (Group_Head(t, base, a.count)) {
      const std::uint32_t* first = a.node_index + 3 * std::size_t((base + t) / Shell_Group);
      for (unsigned axis = 0; axis < 3; ++axis) Group_Rank(rank[axis], t, blockDim.x, first[axis]);
    }
  }
  VORLAN_EACH_THREAD(t) {
    const unsigned v = base + t;
    if (v < a.count) {
      const std::uint32_t x = v % a.rx, row = v / a.rx;
      const std::uint32_t y = row % a.ry, z = row / a.ry;
      for (unsigned axis = 0; axis < 3; ++axis) {
        std::uint32_t* entry = a.map[axis] + v;
        const std::uint32_t q = *entry;
        if (q != 0) {
          const std::uint32_t node = rank[axis][t];
          float* p = a.node_pos + 3 * std::size_t(node);
          p[0] = axis == 0 ? Node_Coord(q, x) : float(x);
          p[1] = axis == 1 ? Node_Coord(q, y) : float(y);
          p[2] = axis == 2 ? Node_Coord(q, z) : float(z);
          *entry = node + 1;
        }
      }
    }
  }
}

template <typename Rec>
__global__ void Poly_Store(unsigned first_block, Shell_Args a, Rec* vox) {
  VORLAN_LOCKSTEP();
  __shared__ std::uint32_t first[kMaxThreads];
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned c = base + t;
    first[t] = c < a.count ? Face_Count(a.face, vox[c].ident) : 0;
  }
  VORLAN_EACH_THREAD(t) {
    if (Group_Head(t, base, a.count)) Group_Rank(first, t, blockDim.x, a.poly_index[(base + t) / Shell_Group]);
  }
  VORLAN_EACH_THREAD(t) {
    const unsigned c = base + t;
    if (c < a.count) {
      Rec& info = vox[c];
      const unsigned k = info.ident;
      const unsigned n = Face_Count(a.face, k);
      const std::uint16_t* entry = a.face + 4 * k;
      const std::size_t v = Cube_Corner(c, a.rx, a.ry);
      std::uint32_t p = first[t];
      if constexpr (std::is_same_v<Rec, Vox_Info>) info.count = std::uint8_t(n);
      for (unsigned i = 0; i < n; ++i, ++p) {
        if constexpr (std::is_same_v<Rec, Vox_Info>) info.poly[i] = p;
        for (unsigned j = 0; j < 3; ++j) {
          const unsigned e = Face_Vertex(entry, i, j);
          a.poly_ind[3 * std::size_t(p) + j] = a.map[(e >> 2) - 1][Edge_Start(e, v, a.rx, a.ry)] - 1;
        }
      }
    }
  }
}

cudaError_t Marching_Cube_Launch(void* context, int first_block, int blocks, int threads, int /*count*/) {
  const Shell_Args& a = *static_cast<const Shell_Args*>(context);
  VORLAN_LAUNCH(blocks, threads, 0, 0, Marching_Cube<Vox_Info>)(static_cast<unsigned>(first_block), a, a.vox);
  return cudaGetLastError();
}

cudaError_t Marching_Cube_Mask_Launch(void* context, int first_block, int blocks, int threads, int /*count*/) {
  const Shell_Args& a = *static_cast<const Shell_Args*>(context);
  VORLAN_LAUNCH(blocks, threads, 0, 0, Marching_Cube<Vox_Info_2>)(static_cast<unsigned>(first_block), a, a.vox_mask);
  return cudaGetLastError();
}

cudaError_t Node_Offsets_Launch(void* context, int first_block, int blocks, int threads, int /*count*/) {
  const Shell_Args& a = *static_cast<const Shell_Args*>(context);
  VORLAN_LAUNCH(blocks, threads, 0, 0, Node_Offsets)(static_cast<unsigned>(first_block), a);
  return cudaGetLastError();
}

cudaError_t Node_Store_Launch(void* context, int first_block, int blocks, int threads, int /*count*/) {
  const Shell_Args& a = *static_cast<const Shell_Args*>(context);
  VORLAN_LAUNCH(blocks, threads, 0, 0, Node_Store)(static_cast<unsigned>(first_block), a);
  return cudaGetLastError();
}

cudaError_t Poly_Store_Launch(void* context, int first_block, int blocks, int threads, int /*count*/) {
  const Shell_Args& a = *static_cast<const Shell_Args*>(context);
  VORLAN_LAUNCH(blocks, threads, 0, 0, Poly_Store<Vox_Info>)(static_cast<unsigned>(first_block), a, a.vox);
  return cudaGetLastError();
}

cudaError_t Poly_Store_Mask_Launch(void* context, int first_block, int blocks, int threads, int /*count*/) {
  const Shell_Args& a = *static_cast<const Shell_Args*>(context);
  VORLAN_LAUNCH(blocks, threads, 0, 0, Poly_Store<Vox_Info_2>)(static_cast<unsigned>(first_block), a, a.vox_mask);
  return cudaGetLastError();
}

// ---- The update of a box ------------------------------------------------
//
// The same rules on the cubes of a box: the cases there are recomputed, the
// triangles of the cubes whose case changed are dropped and the list
// compacted, the edges now in use get their node moved (an old one) or
// appended (a new one), and the new triangles are appended. Only the edge
// marks of the node region are written by several threads (an atomic OR);
// every count is per group of 32 items as in the full build.

namespace {

// Global cube and corner voxel of region cube l.
__device__ __forceinline__ void Region_Cube(const Shell_Region_Args& r, unsigned l, std::uint32_t* c, std::size_t* v) {
  const std::uint32_t lx = l % r.nx, row = l / r.nx;
  const std::uint32_t x = r.x0 + lx, y = r.y0 + row % r.ny, z = r.z0 + row / r.ny;
  *c = (z * (r.s.ry - 1) + y) * (r.s.rx - 1) + x;
  *v = (std::size_t(z) * r.s.ry + y) * r.s.rx + x;
}

// Node-region index of global voxel v.
__device__ __forceinline__ std::uint32_t Region_Node(const Shell_Region_Args& r, std::size_t v) {
  const std::uint32_t x = std::uint32_t(v % r.s.rx), row = std::uint32_t(v / r.s.rx);
  const std::uint32_t y = row % r.s.ry, z = row / r.s.ry;
  return ((z - r.z0) * r.my + (y - r.y0)) * r.mx + (x - r.x0);
}

// Global voxel and its coordinates of node-region voxel i.
__device__ __forceinline__ std::size_t Region_Voxel(const Shell_Region_Args& r, unsigned i, std::uint32_t* xyz) {
  const std::uint32_t lx = i % r.mx, row = i / r.mx;
  xyz[0] = r.x0 + lx, xyz[1] = r.y0 + row % r.my, xyz[2] = r.z0 + row / r.my;
  return (std::size_t(xyz[2]) * r.s.ry + xyz[1]) * r.s.rx + xyz[0];
}

// The new triangles of region cube l: its case's count when the case changed.
__device__ __forceinline__ unsigned Region_New(const Shell_Region_Args& r, unsigned l, std::uint32_t c) {
  const unsigned k = r.cube_ident[l];
  return r.s.vox[c].ident != k ? Face_Count(r.s.face, k) : 0;
}

}  // namespace

__global__ void Marching_Cube_Geom(unsigned first_block, Shell_Region_Args r) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned l = base + t;
    if (l < r.s.count) {
      std::uint32_t c;
      std::size_t v;
      Region_Cube(r, l, &c, &v);
      r.cube_ident[l] = std::uint8_t(Cube_Case(r.s, v));
    }
  }
}

__global__ void Marching_Cube_Update(unsigned first_block, Shell_Region_Args r) {
  VORLAN_LOCKSTEP();
  __shared__ std::uint8_t count[kMaxThreads];
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned l = base + t;
    unsigned n = 0;
    if (l < r.s.count) {
      std::uint32_t c;
      std::size_t v;
      Region_Cube(r, l, &c, &v);
      const unsigned k = r.cube_ident[l];
      const std::uint16_t* entry = r.s.face + 4 * k;
      const unsigned used = Face_Count(r.s.face, k);
      for (unsigned i = 0; i < used; ++i)
        for (unsigned j = 0; j < 3; ++j) {
          const unsigned e = Face_Vertex(entry, i, j);
          atomicOr(r.node_flag + Region_Node(r, Edge_Start(e, v, r.s.rx, r.s.ry)), 1u << ((e >> 2) - 1));
        }
      Vox_Info& info = r.s.vox[c];
      if (info.ident != k) {
        for (unsigned i = 0; i < info.count; ++i) r.poly_flag[info.poly[i]] = 1;
        info.count = 0;
        n = used;
      }
    }
    count[t] = std::uint8_t(n);
  }
  VORLAN_EACH_THREAD(t) {
    if (Group_Head(t, base, r.s.count))
      r.s.poly_index[(base + t) / Shell_Group] = Group_Sum(count, t, blockDim.x, [](std::uint8_t n) { return unsigned(n); });
  }
}

__global__ void Polygon_Update_Vox(unsigned first_block, Shell_Region_Args r) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned c = base + t;
    if (c < r.s.count) {
      Vox_Info& info = r.s.vox[c];
      for (unsigned i = 0; i < info.count; ++i) info.poly[i] -= r.poly_flag[info.poly[i]];
    }
  }
}

__global__ void Node_Visit_Existing(unsigned first_block, Shell_Region_Args r) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < r.s.count && r.node_flag[i] != 0) {
      std::uint32_t xyz[3];
      const std::size_t v = Region_Voxel(r, i, xyz);
      std::uint32_t bits = r.node_flag[i];
      for (unsigned axis = 0; axis < 3; ++axis) {
        const std::uint32_t e = r.s.map[axis][v];
        if ((bits >> axis & 1u) && e != 0) {
          const std::uint32_t q = Edge_Fraction(r.s, v, v + Axis_Step(axis, r.s.rx, r.s.ry));
          r.s.node_pos[3 * std::size_t(e - 1) + axis] = Node_Coord(q, xyz[axis]);
          bits &= ~(1u << axis);
        }
      }
      r.node_flag[i] = bits;
    }
  }
}

__global__ void Node_Visit_New(unsigned first_block, Shell_Region_Args r) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < r.s.count && r.node_flag[i] != 0) {
      std::uint32_t xyz[3];
      const std::size_t v = Region_Voxel(r, i, xyz);
      for (unsigned axis = 0; axis < 3; ++axis)
        if (r.node_flag[i] >> axis & 1u)
          r.s.map[axis][v] = Edge_Fraction(r.s, v, v + Axis_Step(axis, r.s.rx, r.s.ry));
    }
  }
  VORLAN_EACH_THREAD(t) {
    if (Group_Head(t, base, r.s.count)) {
      // The flags of the block's items, which may stop before the block does.
      const unsigned items = r.s.count - base < blockDim.x ? r.s.count - base : blockDim.x;
      std::uint32_t* out = r.node_count + 3 * std::size_t((base + t) / Shell_Group);
      for (unsigned axis = 0; axis < 3; ++axis)
        out[axis] = Group_Sum(r.node_flag + base, t, items, [axis](std::uint32_t b) { return (b >> axis) & 1u; });
    }
  }
}

__global__ void Node_Append(unsigned first_block, Shell_Region_Args r) {
  VORLAN_LOCKSTEP();
  __shared__ std::uint32_t rank[3][kMaxThreads];
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    const std::uint32_t bits = i < r.s.count ? r.node_flag[i] : 0;
    for (unsigned axis = 0; axis < 3; ++axis) rank[axis][t] = (bits >> axis) & 1u;
  }
  VORLAN_EACH_THREAD(t) {
    if (Group_Head(t, base, r.s.count)) {
      const std::uint32_t* first = r.node_count + 3 * std::size_t((base + t) / Shell_Group);
      for (unsigned axis = 0; axis < 3; ++axis) Group_Rank(rank[axis], t, blockDim.x, r.old_nodes + first[axis]);
    }
  }
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < r.s.count && r.node_flag[i] != 0) {
      std::uint32_t xyz[3];
      const std::size_t v = Region_Voxel(r, i, xyz);
      for (unsigned axis = 0; axis < 3; ++axis) {
        if (!(r.node_flag[i] >> axis & 1u)) continue;
        std::uint32_t* entry = r.s.map[axis] + v;
        const std::uint32_t node = rank[axis][t];
        float* p = r.s.node_pos + 3 * std::size_t(node);
        for (unsigned a = 0; a < 3; ++a) p[a] = a == axis ? Node_Coord(*entry, xyz[a]) : float(xyz[a]);
        *entry = node + 1;
      }
    }
  }
}

__global__ void Polygon_List_Compact(unsigned first_block, Shell_Region_Args r) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned p = base + t;
    if (p < r.s.count && r.poly_flag[p] == r.poly_flag[p + 1]) {
      const std::size_t to = p - r.poly_flag[p];
      for (unsigned j = 0; j < 3; ++j) r.s.poly_ind[3 * to + j] = r.old_poly_ind[3 * std::size_t(p) + j];
      // A code stays with its triangle (the list moved under it).
      if (r.old_poly_col != nullptr) r.new_poly_col[to] = r.old_poly_col[p];
    }
  }
}

__global__ void Poly_Append(unsigned first_block, Shell_Region_Args r) {
  VORLAN_LOCKSTEP();
  __shared__ std::uint32_t first[kMaxThreads];
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned l = base + t;
    std::uint32_t n = 0;
    if (l < r.s.count) {
      std::uint32_t c;
      std::size_t v;
      Region_Cube(r, l, &c, &v);
      n = Region_New(r, l, c);
    }
    first[t] = n;
  }
  VORLAN_EACH_THREAD(t) {
    if (Group_Head(t, base, r.s.count))
      Group_Rank(first, t, blockDim.x, r.surviving + r.s.poly_index[(base + t) / Shell_Group]);
  }
  VORLAN_EACH_THREAD(t) {
    const unsigned l = base + t;
    if (l < r.s.count) {
      std::uint32_t c;
      std::size_t v;
      Region_Cube(r, l, &c, &v);
      const unsigned k = r.cube_ident[l];
      Vox_Info& info = r.s.vox[c];
      if (info.ident != k) {
        const unsigned n = Face_Count(r.s.face, k);
        const std::uint16_t* entry = r.s.face + 4 * k;
        std::uint32_t p = first[t];
        info.ident = std::uint8_t(k);
        info.count = std::uint8_t(n);
        for (unsigned i = 0; i < n; ++i, ++p) {
          info.poly[i] = p;
          for (unsigned j = 0; j < 3; ++j) {
            const unsigned e = Face_Vertex(entry, i, j);
            r.s.poly_ind[3 * std::size_t(p) + j] = r.s.map[(e >> 2) - 1][Edge_Start(e, v, r.s.rx, r.s.ry)] - 1;
          }
        }
      }
    }
  }
}

#define SHELL_REGION_LAUNCH(kernel)                                                                  \
  cudaError_t kernel##_Launch(void* context, int first_block, int blocks, int threads, int /*count*/) { \
    const Shell_Region_Args& r = *static_cast<const Shell_Region_Args*>(context);                    \
    VORLAN_LAUNCH(blocks, threads, 0, 0, kernel)(static_cast<unsigned>(first_block), r);            \
    return cudaGetLastError();                                                                       \
  }
SHELL_REGION_LAUNCH(Marching_Cube_Geom)
SHELL_REGION_LAUNCH(Marching_Cube_Update)
SHELL_REGION_LAUNCH(Polygon_Update_Vox)
SHELL_REGION_LAUNCH(Node_Visit_Existing)
SHELL_REGION_LAUNCH(Node_Visit_New)
SHELL_REGION_LAUNCH(Node_Append)
SHELL_REGION_LAUNCH(Polygon_List_Compact)
SHELL_REGION_LAUNCH(Poly_Append)
