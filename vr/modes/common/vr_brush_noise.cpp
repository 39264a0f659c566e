// The brush's noise textures: white texels whose alpha is a band of the
// vector noise, sampled on the brush's own surface so the cloud wraps
// round it. The cylinder's samples are stretched by its proportions (a
// thin long cylinder, a wide flat disk) and shifted away from the
// lattice's origin, where the noise is zero.
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/services/vector_noise.h"
#include "support/utilcore/vector4.h"
#include "vr/modes/common/vr_brush.h"

namespace vr_brush {

namespace {

constexpr int Tile = 256;
constexpr float Last = 255.0f;

void Noise_Put(std::vector<std::uint8_t>* rgba, int tile, int j, int k, std::uint8_t alpha) {
  const std::size_t at = 4 * (std::size_t(tile * Tile + j) * Tile + std::size_t(k));
  (*rgba)[at] = 255;
  (*rgba)[at + 1] = 255;
  (*rgba)[at + 2] = 255;
  (*rgba)[at + 3] = alpha;
}

struct Noise_Face {
  Vector_4 a, b, c, d;
};

// The sphere texture's tiles: the first four are the mesh's side faces,
// the last two the caps seen along z.
const Noise_Face Sphere_Tiles_Faces[6] = {
    {{-1, 0, 1}, {1, 0, 1}, {0, 1, 0}, {0, -1, 0}},
    {{1, 0, 1}, {1, 0, -1}, {0, 1, 0}, {0, -1, 0}},
    {{1, 0, -1}, {-1, 0, -1}, {0, 1, 0}, {0, -1, 0}},
    {{-1, 0, -1}, {-1, 0, 1}, {0, 1, 0}, {0, -1, 0}},
    {{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}, {0, 0, -1}},
    {{-1, -1, 0}, {1, -1, 0}, {0, 0, 1}, {0, 0, -1}},
};

// The cylinder's side patches, A and B, and whether rows run from +h down.
struct Noise_Patch {
  float ax, ay, bx, by;
  bool down;
};
const Noise_Patch Disk_Patches[4] = {
    {1, 1, 1, -1, true}, {-1, 1, -1, -1, false}, {-1, 1, 1, 1, true}, {-1, -1, 1, -1, false}};
// Half-height and radial scale per index (cylinder, disk).
const float Disk_Half_Height[2] = {2.0f, 0.01f};
const float Disk_Radial[2] = {0.1f, 1.0f};

}  // namespace

std::uint8_t VR_Perlin_Texel(float x, float y, float z) {
  const Vector_4 q(x, y, z);
  const float n = V_Turb(&q, 5.0f, 1).x;
  const float d = 20.0f * n;
  float f;
  if (d <= 0.2f) {
    f = 0.2f;  // also below 0: faintly visible everywhere
  } else if (d < 1.0f) {
    f = d;
  } else if (d <= 2.2f) {
    f = 1.0f;
  } else {
    f = std::fmin(1.0f, std::fmax(0.0f, 3.2f - d));
  }
  return std::uint8_t(255.0f * f);
}

std::vector<std::uint8_t> VR_Sphere_Perlin() {
  std::vector<std::uint8_t> rgba(std::size_t(4) * Noise_W * Noise_H);
  for (int f = 0; f < 6; ++f) {
    const Noise_Face& v = Sphere_Tiles_Faces[f];
    for (int j = 0; j < Tile; ++j)
      for (int k = 0; k < Tile; ++k) {
        Vector_4 p = v.a + (v.b - v.a) * (float(k) / Last) + v.c + (v.d - v.c) * (float(j) / Last);
        const float n = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        Noise_Put(&rgba, f, j, k, VR_Perlin_Texel(p.x / n, p.y / n, p.z / n));
      }
  }
  return rgba;
}

std::vector<std::uint8_t> VR_Disk_Perlin(int index) {
  std::vector<std::uint8_t> rgba(std::size_t(4) * Noise_W * Noise_H);
  const float h = Disk_Half_Height[index], a = Disk_Radial[index];
  for (int p = 0; p < 4; ++p) {
    const Noise_Patch& patch = Disk_Patches[p];
    for (int j = 0; j < Tile; ++j) {
      const float step = 2.0f * h * float(j) / Last;
      const float z = patch.down ? h - step : -h + step;
      for (int k = 0; k < Tile; ++k) {
        const float t = float(k) / Last;
        float x = patch.ax + t * (patch.bx - patch.ax), y = patch.ay + t * (patch.by - patch.ay);
        const float n = std::sqrt(x * x + y * y);
        x /= n;
        y /= n;
        Noise_Put(&rgba, p, j, k, VR_Perlin_Texel(a * x + 3.64f, a * y + 1.52f, z + 8.35f));
      }
    }
  }
  for (int cap = 0; cap < 2; ++cap) {
    const float z = (cap == 0 ? h : -h) + 8.35f;
    for (int j = 0; j < Tile; ++j)
      for (int k = 0; k < Tile; ++k)
        Noise_Put(&rgba, 4 + cap, j, k,
                  VR_Perlin_Texel(2.0f * a * float(k) / Last - a + 3.64f, 2.0f * a * float(j) / Last - a + 1.52f, z));
  }
  return rgba;
}

}  // namespace vr_brush
