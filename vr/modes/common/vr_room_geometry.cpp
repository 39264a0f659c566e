// The room's static geometry, the grid texture and the label places of the
// instruction pictures.
#include <cstddef>

#include "vr/modes/common/vr_room.h"

namespace vr_room {

namespace {

struct Corner {
  int x, y, z;
};

// Texture coordinates of a room corner by the rectangle's rule.
using St_Rule = void (*)(const Corner& c, int x0, int z0, std::int16_t st[2]);

void St_Floor(const Corner& c, int, int, std::int16_t st[2]) {
  st[0] = std::int16_t(2 * (c.x + 5));
  st[1] = std::int16_t(2 * (c.z + 5));
}
void St_Wall_X(const Corner& c, int, int, std::int16_t st[2]) {
  st[0] = std::int16_t(2 * (c.x + 5));
  st[1] = std::int16_t(2 * (3 - c.y));
}
void St_Wall_Z(const Corner& c, int, int, std::int16_t st[2]) {
  st[0] = std::int16_t(2 * (c.z + 5));
  st[1] = std::int16_t(2 * (3 - c.y));
}
void St_Strip(const Corner& c, int, int z0, std::int16_t st[2]) {
  st[0] = std::int16_t(2 * (c.x + 5));
  st[1] = std::int16_t(2 * (c.z - z0));
}
void St_Tile(const Corner& c, int x0, int z0, std::int16_t st[2]) {
  st[0] = std::int16_t(2 * (c.x - x0));
  st[1] = std::int16_t(2 * (c.z - z0));
}

Geometry Room_Build() {
  Geometry g{};
  int n = 0;
  // Each rectangle P0..P3 gives [P0, P1, P2] and [P3, P0, P2].
  const auto rect = [&](Corner p0, Corner p1, Corner p2, Corner p3, St_Rule st, int x0, int z0) {
    for (const Corner& c : {p0, p1, p2, p3, p0, p2}) {
      g.room[n][0] = std::int16_t(c.x);
      g.room[n][1] = std::int16_t(c.y);
      g.room[n][2] = std::int16_t(c.z);
      st(c, x0, z0, g.room_st[n]);
      ++n;
    }
  };
  rect({-5, 0, 5}, {5, 0, 5}, {5, 0, -5}, {-5, 0, -5}, St_Floor, 0, 0);
  rect({-5, 0, -5}, {5, 0, -5}, {5, 3, -5}, {-5, 3, -5}, St_Wall_X, 0, 0);
  rect({-5, 3, 5}, {5, 3, 5}, {5, 0, 5}, {-5, 0, 5}, St_Wall_X, 0, 0);
  rect({-5, 0, 5}, {-5, 0, -5}, {-5, 3, -5}, {-5, 3, 5}, St_Wall_Z, 0, 0);
  rect({5, 3, 5}, {5, 3, -5}, {5, 0, -5}, {5, 0, 5}, St_Wall_Z, 0, 0);
  for (int z0 : {-5, -1, 3}) rect({-5, 3, z0}, {5, 3, z0}, {5, 3, z0 + 2}, {-5, 3, z0 + 2}, St_Strip, 0, z0);
  const int tiles[3][2] = {{-5, -3}, {-2, 2}, {3, 5}};
  for (int z0 : {-3, 1})
    for (const auto& t : tiles)
      rect({t[0], 3, z0}, {t[1], 3, z0}, {t[1], 3, z0 + 2}, {t[0], 3, z0 + 2}, St_Tile, t[0], z0);

  // The twelve edges of a 1 × 1 × 2 box per opening (x, y as (x0 .. x0 + 1,
  // 0 .. 1), z from z0 to z0 + 2): the end rectangles, then the four edges
  // along z.
  int f = 0;
  const auto point = [&](int x, int y, int z) {
    g.fixtures[f][0] = std::int16_t(x);
    g.fixtures[f][1] = std::int16_t(y);
    g.fixtures[f][2] = std::int16_t(z);
    ++f;
  };
  const int openings[4][2] = {{-3, -3}, {-3, 1}, {2, -3}, {2, 1}};
  for (const auto& o : openings) {
    const int x0 = o[0], z0 = o[1];
    const int ring[4][2] = {{x0, 0}, {x0 + 1, 0}, {x0 + 1, 1}, {x0, 1}};
    for (int z : {z0, z0 + 2})
      for (int i = 0; i < 4; ++i) {
        point(ring[i][0], ring[i][1], z);
        point(ring[(i + 1) % 4][0], ring[(i + 1) % 4][1], z);
      }
    const int along[4][2] = {{x0, 0}, {x0, 1}, {x0 + 1, 1}, {x0 + 1, 0}};
    for (const auto& a : along) {
      point(a[0], a[1], z0);
      point(a[0], a[1], z0 + 2);
    }
  }

  // The two panels 0.01 inside the side walls, then the light plane above
  // the ceiling. The left picture (t 0 to 0.5) on the left wall, the right
  // one on the right wall, both upright and not mirrored from inside.
  const float panels[Panel_Vertices][3] = {
      {-4.99f, 0.5f, 0.0f}, {-4.99f, 2.5f, 0.0f}, {-4.99f, 0.5f, 4.0f}, {-4.99f, 2.5f, 4.0f},
      {-4.99f, 0.5f, 4.0f}, {-4.99f, 2.5f, 0.0f}, {4.99f, 2.5f, 0.0f},  {4.99f, 0.5f, 0.0f},
      {4.99f, 2.5f, 4.0f},  {4.99f, 0.5f, 4.0f},  {4.99f, 2.5f, 4.0f},  {4.99f, 0.5f, 0.0f},
      {5.0f, 3.105f, -5.0f}, {5.0f, 3.105f, 5.0f}, {-5.0f, 3.105f, -5.0f}, {-5.0f, 3.105f, 5.0f},
  };
  const float st[Panel_Texcoords][2] = {{1, 0.5f}, {1, 0}, {0, 0.5f}, {0, 0}, {0, 0.5f}, {1, 0},
                                         {0, 0.5f}, {0, 1}, {1, 0.5f}, {1, 1}, {1, 0.5f}, {0, 1}};
  for (int i = 0; i < Panel_Vertices; ++i)
    for (int k = 0; k < 3; ++k) g.panels[i][k] = panels[i][k];
  for (int i = 0; i < Panel_Texcoords; ++i)
    for (int k = 0; k < 2; ++k) g.panel_st[i][k] = st[i][k];
  return g;
}

}  // namespace

const Geometry& Room_Geometry() {
  static const Geometry g = Room_Build();
  return g;
}

std::vector<std::uint8_t> Grid_Texels() {
  std::vector<std::uint8_t> t(std::size_t(Grid_Side) * Grid_Side * 4);
  std::size_t k = 0;
  for (int i = 0; i < Grid_Side; ++i)
    for (int j = 0; j < Grid_Side; ++j, k += 4) {
      // A dark band four texels wide along two edges of each repeat: with
      // two repeats a unit, a grid line every half unit.
      const std::uint8_t v = i > 3 && j > 3 ? 128 : 48;
      t[k] = t[k + 1] = t[k + 2] = v;
      t[k + 3] = 255;
    }
  return t;
}

const Label_Place Label_Left[8] = {
    {250, 150, true, 509, 189},  {250, 250, true, 558, 211},  {250, 50, true, 496, 162},
    {750, 100, false, 595, 143}, {750, 100, false, 595, 143}, {750, 135, false, 576, 154},
    {750, 260, false, 646, 288}, {750, 400, false, 440, 295},
};
const Label_Place Label_Right[8] = {
    {750, 150, false, 512, 188}, {750, 250, false, 473, 202}, {750, 50, false, 528, 160},
    {250, 100, true, 429, 139},  {250, 100, true, 429, 139},  {250, 135, true, 450, 150},
    {250, 260, true, 378, 285},  {250, 400, true, 580, 295},
};

}  // namespace vr_room
