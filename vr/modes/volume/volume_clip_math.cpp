/*
 * Holds the geometry and picture arithmetic behind the clip ring. Ring_Bars and Ring_Mesh describe
 * the same square frame, once as boxes that Ring_Pick runs through Box_Hit and once as quads for
 * drawing, so a change of shape must be made in both. Base_Plane gives the prism in the clip frame
 * and Move_Plane carries a plane into another space. Ramp_Row paints the grey levels first and
 * lays the marks over them.
 */
#include "vr/modes/volume/volume_clip_math.h"

#include <cmath>
#include <utility>

namespace volume_clip {

namespace {

constexpr std::uint32_t Ramp_Alpha = 0xFF000000u;
// Red is the lowest byte, so this is full red and green without blue.
constexpr std::uint32_t Ramp_Yellow = 0xFF00FFFFu;

std::uint32_t Ramp_Grey(float level) {
  const float g = level < 0.0f ? 0.0f : level > 255.0f ? 255.0f : level;
  // Truncates: a level of 127.5 gives 127. The clamp above keeps each channel within its byte.
  const auto v = std::uint32_t(g);
  return Ramp_Alpha | v | (v << 8) | (v << 16);
}

// The column of grey `level`, -1 outside the picture (or no step).
int Ramp_Column(float level, float lo, float step, int n) {
  // A range of no width has no columns to mark, and the division below would fail on it.
  if (!(step != 0.0f)) return -1;
  const float c = std::floor((level - lo) / step);
  return c >= 0.0f && c < float(n) ? int(c) : -1;
}

}  // namespace

float Box_Hit(const Box& box, const Vector_4& origin, const Vector_4& dir) {
  const float o[3] = {origin.x, origin.y, origin.z};
  const float d[3] = {dir.x, dir.y, dir.z};
  float enter = -No_Hit, leave = No_Hit;
  for (int a = 0; a < 3; ++a) {
    // Dividing by a component this small could overflow; the origin alone decides whether the ray
    // lies within this slab.
    if (std::fabs(d[a]) <= Parallel) {
      if (o[a] < box.lo[a] || o[a] > box.hi[a]) return No_Hit;
      continue;
    }
    float t0 = (box.lo[a] - o[a]) / d[a];
    float t1 = (box.hi[a] - o[a]) / d[a];
    if (t0 > t1) std::swap(t0, t1);
    if (t0 > enter) enter = t0;
    if (t1 < leave) leave = t1;
  }
  // A ray that only touches an edge has equal values and misses. From z 0.8 straight down onto a
  // bar, the entry is 0.29 and the exit 0.30. A box wholly behind the origin also gives a negative
  // entry.
  return enter < leave ? enter : No_Hit;
}

void Ring_Bars(float s, Box out[4]) {
  // The bars run the full outer length and overlap at the corners, which does not matter to a pick
  // that takes the smallest entry.
  const float g = s + Ring_Width;
  out[0] = Box{{-g, -g, Cut_Z}, {-s, g, Ring_Top}};
  out[1] = Box{{s, -g, Cut_Z}, {g, g, Ring_Top}};
  out[2] = Box{{-g, -g, Cut_Z}, {g, -s, Ring_Top}};
  out[3] = Box{{-g, s, Cut_Z}, {g, g, Ring_Top}};
}

float Ring_Pick(float s, const Vector_4& origin, const Vector_4& dir) {
  Box bars[4];
  Ring_Bars(s, bars);
  float best = No_Hit;
  for (const Box& b : bars) {
    const float t = Box_Hit(b, origin, dir);
    if (t < best) best = t;
  }
  return best;
}

void Ring_Mesh(float s, float vertices[Ring_Vertices * 3], float normals[Ring_Vertices * 3]) {
  const float g = s + Ring_Width;
  // The corners of the inner and outer squares, counter-clockwise.
  const float in[4][2] = {{-s, -s}, {s, -s}, {s, s}, {-s, s}};
  const float out[4][2] = {{-g, -g}, {g, -g}, {g, g}, {-g, g}};
  int k = 0;
  auto put = [&](float x, float y, float z, float nx, float ny, float nz) {
    vertices[3 * k] = x;
    vertices[3 * k + 1] = y;
    vertices[3 * k + 2] = z;
    normals[3 * k] = nx;
    normals[3 * k + 1] = ny;
    normals[3 * k + 2] = nz;
    ++k;
  };
  // Four quads a side, 16 corners, fill the 64 of Ring_Vertices exactly. Corners run
  // counter-clockwise seen from where the normal points; keep that order if faces are ever culled.
  for (int side = 0; side < 4; ++side) {
    const int a = side, b = (side + 1) % 4;
    // The outward normal of this side: the bisector of its outer edge.
    float nx = out[a][0] + out[b][0], ny = out[a][1] + out[b][1];
    // For side 0 the sum is (0, -2g), which becomes (0, -1). The length is not zero as long as s
    // is not negative.
    const float len = std::sqrt(nx * nx + ny * ny);
    nx /= len;
    ny /= len;
    // Top and bottom faces.
    put(in[a][0], in[a][1], Ring_Top, 0, 0, 1);
    put(out[a][0], out[a][1], Ring_Top, 0, 0, 1);
    put(out[b][0], out[b][1], Ring_Top, 0, 0, 1);
    put(in[b][0], in[b][1], Ring_Top, 0, 0, 1);
    put(in[b][0], in[b][1], Cut_Z, 0, 0, -1);
    put(out[b][0], out[b][1], Cut_Z, 0, 0, -1);
    put(out[a][0], out[a][1], Cut_Z, 0, 0, -1);
    put(in[a][0], in[a][1], Cut_Z, 0, 0, -1);
    // Outer and inner walls.
    put(out[a][0], out[a][1], Cut_Z, nx, ny, 0);
    put(out[b][0], out[b][1], Cut_Z, nx, ny, 0);
    put(out[b][0], out[b][1], Ring_Top, nx, ny, 0);
    put(out[a][0], out[a][1], Ring_Top, nx, ny, 0);
    put(in[a][0], in[a][1], Ring_Top, -nx, -ny, 0);
    put(in[b][0], in[b][1], Ring_Top, -nx, -ny, 0);
    put(in[b][0], in[b][1], Cut_Z, -nx, -ny, 0);
    put(in[a][0], in[a][1], Cut_Z, -nx, -ny, 0);
  }
}

void Base_Plane(int i, float s, float out[4]) {
  static const float normal[5][3] = {{0, 0, 1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  if (i < 0 || i > 4) i = 0;
  out[0] = normal[i][0];
  out[1] = normal[i][1];
  out[2] = normal[i][2];
  // The signs make the inside positive: with s 0.2, x 0.1 gives 0.3 and 0.1 on the two x planes,
  // while x 0.3 gives -0.1 on the second.
  out[3] = i == 0 ? -Cut_Z : s;
}

void Move_Plane(const Matrix_4x4& a, const float in[4], float out[4]) {
  Matrix_4x4 p;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) p[r][c] = 0.0;
  // Each component is split over two mirrored cells, so the product counts it twice; the factor
  // 2.0 on the way out undoes the halving.
  for (int i = 0; i < 3; ++i) p[i][3] = p[3][i] = double(in[i]) / 2.0;
  p[3][3] = in[3];
  const Matrix_4x4 moved = a * p * ~a;
  out[0] = float(2.0 * moved[3][0]);
  out[1] = float(2.0 * moved[3][1]);
  out[2] = float(2.0 * moved[3][2]);
  out[3] = float(moved[3][3]);
}

void Ramp_Row(float lo, float hi, float black, float white, int n, std::uint32_t* row) {
  if (row == nullptr || n < 1) return;
  const float step = (hi - lo) / float(n);
  for (int i = 0; i < n; ++i) {
    // Sampled at the column's left edge, so hi itself is not reached. For 0 to 1000 in 4 columns
    // with black 250 and white 750, the levels are 0, 0, 127 and 255 before the marks.
    const float d = lo + float(i) * step;
    float level;
    if (white > black) {
      level = d < black ? 0.0f : d > white ? 255.0f : (d - black) / (white - black) * 255.0f;
    } else if (d < white) {
      level = 255.0f;
    } else if (d > black || black == white) {
      // Equal levels make a step: black from the level up.
      level = 0.0f;
    } else {
      // The falling ramp: with white 250 and black 750, a value of 500 gives 127.5.
      level = (1.0f - (d - white) / (black - white)) * 255.0f;
    }
    row[i] = Ramp_Grey(level);
  }
  const int b = Ramp_Column(black, lo, step, n);
  const int w = Ramp_Column(white, lo, step, n);
  if (b >= 0) row[b] = Ramp_Yellow;
  // White is marked last, so its dark neighbours cover a black mark in the column next to it; when
  // both share a column it stays yellow.
  if (w >= 0) {
    row[w] = Ramp_Yellow;
    if (w > 0) row[w - 1] = Ramp_Alpha;
    if (w + 1 < n) row[w + 1] = Ramp_Alpha;
  }
}

}  // namespace volume_clip
