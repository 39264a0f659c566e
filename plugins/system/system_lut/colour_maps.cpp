#include "plugins/system/system_lut/colour_maps.h"

#include "support/utilcore/colour.h"

namespace colour_maps {

namespace {

std::uint8_t Byte(double v) { return static_cast<std::uint8_t>(static_cast<int>(v)); }

Rgba Hue(float hue, std::uint8_t alpha) {
  float r = 0.0f, g = 0.0f, b = 0.0f;
  HLS_to_RGB(hue, 0.5f, 1.0f, &r, &g, &b);
  return {Byte(r * 255.0f), Byte(g * 255.0f), Byte(b * 255.0f), alpha};
}

// The hue scale stretches the middle of the hue circle and squeezes the
// violet end, so equal steps of grey look like equal steps of colour.
float Scale_Hue(std::uint32_t k, std::uint32_t n) {
  float h = static_cast<float>(k) / (0.15f * static_cast<float>(n) + static_cast<float>(n - 1)) + 0.15f;
  if (h >= 0.5f && h < 0.65f)
    h = (h - 0.5f) * 2.0f + 0.5f;
  else if (h >= 0.65f && h < 0.9f)
    h = (h - 0.65f) / 2.5f + 0.8f;
  return 1.0f - h;
}

}  // namespace

Rgba Entry(int map, std::uint32_t k, std::uint32_t n) {
  const double c = 1.0 / double(n - 1);
  const double rest = double(n - 1 - k);
  // Every map fades out along its length.
  const std::uint8_t a = Byte(rest * c * 254.0);
  switch (map) {
    case 0: {
      const std::uint8_t v = Byte(double(k) * c * 255.0);
      return {v, v, v, a};
    }
    case 1: {
      const std::uint8_t v = Byte(rest * c * 255.0);
      return {v, v, v, a};
    }
    case 2: {
      double hue = double(static_cast<float>(double(k) * c)) * 0.5 + 0.6588;
      if (hue > 1.0) hue -= 1.0;
      return Hue(static_cast<float>(hue), a);
    }
    case 3:
      return Hue(Scale_Hue(k, n), a);
    default:
      if (k + 5 < n) return Entry(0, k, n);
      return {255, 0, 0, a};
  }
}

void Fill(int map, std::uint32_t n, std::uint8_t* out) {
  Rgba last{0, 0, 0, 0};
  for (std::uint32_t k = 0; k < Capacity; ++k) {
    if (k < n) last = Entry(map, k, n);
    out[4 * k] = last.r;
    out[4 * k + 1] = last.g;
    out[4 * k + 2] = last.b;
    out[4 * k + 3] = last.a;
  }
}

}  // namespace colour_maps
