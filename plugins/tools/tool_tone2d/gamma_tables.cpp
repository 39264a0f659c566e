#include "plugins/tools/tool_tone2d/gamma_tables.h"

#include <cmath>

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
  return static_cast<std::uint32_t>(255.0f * std::pow(0.5f, 1.0f / gamma));
}

}  // namespace gamma_tables
