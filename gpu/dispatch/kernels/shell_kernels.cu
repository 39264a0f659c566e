// The kernels of the marching-cubes surface build. The build never uses an
// atomic operation, and every list comes out at a place that depends only
// on the volume, the same on every device and for every block size.
//
// Its shape comes from where the time goes on a large volume: memory, not
// arithmetic. The labels are read once, by Inside_Bits, which keeps the
// inside test of every voxel as one bit (words of 32 voxels, an eighth of a
// byte a voxel); every later kernel works on those words. An edge carries a
// node exactly when its two end voxels differ in the inside test (the face
// table uses every such edge of a cube and no other), so the nodes of 32
// voxels along each axis are one exclusive-or of two words, and the cubes
// of 32 lanes of a row with triangles are those whose eight corner words
// (four reads, each giving a corner and its x neighbour) are neither all
// set nor all clear: a group in air or in bone costs a few word operations,
// and only the lanes of cubes with triangles are walked one by one. The
// 24-byte cube records are written once, in the triangle pass. Between the
// passes only counts and one bit per edge travel (`node_bits`: per group of
// 32 voxels, the lanes with an X, Y and Z node), from which a node's number
// is its group's first number plus the set bits below its lane. Those
// counts are also all the build leaves for the update to find an edge's
// node: no map with an entry per voxel and axis.
//
// Every kernel runs a thread per group of 32 (lanes of a cube row, which
// takes whole groups so that a group never spans two rows; or consecutive
// voxels, which the node numbering follows): a block of 256 threads then
// covers 8,192 cubes or voxels, and the device's cost per block stays
// small. Inside_Bits tests eight labels at once in a 64-bit word.
//
// Lock-step: each kernel's thread loops have no barrier inside; what one
// thread hands to another goes through shared arrays between the loops.
// The build's ranks within a group are bit counts of its words; the box
// update's are a short walk over the group's 32 shared entries by its first
// thread, cheaper on the CPU device than the warp votes a GPU would use and
// the same on both.
//
// Every kernel runs its wide variant where the processor has it
// (VORLAN_WIDE): the bit counts one instruction instead of a library call.
#include <cmath>
#include <cstring>

#include "gpu/dispatch/kernels/shell_launch.h"
#include "platform/device/device_grid_word.h"
#include "platform/device/device_kernel.h"

namespace {

// Largest block the kernels accept; the stage launches 256.
constexpr unsigned kMaxThreads = 1024;

// The main inside test: threshold or fill unless deleted, or hole, or
// project; optimize cancels all. A mask surface asks for its bit (`bit`)
// instead. Bit arithmetic on the byte, without comparisons, so that the
// loops over a block's labels vectorise.
template <bool Mask>
__device__ __forceinline__ unsigned Inside(unsigned t, unsigned bit) {
  if (Mask) return (t >> bit) & 1u;
  return (((t | t >> 2) & ~(t >> 4)) | t >> 1 | t >> 3) & ~(t >> 5) & 1u;
}

// The bit a mask surface asks for.
__device__ __forceinline__ unsigned Mask_Bit(std::uint8_t mask) { return unsigned(__ffs(int(mask))) - 1u; }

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

// The case of the cube whose corner 0 is the label at p.
template <bool Mask>
__device__ __forceinline__ unsigned Case_At(const std::uint8_t* p, std::size_t sy, std::size_t sz, unsigned b) {
  return Inside<Mask>(p[0], b) | Inside<Mask>(p[1], b) << 1 | Inside<Mask>(p[sy + 1], b) << 2 |
         Inside<Mask>(p[sy], b) << 3 | Inside<Mask>(p[sz], b) << 4 | Inside<Mask>(p[sz + 1], b) << 5 |
         Inside<Mask>(p[sz + sy + 1], b) << 6 | Inside<Mask>(p[sz + sy], b) << 7;
}

__device__ __forceinline__ unsigned Cube_Case(const Shell_Args& a, std::size_t v) {
  const std::size_t sy = a.rx, sz = std::size_t(a.rx) * a.ry;
  return a.inside_mask != 0 ? Case_At<true>(a.tag + v, sy, sz, Mask_Bit(a.inside_mask))
                            : Case_At<false>(a.tag + v, sy, sz, 0);
}

__device__ __forceinline__ std::uint32_t Shell_Divide(std::uint32_t n, Shell_Div d) {
  return std::uint32_t((std::uint64_t(n) * d.m) >> d.shift);
}

// x, y, z of voxel v.
__device__ __forceinline__ void Voxel_Xyz(const Shell_Args& a, std::uint32_t v, std::uint32_t* xyz) {
  const std::uint32_t row = Shell_Divide(v, a.div_x), z = Shell_Divide(row, a.div_y);
  xyz[0] = v - row * a.rx, xyz[1] = row - z * a.ry, xyz[2] = z;
}

// Bits from bit `at` on of the inside bits, 33 of them at least: words of
// 32 voxels, which the stage pads past the volume (Shell_Inside_Words) so
// that every read of the kernels below lies in the buffer.
__device__ __forceinline__ std::uint64_t Inside_At(const std::uint32_t* in, std::size_t at) {
  const std::size_t w = at / Shell_Group;
  return (std::uint64_t(in[w]) | std::uint64_t(in[w + 1]) << 32) >> (at % Shell_Group);
}

// Lanes lo .. hi - 1 of a group (lo <= hi <= 32).
__device__ __forceinline__ std::uint32_t Lane_Range(unsigned lo, unsigned hi) {
  if (lo >= hi) return 0u;
  return (hi >= Shell_Group ? 0xFFFFFFFFu : (1u << hi) - 1u) & ~((1u << lo) - 1u);
}

// A group of 32 lanes of a cube row: its first cube and corner voxel, the
// lanes that hold a cube, and per corner (in the order of the case's bits)
// the lanes whose corner is inside. Rows take row_lanes lanes, a multiple
// of 32, so a group never spans two rows.
struct Cube_Group {
  std::size_t v;
  std::uint32_t c, cubes;
  std::uint32_t corner[8];
};

__device__ __forceinline__ Cube_Group Group_Of(const Shell_Args& a, std::uint32_t g) {
  const std::uint32_t cx = a.rx - 1;
  const std::uint32_t row = Shell_Divide(g, a.div_rg), x0 = (g - row * (a.row_lanes / Shell_Group)) * Shell_Group;
  const std::uint32_t z = Shell_Divide(row, a.div_cy), y = row - z * (a.ry - 1);
  Cube_Group s;
  s.c = row * cx + x0;
  s.v = (std::size_t(z) * a.ry + y) * a.rx + x0;
  s.cubes = x0 >= cx ? 0u : cx - x0 >= Shell_Group ? 0xFFFFFFFFu : (1u << (cx - x0)) - 1u;
  if (s.cubes == 0) {
    for (unsigned i = 0; i < 8; ++i) s.corner[i] = 0;
    return s;
  }
  const std::size_t sy = a.rx, sz = std::size_t(a.rx) * a.ry;
  const std::uint64_t r0 = Inside_At(a.inside, s.v), r1 = Inside_At(a.inside, s.v + sy);
  const std::uint64_t r2 = Inside_At(a.inside, s.v + sz), r3 = Inside_At(a.inside, s.v + sz + sy);
  s.corner[0] = std::uint32_t(r0), s.corner[1] = std::uint32_t(r0 >> 1);
  s.corner[2] = std::uint32_t(r1 >> 1), s.corner[3] = std::uint32_t(r1);
  s.corner[4] = std::uint32_t(r2), s.corner[5] = std::uint32_t(r2 >> 1);
  s.corner[6] = std::uint32_t(r3 >> 1), s.corner[7] = std::uint32_t(r3);
  return s;
}

// Lanes of the group's cubes with triangles (some corners inside, not
// all), and of those with every corner inside (case 255).
__device__ __forceinline__ std::uint32_t Group_Busy(const Cube_Group& s) {
  std::uint32_t any = 0, all = 0xFFFFFFFFu;
  for (unsigned i = 0; i < 8; ++i) any |= s.corner[i], all &= s.corner[i];
  return any & ~all & s.cubes;
}
__device__ __forceinline__ std::uint32_t Group_Full(const Cube_Group& s) {
  std::uint32_t all = 0xFFFFFFFFu;
  for (unsigned i = 0; i < 8; ++i) all &= s.corner[i];
  return all & s.cubes;
}

// The case of lane l's cube.
__device__ __forceinline__ unsigned Lane_Case(const Cube_Group& s, unsigned l) {
  unsigned k = 0;
  for (unsigned i = 0; i < 8; ++i) k |= ((s.corner[i] >> l) & 1u) << i;
  return k;
}

// Voxel group g's lanes whose X, Y, Z edge carries a node: its two ends
// differ in the inside test and the far end lies in the volume.
__device__ __forceinline__ void Group_Crossings(const Shell_Args& a, std::uint32_t g, std::uint32_t* bits) {
  const std::uint32_t v0 = g * Shell_Group;
  const std::uint32_t n_v = a.rx * a.ry * a.rz;
  const std::size_t sy = a.rx, sz = std::size_t(a.rx) * a.ry;
  const std::uint64_t here = Inside_At(a.inside, v0);
  const std::uint32_t in = std::uint32_t(here);
  // The lanes at the last x, y and z: the group's voxels taken row by row,
  // one y and z a row (one or two rows unless rows are short).
  std::uint32_t x_end = 0, y_end = 0, z_end = 0;
  std::uint32_t xyz[3];
  Voxel_Xyz(a, v0, xyz);
  for (unsigned lo = 0; lo < Shell_Group && v0 + lo < n_v;) {
    const unsigned left = a.rx - xyz[0], hi = left < Shell_Group - lo ? lo + left : Shell_Group;
    const std::uint32_t run = Lane_Range(lo, hi);
    if (hi == lo + left) x_end |= 1u << (hi - 1u);
    if (xyz[1] + 1 == a.ry) y_end |= run;
    if (xyz[2] + 1 == a.rz) z_end |= run;
    lo = hi;
    xyz[0] = 0;
    if (++xyz[1] == a.ry) xyz[1] = 0, ++xyz[2];
  }
  const std::uint32_t valid = n_v - v0 >= Shell_Group ? 0xFFFFFFFFu : (1u << (n_v - v0)) - 1u;
  bits[0] = (in ^ std::uint32_t(here >> 1)) & ~x_end & valid;
  bits[1] = (in ^ std::uint32_t(Inside_At(a.inside, v0 + sy))) & ~y_end & valid;
  bits[2] = (in ^ std::uint32_t(Inside_At(a.inside, v0 + sz))) & ~z_end & valid;
}

// The node of the edge along `axis` that starts at voxel u.
__device__ __forceinline__ std::uint32_t Node_Number(const Shell_Args& a, std::size_t u, unsigned axis) {
  const std::size_t at = 3 * (u / Shell_Group) + axis;
  const std::uint32_t below = (1u << (u % Shell_Group)) - 1u;
  return a.node_index[at] + std::uint32_t(__popc(a.node_bits[at] & below));
}

// The key of the edge along `axis` that starts at voxel v, and its first
// slot: a multiplicative hash, whose high bits spread neighbouring voxels.
__device__ __forceinline__ unsigned long long Edge_Key(std::size_t v, unsigned axis) {
  return (static_cast<unsigned long long>(v) << 2 | axis) + 1ull;
}
__device__ __forceinline__ std::uint32_t Edge_Slot(unsigned long long key, std::uint32_t mask) {
  return std::uint32_t((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

// Node + 1 of the edge along `axis` that starts at voxel v, 0 for an edge
// without a node.
__device__ __forceinline__ std::uint32_t Edge_Find(const Shell_Edges& m, std::size_t v, unsigned axis) {
  if (m.first != nullptr) {
    const std::size_t at = 3 * (v / Shell_Group) + axis;
    const std::uint32_t bits = m.bits[at], lane = 1u << (v % Shell_Group);
    if (bits & lane) return m.first[at] + std::uint32_t(__popc(bits & (lane - 1u))) + 1u;
  }
  if (m.keys == nullptr) return 0;
  const unsigned long long key = Edge_Key(v, axis);
  for (std::uint32_t h = Edge_Slot(key, m.mask);; h = (h + 1u) & m.mask) {
    const unsigned long long k = m.keys[h];
    if (k == key) return m.nodes[h] + 1u;
    if (k == 0) return 0;
  }
}

// Enters an edge that has no node yet; the table has a free slot (the
// stage keeps it at most half full). Threads entering other edges at the
// same time take their slots by compare-and-swap.
__device__ __forceinline__ void Edge_Enter(const Shell_Edges& m, unsigned long long key, std::uint32_t node) {
  for (std::uint32_t h = Edge_Slot(key, m.mask);; h = (h + 1u) & m.mask) {
    const unsigned long long k = atomicCAS(m.keys + h, 0ull, key);
    if (k == 0 || k == key) {
      m.nodes[h] = node;
      return;
    }
  }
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

namespace {

// The inside test of eight labels at once, one per byte of w: bit 0 of each
// byte (a right shift by up to 7 moves a byte's own bits only, and only
// bit 0 is kept), then the eight bits gathered into one byte by a multiply
// that moves byte i's bit to bit 56 + i (the partial products never meet,
// so nothing carries).
template <bool Mask>
__device__ __forceinline__ std::uint32_t Inside_Eight(std::uint64_t w, unsigned bit) {
  constexpr std::uint64_t kLow = 0x0101010101010101ull;
  const std::uint64_t in =
      Mask ? (w >> bit) & kLow : ((((w | w >> 2) & ~(w >> 4)) | w >> 1 | w >> 3) & ~(w >> 5)) & kLow;
  return std::uint32_t((in * 0x0102040810204080ull) >> 56);
}

// Per group of 32 voxels (a thread each): the inside test of each, kept as
// the group's word of inside bits, which is all the later kernels read of
// the labels until the nodes' fractions.
template <bool Mask>
__device__ __forceinline__ void Inside_Bits_Block(const Shell_Args& a, unsigned base) {
  const unsigned b = Mask ? Mask_Bit(a.inside_mask) : 0u;
  const std::uint32_t n_v = a.rx * a.ry * a.rz;
  VORLAN_EACH_THREAD(t) {
    const std::uint32_t g = base + t;
    if (g < a.count) {
      const std::uint32_t v0 = g * Shell_Group;
      std::uint32_t bits = 0;
      if (n_v - v0 >= Shell_Group) {
        for (unsigned i = 0; i < 4; ++i) {
          std::uint64_t w;
          std::memcpy(&w, a.tag + v0 + 8 * i, sizeof w);
          bits |= Inside_Eight<Mask>(w, b) << (8 * i);
        }
      } else {
        for (std::uint32_t l = 0; l < n_v - v0; ++l) bits |= Inside<Mask>(a.tag[v0 + l], b) << l;
      }
      a.inside[g] = bits;
    }
  }
}

__device__ __forceinline__ void Inside_Bits_Any(const Shell_Args& a, unsigned base) {
  if (a.inside_mask != 0)
    Inside_Bits_Block<true>(a, base);
  else
    Inside_Bits_Block<false>(a, base);
}

#if VORLAN_WIDE
VORLAN_WIDE_TARGET void Inside_Bits_Wide(const Shell_Args& a, unsigned base) { Inside_Bits_Any(a, base); }
#endif

}  // namespace

__global__ void Inside_Bits(unsigned first_block, Shell_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
#if VORLAN_WIDE
  if (Device_Wide_Variants()) {
    Inside_Bits_Wide(a, base);
    return;
  }
#endif
  Inside_Bits_Any(a, base);
}

namespace {

// Per group of 32 lanes of a cube row (a thread each): its triangles. A
// group whose cubes are all outside or all inside costs four reads of the
// inside bits; only the lanes of cubes with triangles are walked.
__device__ __forceinline__ void Marching_Cube_Block(const Shell_Args& a, unsigned base) {
  VORLAN_EACH_THREAD(t) {
    const std::uint32_t g = base + t;
    if (g < a.count) {
      const Cube_Group s = Group_Of(a, g);
      unsigned sum = 0;
      for (std::uint32_t bits = Group_Busy(s); bits != 0; bits &= bits - 1)
        sum += Face_Count(a.face, Lane_Case(s, unsigned(__ffs(int(bits))) - 1u));
      a.poly_index[g] = sum;
    }
  }
}

#if VORLAN_WIDE
VORLAN_WIDE_TARGET void Marching_Cube_Wide(const Shell_Args& a, unsigned base) { Marching_Cube_Block(a, base); }
#endif

}  // namespace

__global__ void Marching_Cube(unsigned first_block, Shell_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
#if VORLAN_WIDE
  if (Device_Wide_Variants()) {
    Marching_Cube_Wide(a, base);
    return;
  }
#endif
  Marching_Cube_Block(a, base);
}

namespace {

// Per group of 32 voxels (a thread each): the lanes whose X, Y, Z edge
// carries a node and their counts, by word operations on the inside bits.
__device__ __forceinline__ void Node_Offsets_Block(const Shell_Args& a, unsigned base) {
  VORLAN_EACH_THREAD(t) {
    const std::uint32_t g = base + t;
    if (g < a.count) {
      std::uint32_t bits[3];
      Group_Crossings(a, g, bits);
      const std::size_t at = 3 * std::size_t(g);
      for (unsigned axis = 0; axis < 3; ++axis) {
        a.node_bits[at + axis] = bits[axis];
        a.node_index[at + axis] = std::uint32_t(__popc(bits[axis]));
      }
    }
  }
}

#if VORLAN_WIDE
VORLAN_WIDE_TARGET void Node_Offsets_Wide(const Shell_Args& a, unsigned base) { Node_Offsets_Block(a, base); }
#endif

}  // namespace

__global__ void Node_Offsets(unsigned first_block, Shell_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
#if VORLAN_WIDE
  if (Device_Wide_Variants()) {
    Node_Offsets_Wide(a, base);
    return;
  }
#endif
  Node_Offsets_Block(a, base);
}

namespace {

// Per group of 32 voxels (a thread each): the nodes' positions. Which edge
// carries which node stays in the build's counts (Shell_Edges), not in a
// map per voxel.
__device__ __forceinline__ void Node_Store_Block(const Shell_Args& a, unsigned base) {
  VORLAN_EACH_THREAD(t) {
    const std::uint32_t g = base + t;
    if (g < a.count) {
      const std::size_t at = 3 * std::size_t(g);
      for (unsigned axis = 0; axis < 3; ++axis) {
        const std::uint32_t has = a.node_bits[at + axis];
        std::uint32_t node = a.node_index[at + axis];
        for (std::uint32_t bits = has; bits != 0; bits &= bits - 1, ++node) {
          const unsigned l = unsigned(__ffs(int(bits))) - 1u;
          const std::uint32_t v = g * Shell_Group + l;
          std::uint32_t xyz[3];
          Voxel_Xyz(a, v, xyz);
          const std::uint32_t q = Edge_Fraction(a, v, v + Axis_Step(axis, a.rx, a.ry));
          float* pos = a.node_pos + 3 * std::size_t(node);
          pos[0] = axis == 0 ? Node_Coord(q, xyz[0]) : float(xyz[0]);
          pos[1] = axis == 1 ? Node_Coord(q, xyz[1]) : float(xyz[1]);
          pos[2] = axis == 2 ? Node_Coord(q, xyz[2]) : float(xyz[2]);
        }
      }
    }
  }
}

#if VORLAN_WIDE
VORLAN_WIDE_TARGET void Node_Store_Wide(const Shell_Args& a, unsigned base) { Node_Store_Block(a, base); }
#endif

}  // namespace

__global__ void Node_Store(unsigned first_block, Shell_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
#if VORLAN_WIDE
  if (Device_Wide_Variants()) {
    Node_Store_Wide(a, base);
    return;
  }
#endif
  Node_Store_Block(a, base);
}

namespace {

// Per group of 32 lanes of a cube row (a thread each): the records of its
// cubes (when the build keeps them) and their triangles, numbered by cube
// and then in table order. Only the lanes of cubes with triangles are
// walked one by one.
__device__ __forceinline__ void Poly_Store_Block(const Shell_Args& a, unsigned base) {
  VORLAN_EACH_THREAD(t) {
    const std::uint32_t g = base + t;
    if (g < a.count) {
      const Cube_Group s = Group_Of(a, g);
      const std::uint32_t busy_bits = Group_Busy(s);
      Vox_Info* rec = a.vox != nullptr ? a.vox + s.c : nullptr;
      if (rec != nullptr) {
        // Most cubes hold no triangle, before and after; the records
        // outlive the build. `cube_empty` tells, per group of 32 lanes, the
        // cubes whose record holds case 0 (first word) or 255 (second) with
        // no triangle: those records are left alone when that is still so.
        // New records all hold case 0.
        const std::uint32_t now1 = Group_Full(s), now0 = s.cubes & ~busy_bits & ~now1;
        const std::uint32_t was0 =
            a.records_zero != 0 ? 0xFFFFFFFFu : a.cube_empty != nullptr ? a.cube_empty[2 * std::size_t(g)] : 0u;
        const std::uint32_t was1 = a.cube_empty != nullptr ? a.cube_empty[2 * std::size_t(g) + 1] : 0u;
        for (std::uint32_t bits = (now0 & ~was0) | (now1 & ~was1); bits != 0; bits &= bits - 1) {
          const unsigned l = unsigned(__ffs(int(bits))) - 1u;
          rec[l].ident = std::uint8_t((now1 >> l) & 1u ? 255u : 0u);
          rec[l].count = 0;
        }
        if (a.cube_empty != nullptr) a.cube_empty[2 * std::size_t(g)] = now0, a.cube_empty[2 * std::size_t(g) + 1] = now1;
      }
      std::uint32_t p = a.poly_index[g];
      for (std::uint32_t bits = busy_bits; bits != 0; bits &= bits - 1) {
        const unsigned l = unsigned(__ffs(int(bits))) - 1u;
        const unsigned k = Lane_Case(s, l), n = Face_Count(a.face, k);
        const std::uint16_t* face = a.face + 4 * k;
        const std::size_t v = s.v + l;
        if (rec != nullptr) rec[l].ident = std::uint8_t(k), rec[l].count = std::uint8_t(n);
        for (unsigned i = 0; i < n; ++i, ++p) {
          if (rec != nullptr) rec[l].poly[i] = p;
          for (unsigned j = 0; j < 3; ++j) {
            const unsigned e = Face_Vertex(face, i, j);
            a.poly_ind[3 * std::size_t(p) + j] = Node_Number(a, Edge_Start(e, v, a.rx, a.ry), (e >> 2) - 1);
          }
          if (a.poly_cube != nullptr) a.poly_cube[p] = s.c + l;
        }
      }
    }
  }
}

#if VORLAN_WIDE
VORLAN_WIDE_TARGET void Poly_Store_Wide(const Shell_Args& a, unsigned base) { Poly_Store_Block(a, base); }
#endif

}  // namespace

__global__ void Poly_Store(unsigned first_block, Shell_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
#if VORLAN_WIDE
  if (Device_Wide_Variants()) {
    Poly_Store_Wide(a, base);
    return;
  }
#endif
  Poly_Store_Block(a, base);
}

// The Chunk_Launch_Fct of a kernel whose arguments (Shell_Args or
// Shell_Region_Args) are the launch's context.
#define SHELL_LAUNCH(kernel, Args)                                                                   \
  cudaError_t kernel##_Launch(void* context, int first_block, int blocks, int threads, int /*count*/) { \
    const Args& args = *static_cast<const Args*>(context);                                           \
    VORLAN_LAUNCH(blocks, threads, 0, 0, kernel)(static_cast<unsigned>(first_block), args);         \
    return cudaGetLastError();                                                                       \
  }
SHELL_LAUNCH(Inside_Bits, Shell_Args)
SHELL_LAUNCH(Marching_Cube, Shell_Args)
SHELL_LAUNCH(Node_Offsets, Shell_Args)
SHELL_LAUNCH(Node_Store, Shell_Args)
SHELL_LAUNCH(Poly_Store, Shell_Args)

// ---- The update of a box ------------------------------------------------
//
// The same rules on the cubes of a box: the cases there are recomputed, the
// edges now in use get their node moved (an old one) or appended (a new
// one), and the cubes whose case changed trade their triangles for new
// ones, in place. The work follows the box and what changed, never the
// whole surface: the places of the dropped triangles are listed, new
// triangles take them first and are appended after the list's end when
// they are more; when they are fewer, the list's last triangles move into
// the places left below the new end, taking their colour codes along and
// telling their cube's record (each triangle's cube is kept for this).
// Only the edge marks of the node region (an atomic OR) and the slots of
// the appended nodes' table (compare-and-swap) are written by several
// threads; every count is per group of 32 items as in the full build.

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

// Per region cube: the edges its case uses are marked; a cube whose case
// changed counts the triangles it drops and those it gains.
__global__ void Marching_Cube_Update(unsigned first_block, Shell_Region_Args r) {
  VORLAN_LOCKSTEP();
  __shared__ std::uint8_t dropped[kMaxThreads];
  __shared__ std::uint8_t added[kMaxThreads];
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned l = base + t;
    unsigned d = 0, n = 0;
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
      const Vox_Info& info = r.s.vox[c];
      if (info.ident != k) d = info.count, n = used;
    }
    dropped[t] = std::uint8_t(d);
    added[t] = std::uint8_t(n);
  }
  __syncthreads();
  VORLAN_EACH_THREAD(t) {
    if (Group_Head(t, base, r.s.count)) {
      const unsigned g = (base + t) / Shell_Group;
      r.drop_index[g] = Group_Sum(dropped, t, blockDim.x, [](std::uint8_t n) { return unsigned(n); });
      r.s.poly_index[g] = Group_Sum(added, t, blockDim.x, [](std::uint8_t n) { return unsigned(n); });
    }
  }
}

// Per region cube whose case changed: the numbers of its old triangles,
// listed in region order (the places the new triangles take first).
__global__ void Poly_Drop(unsigned first_block, Shell_Region_Args r) {
  VORLAN_LOCKSTEP();
  __shared__ std::uint32_t first[kMaxThreads];
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned l = base + t;
    unsigned d = 0;
    if (l < r.s.count) {
      std::uint32_t c;
      std::size_t v;
      Region_Cube(r, l, &c, &v);
      const Vox_Info& info = r.s.vox[c];
      if (info.ident != r.cube_ident[l]) d = info.count;
    }
    first[t] = d;
  }
  __syncthreads();
  VORLAN_EACH_THREAD(t) {
    if (Group_Head(t, base, r.s.count)) Group_Rank(first, t, blockDim.x, r.drop_index[(base + t) / Shell_Group]);
  }
  __syncthreads();
  VORLAN_EACH_THREAD(t) {
    const unsigned l = base + t;
    if (l < r.s.count) {
      std::uint32_t c;
      std::size_t v;
      Region_Cube(r, l, &c, &v);
      const Vox_Info& info = r.s.vox[c];
      if (info.ident != r.cube_ident[l])
        for (unsigned i = 0; i < info.count; ++i) r.drop_list[first[t] + i] = info.poly[i];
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
        const std::uint32_t e = (bits >> axis & 1u) ? Edge_Find(r.edges, v, axis) : 0u;
        if (e != 0) {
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
        const std::uint32_t node = rank[axis][t];
        const std::uint32_t q = Edge_Fraction(r.s, v, v + Axis_Step(axis, r.s.rx, r.s.ry));
        float* p = r.s.node_pos + 3 * std::size_t(node);
        for (unsigned a = 0; a < 3; ++a) p[a] = a == axis ? Node_Coord(q, xyz[a]) : float(xyz[a]);
        Edge_Enter(r.edges, Edge_Key(v, axis), node);
      }
    }
  }
}

// Per region cube whose case changed: its new record and triangles. New
// triangle i (by region cube, then table order) takes the i-th place freed,
// or comes after the old list's end once they are used up.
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
  __syncthreads();
  VORLAN_EACH_THREAD(t) {
    if (Group_Head(t, base, r.s.count)) Group_Rank(first, t, blockDim.x, r.s.poly_index[(base + t) / Shell_Group]);
  }
  __syncthreads();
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
        info.ident = std::uint8_t(k);
        info.count = std::uint8_t(n);
        // The record changed: the next build must not take it as one of
        // the empty records it left.
        if (r.s.cube_empty != nullptr) {
          const std::uint32_t x = r.x0 + l % r.nx, row = (r.z0 + l / r.nx / r.ny) * (r.s.ry - 1) + r.y0 + l / r.nx % r.ny;
          const std::size_t lane = std::size_t(row) * r.s.row_lanes + x;
          atomicAnd(r.s.cube_empty + 2 * (lane / Shell_Group), ~(1u << (lane % Shell_Group)));
          atomicAnd(r.s.cube_empty + 2 * (lane / Shell_Group) + 1, ~(1u << (lane % Shell_Group)));
        }
        for (unsigned i = 0; i < n; ++i) {
          const std::uint32_t at = first[t] + i;
          const std::uint32_t p = at < r.dropped ? r.drop_list[at] : r.old_polys + (at - r.dropped);
          info.poly[i] = p;
          for (unsigned j = 0; j < 3; ++j) {
            const unsigned e = Face_Vertex(entry, i, j);
            r.s.poly_ind[3 * std::size_t(p) + j] = Edge_Find(r.edges, Edge_Start(e, v, r.s.rx, r.s.ry), (e >> 2) - 1) - 1;
          }
          r.s.poly_cube[p] = c;
          if (r.poly_col != nullptr) r.poly_col[p] = 0;
        }
      }
    }
  }
}

// When fewer triangles came than went, the list ends at `end` and the
// places left are drop_list[added..dropped). Per such place h: a place at
// or past the end marks its slot of the tail [end, old end) as empty
// (tail_empty), one below the end is a hole to fill (hole_flag); both
// arrays have one entry more, for the scans that rank them.
__global__ void Poly_Hole_Mark(unsigned first_block, Shell_Region_Args r) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < r.s.count) {
      const std::uint32_t h = r.drop_list[r.added + i];
      if (h >= r.end) r.tail_empty[h - r.end] = 1;
      r.hole_flag[i] = h < r.end;
    }
  }
}

// After the scans (hole_flag ranks the holes; tail_empty, turned into
// 1 for a kept tail triangle before its scan, ranks those): the holes by rank.
__global__ void Poly_Hole_Place(unsigned first_block, Shell_Region_Args r) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < r.s.count && r.hole_flag[i] != r.hole_flag[i + 1]) r.hole_at[r.hole_flag[i]] = r.drop_list[r.added + i];
  }
}

// A tail slot holding no triangle turns 0, one holding a triangle 1.
__global__ void Poly_Tail_Keep(unsigned first_block, Shell_Region_Args r) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  std::uint32_t* tail = r.tail_empty + base;
  const unsigned items = r.s.count - base < blockDim.x ? r.s.count - base : blockDim.x;
  VORLAN_EACH_THREAD(t) {
    if (t < items) tail[t] = 1u - tail[t];
  }
}

// Per tail slot [end, old end): its triangle, if any, moves into the hole
// of its rank with its nodes, colour code and cube, whose record follows.
// A cube may have several triangles in the tail, moved by other blocks at
// the same time: each thread rewrites only its own triangle's entry of the
// record, but looks at all of them, so it may read an entry that another
// thread is rewriting. That entry holds the other triangle's old place (in
// the tail, not this one's) or its new one (below the end), never this
// triangle's place, so the outcome is the same either way; the entries are
// still grid words, which the CPU device must not read torn.
__global__ void Polygon_List_Compact(unsigned first_block, Shell_Region_Args r) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned j = base + t;
    if (j < r.s.count && r.tail_empty[j] != r.tail_empty[j + 1]) {
      const std::uint32_t from = r.end + j, to = r.hole_at[r.tail_empty[j]];
      for (unsigned k = 0; k < 3; ++k) r.s.poly_ind[3 * std::size_t(to) + k] = r.s.poly_ind[3 * std::size_t(from) + k];
      if (r.poly_col != nullptr) r.poly_col[to] = r.poly_col[from];
      const std::uint32_t c = r.s.poly_cube[from];
      r.s.poly_cube[to] = c;
      Vox_Info& info = r.s.vox[c];
      for (unsigned i = 0; i < info.count; ++i)
        if (vorlan_device::Grid_Load(info.poly + i) == from) vorlan_device::Grid_Store(info.poly + i, to);
    }
  }
}

SHELL_LAUNCH(Marching_Cube_Geom, Shell_Region_Args)
SHELL_LAUNCH(Marching_Cube_Update, Shell_Region_Args)
SHELL_LAUNCH(Poly_Drop, Shell_Region_Args)
SHELL_LAUNCH(Node_Visit_Existing, Shell_Region_Args)
SHELL_LAUNCH(Node_Visit_New, Shell_Region_Args)
SHELL_LAUNCH(Node_Append, Shell_Region_Args)
SHELL_LAUNCH(Polygon_List_Compact, Shell_Region_Args)
SHELL_LAUNCH(Poly_Append, Shell_Region_Args)
SHELL_LAUNCH(Poly_Hole_Mark, Shell_Region_Args)
SHELL_LAUNCH(Poly_Hole_Place, Shell_Region_Args)
SHELL_LAUNCH(Poly_Tail_Keep, Shell_Region_Args)

__global__ void Shell_Edges_Rehash(unsigned first_block, Shell_Edges_Move m) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < m.count && m.from.keys[i] != 0) Edge_Enter(m.to, m.from.keys[i], m.from.nodes[i]);
  }
}

SHELL_LAUNCH(Shell_Edges_Rehash, Shell_Edges_Move)
