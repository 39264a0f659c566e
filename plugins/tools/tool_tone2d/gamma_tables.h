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

// The panel's test picture, w x h pixels, top row first. Checkerboard: one
// pixel squares, white (0xFFFFFF) where row + column is even, black where it
// is odd. Band: the middle third of the columns (w / 3 of them from column
// w / 3) in the band grey of the gamma, repeated in all four bytes, so that
// the band matches the checkerboard's mean light when the gamma suits the
// screen. Nothing for a size below 1.
void Checkerboard(int w, int h, std::uint32_t* pixels);
void Band(float gamma, int w, int h, std::uint32_t* pixels);

}  // namespace gamma_tables
