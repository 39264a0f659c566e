/*
 * Turns a page width into button widths and a stored value into a button index, mostly through one
 * shared range check; nothing is kept between calls.
 */
#include "vr/modes/sculpt/sculpt_fill_rules.h"

#include <cmath>
#include <cstdio>

namespace sculpt_fill {

namespace {

constexpr char Fill_Wall_Format[] = "Wall thickness (in %.2f mm)";

int Fill_In_Range(std::uint8_t value, int first, int last) {
  return value >= first && value <= last ? value - first : -1;
}

}  // namespace

Widths Widths_Of(int width) {
  Widths w;
  // The 59 is two margins of 7 and nine gaps of 5: width 400 gives (386 - 59) / 10 = 32.
  w.c = ((width - 14) - 59) / 10;
  w.m = (width - 29) / 4;
  w.r = ((width - 14) - 39) / 6;
  w.h = (width - 19) / 2;
  return w;
}

int Hole_Mode_Button(std::uint8_t value) { return value != 0 ? 1 : 0; }
int Radius_Button(std::uint8_t value) { return Fill_In_Range(value, 0, 5); }
int Optimize_Mode_Button(std::uint8_t value) { return Fill_In_Range(value, 0, 3); }
int Thickness_Button(std::uint8_t value) { return Fill_In_Range(value, 1, 10); }
int Spacing_Button(std::uint8_t value) { return value > 20 ? 19 : Fill_In_Range(value, 1, 20); }

Sections Sections_Of(int optimize_mode_button) {
  Sections s;
  s.wall = optimize_mode_button >= 1;
  s.spacing = s.support = optimize_mode_button >= 2;
  return s;
}

float Wall_Caption(const float inc[3], char* out, unsigned size) {
  // Voxel sizes 0.3, 0.4 and 1.2 give the root of 1.69, captioned as 1.30.
  const float d = std::sqrt(inc[0] * inc[0] + inc[1] * inc[1] + inc[2] * inc[2]);
  if (size > 0) std::snprintf(out, size, Fill_Wall_Format, double(d));
  return d;
}

}  // namespace sculpt_fill
