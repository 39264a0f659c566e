// The marching-cubes surface written serially and plainly, for the tests of
// the surface stages: cube cases, edge fractions, node numbering (per group
// of 32 voxels, X then Y then Z edges in voxel order), triangle numbering
// (by cube, then table order), and checks of a closed, outward surface.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "gpu/access/shell_face.h"

namespace shellref {

inline bool Inside(std::uint8_t t, std::uint8_t mask = 0) {
  if (mask != 0) return (t & mask) != 0;
  return ((((t & 0x01) || (t & 0x04)) && !(t & 0x10)) || (t & 0x02) || (t & 0x08)) && !(t & 0x20);
}

struct Volume {
  int rx, ry, rz;
  std::vector<std::uint8_t> tag;
  std::vector<float> gli;
  float threshold = 45.0f;
  std::size_t At(int x, int y, int z) const { return (std::size_t(z) * ry + y) * rx + x; }
};

struct Surface {
  std::vector<float> nodes;          // 3 per node
  std::vector<std::uint32_t> polys;  // 3 per triangle
  std::vector<std::uint8_t> cases;   // per cube
};

inline float Scale() {
  const std::uint32_t bits = 0x33800001u;
  float s;
  std::memcpy(&s, &bits, sizeof s);
  return s;
}

inline std::uint32_t Fraction(const Volume& v, std::size_t a, std::size_t b, std::uint8_t mask) {
  if (mask != 0 || ((v.tag[a] | v.tag[b]) & 0x7E) || v.gli[a] == v.gli[b]) return 8388607u;
  float t = (v.threshold - v.gli[a]) / (v.gli[b] - v.gli[a]);
  if (std::isnan(t)) return 8388607u;
  if (t < 0.001f) t = 0.001f;
  if (t > 0.999f) return 16760438u;
  return static_cast<std::uint32_t>(t * 16777215.0f);
}

// Corner offsets of the cube case bits, in (x, y, z).
inline const int kCorner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};

// Start voxel offset and axis (0..2) of edge code e.
inline void Edge_Of(unsigned e, int* off, int* axis) {
  *axis = int(e >> 2) - 1;
  const int b0 = e & 1, b1 = (e >> 1) & 1;
  off[0] = off[1] = off[2] = 0;
  const int o0 = *axis == 0 ? 1 : 0, o1 = *axis == 2 ? 1 : 2;
  off[o0] = b0, off[o1] = b1;
}

inline Surface Build(const Volume& v, std::uint8_t mask = 0) {
  Surface s;
  const int cx = v.rx - 1, cy = v.ry - 1, cz = v.rz - 1;
  const std::size_t nv = std::size_t(v.rx) * v.ry * v.rz;
  std::vector<std::uint8_t> used(nv * 3, 0);
  if (cx > 0 && cy > 0 && cz > 0) s.cases.resize(std::size_t(cx) * cy * cz);
  for (int z = 0; z < cz; ++z)
    for (int y = 0; y < cy; ++y)
      for (int x = 0; x < cx; ++x) {
        unsigned k = 0;
        for (int c = 0; c < 8; ++c)
          k |= unsigned(Inside(v.tag[v.At(x + kCorner[c][0], y + kCorner[c][1], z + kCorner[c][2])], mask)) << c;
        s.cases[(std::size_t(z) * cy + y) * cx + x] = std::uint8_t(k);
        const std::uint16_t* e = Shell_Face_Table[k];
        for (unsigned t = 0; t < (e[0] >> 12u); ++t)
          for (unsigned j = 0; j < 3; ++j) {
            int off[3], axis;
            Edge_Of(Shell_Face_Vertex(e, t, j), off, &axis);
            used[v.At(x + off[0], y + off[1], z + off[2]) * 3 + axis] = 1;
          }
      }
  std::vector<std::uint32_t> node_of(nv * 3, 0);
  for (std::size_t g = 0; g < nv; g += 32)
    for (int axis = 0; axis < 3; ++axis)
      for (std::size_t i = g; i < g + 32 && i < nv; ++i) {
        if (!used[i * 3 + axis]) continue;
        const std::size_t step = axis == 0 ? 1 : axis == 1 ? std::size_t(v.rx) : std::size_t(v.rx) * v.ry;
        const std::uint32_t q = Fraction(v, i, i + step, mask);
        const std::uint32_t c[3] = {std::uint32_t(i % v.rx), std::uint32_t(i / v.rx % v.ry),
                                    std::uint32_t(i / v.rx / v.ry)};
        node_of[i * 3 + axis] = std::uint32_t(s.nodes.size() / 3);
        for (int a = 0; a < 3; ++a)
          s.nodes.push_back(a == axis ? std::fmaf(float(q), Scale(), float(c[a])) : float(c[a]));
      }
  for (int z = 0; z < cz; ++z)
    for (int y = 0; y < cy; ++y)
      for (int x = 0; x < cx; ++x) {
        const std::uint16_t* e = Shell_Face_Table[s.cases[(std::size_t(z) * cy + y) * cx + x]];
        for (unsigned t = 0; t < (e[0] >> 12u); ++t)
          for (unsigned j = 0; j < 3; ++j) {
            int off[3], axis;
            Edge_Of(Shell_Face_Vertex(e, t, j), off, &axis);
            s.polys.push_back(node_of[v.At(x + off[0], y + off[1], z + off[2]) * 3 + axis]);
          }
      }
  return s;
}

// Every directed edge of the triangle list used exactly once and its
// reverse exactly once: the surface is closed and consistently wound.
// Answers the number of offending directed edges.
inline std::size_t Open_Edges(const std::vector<std::uint32_t>& polys) {
  std::map<std::pair<std::uint32_t, std::uint32_t>, int> count;
  for (std::size_t t = 0; t + 2 < polys.size(); t += 3)
    for (int i = 0; i < 3; ++i) ++count[{polys[t + i], polys[t + (i + 1) % 3]}];
  std::size_t bad = 0;
  for (const auto& [e, n] : count) {
    auto r = count.find({e.second, e.first});
    if (n != 1 || r == count.end() || r->second != 1) ++bad;
  }
  return bad;
}

// Six times the enclosed volume (positive when the triangles face outward).
inline double Signed_Volume6(const std::vector<float>& nodes, const std::vector<std::uint32_t>& polys) {
  double sum = 0;
  for (std::size_t t = 0; t + 2 < polys.size(); t += 3) {
    const float* a = &nodes[3 * polys[t]];
    const float* b = &nodes[3 * polys[t + 1]];
    const float* c = &nodes[3 * polys[t + 2]];
    sum += double(a[0]) * (double(b[1]) * c[2] - double(b[2]) * c[1]) -
           double(a[1]) * (double(b[0]) * c[2] - double(b[2]) * c[0]) +
           double(a[2]) * (double(b[0]) * c[1] - double(b[1]) * c[0]);
  }
  return sum;
}

// Colour code of each triangle of a surface: the first edit state among its
// cube's corners (optimize, project, hole, delete, fill, outside), with
// 0x80 when a corner carries the preview bit.
inline std::vector<std::uint8_t> Colours(const Volume& v, const Surface& s) {
  std::vector<std::uint8_t> out;
  const int cx = v.rx - 1, cy = v.ry - 1;
  for (std::size_t c = 0; c < s.cases.size(); ++c) {
    const int x = int(c % cx), y = int(c / cx % cy), z = int(c / cx / cy);
    std::uint8_t m = 0;
    for (const auto& k : kCorner) m |= v.tag[v.At(x + k[0], y + k[1], z + k[2])];
    const std::uint8_t code = m & 0x20 ? 5 : m & 0x08 ? 3 : m & 0x02 ? 4 : m & 0x10 ? 1 : m & 0x04 ? 2 : m & 0x40 ? 6 : 0;
    for (unsigned t = 0; t < (Shell_Face_Table[s.cases[c]][0] >> 12u); ++t) out.push_back(std::uint8_t(code | (m & 0x80)));
  }
  return out;
}

}  // namespace shellref
