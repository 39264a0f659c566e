// The pictures the program reads from its icon folder ($DEFAULT_ICON_PATH,
// "Icons/" beside the executable), each in the format its reader expects:
//   splash pictures     any format; the splash drops texels whose red is 255,
//                       so the background is written white;
//   tree glyphs (.tga)  24-bit TGA; a pixel with red and green 0 is black
//                       with blue as transparency: (0, 0, 255) is the
//                       transparent key, and other colours avoid red = green = 0;
//   drive glyphs and window splits (.rgb) IGB with 4 bytes a pixel, the fourth counting
//                       transparency (0 opaque);
//   gizmos (.tga)       32-bit TGA with straight alpha.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/icons/draw.h"

namespace icons {

enum class Format { Splash_Igb, Splash_Tga, Keyed_Tga, Transparency_Igb, Alpha_Tga };

struct Icon_File {
  const char* name;
  Format format;
  int width, height;
  Draw_Fn draw;
  const char* arg;
};

// [any thread] Every picture the program names, in a fixed order.
const std::vector<Icon_File>& Icon_Files();

// [any thread] The picture's pixels in the writers' layout (blue, green, red,
// alpha; top row first) as the format wants them.
std::vector<std::uint8_t> Encode(const Picture& picture, Format format);

// [any thread] Draws every picture and writes it into `folder` (made when
// missing). 1, or 0 after a report through Error_Fct.
int Icons_Write_All(const std::string& folder);

}  // namespace icons
