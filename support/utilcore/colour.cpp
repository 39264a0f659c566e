/*
 * Converts colours both ways through the double-hexcone model. Each direction first brings its
 * inputs into range, then computes on local copies and writes the results through a setter that
 * skips null pointers. No state is kept between calls.
 */
#include "support/utilcore/colour.h"

#include <algorithm>
#include <cmath>

namespace {

// NaN counts as 0 so that a bad input cannot spread into the outputs.
float Clamp01(float v) {
  if (!(v > 0.0f)) return 0.0f;
  return v < 1.0f ? v : 1.0f;
}

float Wrap01(float h) {
  if (!std::isfinite(h)) return 0.0f;
  h -= std::floor(h);
  // A tiny negative hue such as -1e-9 rounds to exactly 1 after the subtraction, so it becomes 0.
  return h < 1.0f ? h : 0.0f;
}

void Set(float* out, float v) {
  if (out != nullptr) *out = v;
}

// One channel of the classic double-hexcone model.
float Channel(float m1, float m2, float h) {
  h = Wrap01(h);
  if (h < 1.0f / 6.0f) return m1 + (m2 - m1) * h * 6.0f;
  if (h < 0.5f) return m2;
  if (h < 2.0f / 3.0f) return m1 + (m2 - m1) * (2.0f / 3.0f - h) * 6.0f;
  return m1;
}

}  // namespace

void RGB_to_HLS(float red, float green, float blue, float* hue, float* lightness,
                float* saturation) {
  float r = Clamp01(red), g = Clamp01(green), b = Clamp01(blue);
  float mx = std::max({r, g, b});
  float mn = std::min({r, g, b});
  float l = (mx + mn) * 0.5f;
  float h = 0.0f, s = 0.0f;
  float d = mx - mn;
  if (d > 0.0f) {
    // d above 0 keeps both divisors above 0.
    s = l <= 0.5f ? d / (mx + mn) : d / (2.0f - mx - mn);
    if (r == mx) {
      h = (g - b) / d;
    } else if (g == mx) {
      h = 2.0f + (b - r) / d;
    } else {
      h = 4.0f + (r - g) / d;
    }
    // Reds leaning to blue come out negative: 1, 0, 0.5 gives -0.5 / 6, wrapped to about 0.917.
    h = Wrap01(h / 6.0f);
  }
  Set(hue, h);
  Set(lightness, l);
  Set(saturation, Clamp01(s));
}

void HLS_to_RGB(float hue, float lightness, float saturation, float* red, float* green,
                float* blue) {
  float h = Wrap01(hue), l = Clamp01(lightness), s = Clamp01(saturation);
  if (s == 0.0f) {
    Set(red, l);
    Set(green, l);
    Set(blue, l);
    return;
  }
  float m2 = l <= 0.5f ? l * (1.0f + s) : l + s - l * s;
  float m1 = 2.0f * l - m2;
  // Red and blue read the same curve a third of a turn either side of green.
  Set(red, Clamp01(Channel(m1, m2, h + 1.0f / 3.0f)));
  Set(green, Clamp01(Channel(m1, m2, h)));
  Set(blue, Clamp01(Channel(m1, m2, h - 1.0f / 3.0f)));
}
