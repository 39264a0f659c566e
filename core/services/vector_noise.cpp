/*
 * Computes a repeatable vector noise field from two random tables and sums it over octaves. Perlin
 * fills the tables once, finds the lattice cell around the point and blends the contributions of
 * its eight corners; each corner's gradient is found by hashing its three coordinates. The two
 * public turbulence functions share one loop that calls Perlin at rising frequency and falling
 * weight. After the first call the tables are only read, so concurrent calls need no lock.
 */
#include "core/services/vector_noise.h"

#include <cmath>
#include <mutex>

#include "core/model/random_numbers.h"

namespace {

constexpr int kTable = 128;
constexpr int kHalf = 64;

int Permutation[kTable];
Vector_4 Gradient[kTable];
std::once_flag Tables_Once;

// Makes Permutation hold each of 0 to 127 once: a drawn value already taken moves up to the next
// free one, with 127 wrapping to 0. A free value always exists, as at most 127 are taken when the
// last is drawn.
void Perlin_Init() {
  bool used[kTable] = {};
  for (int i = 0; i < kTable; ++i) {
    int r = int(Fct_Random_Int() & 0x7F);
    while (used[r]) r = (r + 1) % kTable;
    Permutation[i] = r;
    used[r] = true;
  }
  for (int i = 0; i < kTable; ++i) {
    float x, y, z, length;
    // A zero-length draw cannot be normalised; draw again (the generator
    // never repeats a zero triple for ever).
    do {
      x = Fct_Random_Float();
      y = Fct_Random_Float();
      z = Fct_Random_Float();
      length = std::sqrt(x * x + y * y + z * z);
    } while (length > 1.0f || length == 0.0f);
    Gradient[i].x = x / length;
    Gradient[i].y = y / length;
    Gradient[i].z = z / length;
  }
}

// Negative lattice coordinates keep their sign in the remainder and so reach
// entries 1 to 63 below the middle of the table.
int Hash(int v) { return Permutation[kHalf + (v % kHalf)]; }

// Hashes the coordinates from the inside out, so that each affects the result. Every Hash gives 0
// to 127, a valid index into Gradient; the sums cannot overflow because Perlin limits the
// coordinates to about 1e9.
const Vector_4& Perlin_Gradient(int i, int j, int k) { return Gradient[Hash(i + Hash(j + Hash(k)))]; }

// Falls from 1 at distance 0 to 0 at distance 1, through 0.5 at 0.5, with zero slope at both ends,
// so neighbouring cells join smoothly.
float Falloff(float t) { return (2.0f * t - 3.0f) * t * t + 1.0f; }

Vector_4 Turbulence(const Vector_4* p, float scale, int octaves, bool absolute) {
  Vector_4 result(0.0f, 0.0f, 0.0f);
  if (p == nullptr) return result;
  const float qx = scale * p->x, qy = scale * p->y, qz = scale * p->z;
  float f = 1.0f;
  for (int o = 0; o < octaves; ++o) {
    Vector_4 n = Perlin(f * qx, f * qy, f * qz);
    if (absolute) {
      n.x = std::fabs(n.x);
      n.y = std::fabs(n.y);
      n.z = std::fabs(n.z);
    }
    result.x += n.x / f;
    result.y += n.y / f;
    result.z += n.z / f;
    // The factor is not a whole number on purpose: with 2, a lattice point of the first octave
    // would be one of every later octave too, and the whole sum would be zero there.
    f *= 1.9f;
  }
  return result;
}

}  // namespace

Vector_4 Perlin(float x, float y, float z) {
  std::call_once(Tables_Once, Perlin_Init);
  Vector_4 result(0.0f, 0.0f, 0.0f);
  // Converting a NaN or an infinity to int is undefined, so these are answered before the lattice
  // index is made.
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return result;
  const float fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
  // Beyond the int range the lattice cannot be indexed; the field is flat there.
  if (std::fabs(fx) > 1.0e9f || std::fabs(fy) > 1.0e9f || std::fabs(fz) > 1.0e9f) return result;
  const int ix = int(fx), iy = int(fy), iz = int(fz);
  // Weights of the lower and upper neighbour on each axis. For x = 2.25 the distances 0.25 and
  // 0.75 give 0.84375 and 0.15625; each pair sums to 1, and so do the eight products below.
  const float wx[2] = {Falloff(std::fabs(x - float(ix))), Falloff(std::fabs(x - float(ix + 1)))};
  const float wy[2] = {Falloff(std::fabs(y - float(iy))), Falloff(std::fabs(y - float(iy + 1)))};
  const float wz[2] = {Falloff(std::fabs(z - float(iz))), Falloff(std::fabs(z - float(iz + 1)))};
  for (int a = 0; a < 2; ++a) {
    for (int b = 0; b < 2; ++b) {
      for (int c = 0; c < 2; ++c) {
        const Vector_4 d(x - float(ix + a), y - float(iy + b), z - float(iz + c));
        const Vector_4 g = Perlin_Gradient(ix + a, iy + b, iz + c) ^ d;
        const float w = wx[a] * wy[b] * wz[c];
        result.x += g.x * w;
        result.y += g.y * w;
        result.z += g.z * w;
      }
    }
  }
  return result;
}

Vector_4 V_Turb(const Vector_4* point, float scale, int octaves) { return Turbulence(point, scale, octaves, false); }

Vector_4 V_Turb_Abs(const Vector_4* point, float scale, int octaves) {
  return Turbulence(point, scale, octaves, true);
}
