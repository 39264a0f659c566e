// The lines the 2D text overlay writes over a frame, apart from fonts and
// OpenGL: each group turns the frame's facts into placed, coloured lines
// (window pixels, y up, baseline positions), measured with the group's
// font. The drawing callback draws them outlined; tests read them.
//
// Threads: any; nothing here keeps state between calls. The record is only
// read; the texts it points at are copied into the lines.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/model/geometry_types.h"
#include "support/utilcore/vector4.h"

struct Kest_Image;

namespace overlay {

// Colours of the groups, 0xRRGGBB.
inline constexpr std::uint32_t Yellow = 0xFFFF00;
inline constexpr std::uint32_t White = 0xFFFFFF;
inline constexpr std::uint32_t Red = 0xFF0000;
inline constexpr std::uint32_t Patient_Green = 0x00A000;
inline constexpr std::uint32_t Technical_Blue = 0x00A0FF;

// The frame's doubt bits (the low four of its flags).
inline constexpr std::uint32_t Doubt_Orientation = 0x1;
inline constexpr std::uint32_t Doubt_Thickness = 0x4;
inline constexpr std::uint32_t Doubt_Spacing = 0x8;
inline constexpr std::uint32_t Flag_Roi = 0x10000000;
inline constexpr std::uint32_t Flag_Reslice = 0x20000000;

// A font's measures: line height, descent, average width, and the width of
// a plain text (no styling bytes).
struct Font {
  short points = 0;
  int height = 0;
  int descent = 0;
  int average = 0;
  std::function<int(const std::string&)> extent;
  // The text's width without its styling bytes, plus three average widths
  // for every tab.
  int Width(const std::string& text) const;
};

// The frame's box in window pixels: (x0, y0) bottom left, (x1, y1) top right.
struct Box {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int Width() const { return x1 - x0 + 1; }
};

// What the groups share during one draw.
struct Cursor {
  int line_y = 0;       // baseline of the next line at the top of the frame
  int line_x = 0;       // where the label column starts
  bool warned = false;  // the doubt warning was drawn in this draw
};

struct Line {
  std::string text;  // styling bytes kept
  int x = 0, y = 0;
  std::uint32_t rgb = White;
};

// What the groups read of the frame.
struct Frame_Facts {
  const Kest_Image* record = nullptr;
  std::string name;         // the frame's name
  int z = 0;                // its slice number in the name
  int slice = 0;            // its slice index in the file
  std::uint32_t flags = 0;  // doubt bits, Flag_Roi, Flag_Reslice
  Vector_4 h, v;            // row and column directions
  float spacing_row = 0.0f, spacing_col = 0.0f;
  int columns = 0, rows = 0;
  Vector_4 voxel;           // horizontal, vertical, depth
  Point_4D origin;          // patient coordinates of pixel (0, 0)
};

// One group's drawing context.
struct Group {
  const Font& font;
  Box box;
  Cursor& at;
  bool anonymous = false;
  std::vector<Line>& out;
};

// The text with styling bytes 1 to 6 and 0xF0 to 0xF2 removed.
std::string Plain(const std::string& text);

// The largest font (7 down to 0) for which a label column and an image
// position fit in the frame's width; -1 when none does.
int Choose_Font(const std::vector<Font>& fonts, const Box& box);

// The groups; each answers 1.
int Text_File(const Frame_Facts& frame, Group& g);
int Text_Name(const Frame_Facts& frame, Group& g);
int Text_Patient(const Frame_Facts& frame, Group& g);
int Text_Technical(const Frame_Facts& frame, Group& g);

}  // namespace overlay
