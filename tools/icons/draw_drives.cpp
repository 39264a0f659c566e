// The drive glyphs of the folder trees, 16 × 16.
#include <cmath>
#include <cstring>

#include "tools/icons/draw.h"

namespace icons {

namespace {

// Paints the 16 × 16 drive glyphs with whole-pixel fills at fixed, inclusive coordinates.
// Draw_Drive selects the glyph; the fixed and remote drives share Drive_Box at different heights.
// Details overwrite the fills beneath them, so the order of calls matters.
constexpr Colour Metal = Rgb(178, 178, 184);
constexpr Colour Outline = Rgb(65, 65, 72);
constexpr Colour Led = Rgb(80, 200, 90);

void Drive_Box(Picture& p, int y0, int y1) {
  p.Fill_Rect(0, y0, 15, y1, Metal);
  p.Frame_Rect(0, y0, 15, y1, Outline);
  // The groove and the light are placed from the bottom edge, so they follow the box: with y1 = 11
  // they fall on rows 9 and 10.
  p.Line(1, y1 - 2, 14, y1 - 2, Shade(Metal, 0.8f));
  p.Fill_Rect(12, y1 - 1, 13, y1 - 1, Led);
}

void Computer(Picture& p) {
  p.Fill_Rect(1, 1, 14, 10, Rgb(190, 190, 196));
  p.Frame_Rect(1, 1, 14, 10, Outline);
  p.Fill_Rect(3, 3, 12, 8, Rgb(60, 110, 170));
  p.Line(3, 3, 12, 3, Rgb(110, 155, 205));
  p.Fill_Rect(6, 11, 9, 12, Rgb(150, 150, 156));
  p.Fill_Rect(3, 13, 12, 14, Metal);
  p.Frame_Rect(3, 13, 12, 14, Outline);
}

void Floppy(Picture& p) {
  const Colour body = Rgb(55, 70, 100);
  p.Fill_Rect(1, 1, 14, 14, body);
  // Cuts the corner back to transparent, so it has to follow the body's fill.
  p.Clear(14, 1);
  p.Fill_Rect(5, 1, 11, 5, Rgb(196, 196, 202));
  p.Fill_Rect(9, 2, 10, 4, body);
  p.Fill_Rect(3, 8, 12, 14, Rgb(240, 240, 232));
  for (int y : {10, 12}) p.Line(4, y, 11, y, Rgb(150, 150, 160));
}

void Cdrom(Picture& p) {
  p.Fill_Where(
      [](float x, float y) {
        const float d = std::hypot(x - 8, y - 8);
        // The hole and everything outside the ring are left untouched.
        return d >= 1.9f && d <= 7.4f;
      },
      [](float x, float y) {
        const float d = std::hypot(x - 8, y - 8);
        if (d > 6.5f) return Rgb(140, 146, 158);
        if (d < 3.0f) return Rgb(215, 218, 225);
        // A faint sheen across the data side.
        const float a = std::atan2(y - 8, x - 8);
        // The angle is doubled, so the sheen repeats on opposite sides. The channels peak at 226,
        // 222 and 238, below 255.
        return Rgb(static_cast<int>(196 + 30 * std::cos(2 * a)), static_cast<int>(202 + 20 * std::sin(2 * a)),
                   static_cast<int>(218 + 20 * std::cos(2 * a + 1.0f)));
      });
}

}  // namespace

void Draw_Drive(Picture& p, const char* arg) {
  if (std::strcmp(arg, "computer") == 0) {
    Computer(p);
  } else if (std::strcmp(arg, "floppy") == 0) {
    Floppy(p);
  } else if (std::strcmp(arg, "cdrom") == 0) {
    Cdrom(p);
  } else if (std::strcmp(arg, "remote") == 0) {
    // The box sits higher here, leaving rows 8 to 13 for the cable.
    Drive_Box(p, 1, 7);
    const Colour wire = Rgb(90, 90, 96);
    p.Fill_Rect(7, 8, 8, 11, wire);
    p.Fill_Rect(1, 12, 14, 13, wire);
  } else {
    // Reached by "fixed" and by any unknown name.
    Drive_Box(p, 4, 11);
  }
}

}  // namespace icons
