// The gamma tool's arithmetic, apart from its entry points so that it can be
// checked on its own: the colour and alpha tables the host loads into
// OpenGL's pixel maps, and the grey of the panel's test band.
#pragma once

#include <cstdint>

namespace gamma_tables {

inline constexpr float Min = 0.3f;
inline constexpr float Max = 3.0f;

// [any thread] The value kept within Min .. Max (a NaN becomes 1.0).
float Clamp(float gamma);
// [any thread] colour[i] = (i / (n − 1)) ^ (1 / gamma) in double precision,
// alpha[i] = i / (n − 1); n below 2 fills entry 0 only (with 0).
void Fill(float gamma, float* colour, float* alpha, int n);
// [any thread] The grey that half the light shows as: 255 × 0.5 ^ (1 / gamma).
std::uint32_t Band_Grey(float gamma);

}  // namespace gamma_tables
