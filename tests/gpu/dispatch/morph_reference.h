// Serial references of the label morphology stages (hole filling and
// hollowing) on small label volumes, written as plainly as possible.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

namespace morphref {

struct Labels {
  int rx = 0, ry = 0, rz = 0;
  std::vector<std::uint8_t> tag;
  std::size_t At(int x, int y, int z) const { return (std::size_t(z) * ry + y) * rx + x; }
  bool In(int x, int y, int z) const { return x >= 0 && y >= 0 && z >= 0 && x < rx && y < ry && z < rz; }
};

inline Labels Blank(int rx, int ry, int rz, std::uint8_t fill = 0) {
  return Labels{rx, ry, rz, std::vector<std::uint8_t>(std::size_t(rx) * ry * rz, fill)};
}

inline bool Object(std::uint8_t t) { return ((t & 0x05) && !(t & 0x10)) || (t & 0x0A); }

// One closing step of either kind over the whole volume, source `in`.
inline Labels Dilate(const Labels& in) {
  Labels out = in;
  const int d[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
  for (int z = 0; z < in.rz; ++z)
    for (int y = 0; y < in.ry; ++y)
      for (int x = 0; x < in.rx; ++x) {
        if (Object(in.tag[in.At(x, y, z)])) continue;
        for (const auto& s : d)
          if (in.In(x + s[0], y + s[1], z + s[2]) && Object(in.tag[in.At(x + s[0], y + s[1], z + s[2])]))
            out.tag[in.At(x, y, z)] |= 0x02;
      }
  return out;
}

// Keep(v) says whether a byte survives as object; a voxel next to the
// border or to a failing byte (27-neighbourhood) is eroded by `drop`.
template <typename Keep, typename Drop>
Labels Erode(const Labels& in, Keep keep, Drop drop) {
  Labels out = in;
  for (int z = 0; z < in.rz; ++z)
    for (int y = 0; y < in.ry; ++y)
      for (int x = 0; x < in.rx; ++x) {
        if (!keep(in.tag[in.At(x, y, z)])) continue;
        bool eroded = false;
        for (int dz = -1; dz <= 1; ++dz)
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
              eroded = eroded || !in.In(x + dx, y + dy, z + dz) || !keep(in.tag[in.At(x + dx, y + dy, z + dz)]);
        if (eroded) drop(&out.tag[in.At(x, y, z)]);
      }
  return out;
}

// Hole filling as the stage should do it: hole bits cleared; with `mode`,
// the closing of radius r, then every background voxel that no face of the
// volume reaches through background (6-connected) gets the hole bit.
inline Labels Holes(Labels v, std::uint8_t mode, int r) {
  for (auto& t : v.tag) t &= std::uint8_t(~0x02);
  if (mode == 0) return v;
  for (int k = 0; k < r; ++k) v = Dilate(v);
  for (int k = 0; k < r; ++k) v = Erode(v, Object, [](std::uint8_t* t) { *t &= std::uint8_t(~0x02); });
  std::vector<char> seen(v.tag.size(), 0);
  std::deque<std::size_t> todo;
  for (int z = 0; z < v.rz; ++z)
    for (int y = 0; y < v.ry; ++y)
      for (int x = 0; x < v.rx; ++x) {
        const bool face = x == 0 || y == 0 || z == 0 || x == v.rx - 1 || y == v.ry - 1 || z == v.rz - 1;
        if (face && !Object(v.tag[v.At(x, y, z)])) seen[v.At(x, y, z)] = 1, todo.push_back(v.At(x, y, z));
      }
  while (!todo.empty()) {
    const std::size_t i = todo.front();
    todo.pop_front();
    const int x = int(i % v.rx), y = int(i / v.rx % v.ry), z = int(i / v.rx / v.ry);
    const int d[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    for (const auto& s : d) {
      if (!v.In(x + s[0], y + s[1], z + s[2])) continue;
      const std::size_t j = v.At(x + s[0], y + s[1], z + s[2]);
      if (!seen[j] && !Object(v.tag[j])) seen[j] = 1, todo.push_back(j);
    }
  }
  for (std::size_t i = 0; i < v.tag.size(); ++i)
    if (!Object(v.tag[i]) && !seen[i]) v.tag[i] |= 0x02;
  return v;
}

// Hollowing: optimize bits cleared; with a mode, the object shrunk by
// `thickness` erosions, less the supports, gets the optimize bit.
inline Labels Hollow(Labels v, std::uint8_t mode, int thickness, int size, int support) {
  for (auto& t : v.tag) t &= std::uint8_t(~0x20);
  if (mode == 0) return v;
  Labels h = v;
  for (auto& t : h.tag) t = Object(t) ? 100 : 0;
  for (int k = 0; k < thickness; ++k)
    h = Erode(
        h, [](std::uint8_t t) { return t != 0; }, [](std::uint8_t* t) { *t = 0; });
  for (int z = 0; z < v.rz; ++z)
    for (int y = 0; y < v.ry; ++y)
      for (int x = 0; x < v.rx; ++x) {
        const bool supports = mode == 2 || mode == 3;
        const int on = supports ? (x % size < support) + (y % size < support) + (z % size < support) : 0;
        const bool kept = (mode == 2 && on >= 1) || (mode == 3 && on >= 2);
        if (h.tag[v.At(x, y, z)] != 0 && !kept) v.tag[v.At(x, y, z)] |= 0x20;
      }
  return v;
}

}  // namespace morphref
