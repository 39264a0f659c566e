// The Fill page's arithmetic, apart from its widgets and OpenGL: the
// button widths of its rows, which button of a row shows pressed for a
// value, which sections are drawn flat for the hole and optimisation
// modes, and the wall-thickness caption.
//
// Threads: none of its own; the page calls it on the drawing thread.
#pragma once

#include <cstdint>

namespace sculpt_fill {

// Widths of the page's buttons for a page `width` wide (integer division):
// c the number buttons of the optimisation rows, m the four mode buttons,
// r the six radius buttons, h the two hole-mode buttons.
struct Widths {
  int c = 0, m = 0, r = 0, h = 0;
};
Widths Widths_Of(int width);

// The button of a row that shows pressed for `value`, counted from 0, or
// -1 when the value has no button (the row is then left as it is). The
// rows: hole mode (any value but 0 reads as "On", as the pipeline fills for
// any), radius 0..5, optimisation mode 0..3, wall and support thickness
// 1..10, support spacing 1..20 (above 20 shows "20").
int Hole_Mode_Button(std::uint8_t value);
int Radius_Button(std::uint8_t value);
int Optimize_Mode_Button(std::uint8_t value);
int Thickness_Button(std::uint8_t value);
int Spacing_Button(std::uint8_t value);

// The optimisation sections a mode leaves live (not flat).
struct Sections {
  bool wall = false, spacing = false, support = false;
};
Sections Sections_Of(int optimize_mode_button);

// "Wall thickness (in %.2f mm)" with the voxel diagonal of `inc` (three
// voxel sizes), into `out` (at most `size` bytes, always terminated).
// Answers the diagonal.
float Wall_Caption(const float inc[3], char* out, unsigned size);

}  // namespace sculpt_fill
