// The frame the volume rendering tool draws in its preview to show which
// part of the picture an export of W × H covers.
#pragma once

#include <cstdint>

namespace picture_export {

struct Size_Entry {
  int width, height;
  const char* text;
};
inline constexpr Size_Entry Sizes[] = {
    {800, 600, "800x600"},     {600, 800, "600x800"},     {1500, 1200, "1500x1200"},
    {1200, 1500, "1200x1500"}, {3000, 2400, "3000x2400"}, {2400, 3000, "2400x3000"},
};
inline constexpr int Size_Count = sizeof Sizes / sizeof Sizes[0];

struct Frame {
  int top, bottom, left, right;  // rows from the top, columns from the left
};
// In a preview of a × b pixels (integer arithmetic): 4 pixels in from the
// edges, and the long side's share cut from the short one.
Frame Export_Frame(int a, int b, int width, int height);
// White (0x00FFFFFF) along the frame's rows and columns of `pixels` (a × b,
// top row first); points outside the preview are left out.
void Draw_Frame(std::uint32_t* pixels, int a, int b, const Frame& f);

}  // namespace picture_export
