/*
 * Turns one gamma value into the display tables and the test picture, working only in buffers the
 * caller owns and keeping no state. Fill and Band_Grey divide by the gamma, so callers pass it
 * through Clamp first, which keeps it above zero.
 */
#include "plugins/tools/tool_tone2d/gamma_tables.h"

#include <cmath>
#include <cstddef>

namespace gamma_tables {

float Clamp(float gamma) {
  if (std::isnan(gamma)) return 1.0f;
  return gamma < Min ? Min : (gamma > Max ? Max : gamma);
}

void Fill(float gamma, float* colour, float* alpha, int n) {
  if (colour == nullptr || alpha == nullptr || n <= 0) return;
  if (n == 1) {
    colour[0] = alpha[0] = 0.0f;
    return;
  }
  const double exponent = 1.0 / double(gamma);
  for (int i = 0; i < n; ++i) {
    colour[i] = float(std::pow(double(i) / double(n - 1), exponent));
    alpha[i] = float(i) / float(n - 1);
  }
}

std::uint32_t Band_Grey(float gamma) {
  // Cut off, not rounded: gamma 1 gives 127, gamma 2 gives 180.
  return static_cast<std::uint32_t>(255.0f * std::pow(0.5f, 1.0f / gamma));
}

void Checkerboard(int w, int h, std::uint32_t* pixels) {
  if (pixels == nullptr || w < 1 || h < 1) return;
  for (int j = 0; j < h; ++j)
    for (int k = 0; k < w; ++k) pixels[std::size_t(j) * std::size_t(w) + std::size_t(k)] = (j + k) % 2 == 0 ? 0xFFFFFFu : 0u;
}

void Band(float gamma, int w, int h, std::uint32_t* pixels) {
  if (pixels == nullptr || w < 1 || h < 1) return;
  // A grey of 127 becomes 0x7F7F7F7F.
  const std::uint32_t grey = Band_Grey(gamma) * 0x01010101u;
  for (int j = 0; j < h; ++j)
    for (int k = w / 3; k < w / 3 + w / 3; ++k) pixels[std::size_t(j) * std::size_t(w) + std::size_t(k)] = grey;
}

}  // namespace gamma_tables
