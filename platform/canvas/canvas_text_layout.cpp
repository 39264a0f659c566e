// Line layout and glyph painting shared by canvas text and text bitmaps.
#include "platform/canvas/canvas_text_layout.h"

#include <cstring>

#include "platform/canvas/canvas_text.h"

namespace canvas_detail {

// Turns a string into pen positions and those into pixels. Text_Length settles the byte count, and
// its −1 must be caught before Layout, which reserves that many entries. Layout records each drawn
// byte with its offset from the line's start; Paint adds the device origin and copies the ink that
// falls inside the clip. Pixel and row coordinates stay long long until they have passed the clip
// test.
int Text_Length(const char* text, int length) {
  if (text == nullptr) {
    Set_Error("no text given");
    return -1;
  }
  // The scan stops one byte past the limit, enough to tell that a text is too long.
  const std::size_t n =
      length < 0 ? strnlen(text, Canvas_Text_Max + 1u) : static_cast<std::size_t>(length);
  if (n > static_cast<std::size_t>(Canvas_Text_Max)) {
    Set_Error("text longer than %d bytes", Canvas_Text_Max);
    return -1;
  }
  return static_cast<int>(n);
}

Line_Layout Layout(const Canvas_Font& font, const char* text, int length, Tabs tabs, bool prefix) {
  Line_Layout line;
  line.chars.reserve(static_cast<std::size_t>(length));
  const long long average = font.metrics.average_width;
  const long long stop = 4 * average;
  long long x = 0;
  for (int i = 0; i < length; ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    bool underline = false;
    if (prefix && byte == '&') {
      if (i + 1 >= length) break;  // a final '&' marks nothing
      ++i;
      byte = static_cast<unsigned char>(text[i]);
      // "&F" gives an underlined F, while "&&" gives one plain '&'.
      underline = byte != '&';
    }
    if (byte == '\t') {
      // With an average width of 7 the stops lie 28 apart: a pen at 30 moves to 56, and one
      // already at 28 also moves to 56.
      x = tabs == Tabs::Stops ? (x / stop + 1) * stop : x + average;
      continue;
    }
    line.chars.push_back({byte, underline, x});
    x += font.glyphs[byte].advance;
  }
  line.width = x;
  return line;
}

void Paint(Canvas& c, const Canvas_Font& font, const Line_Layout& line, long long x, long long top,
           std::uint32_t pixel) {
  const long long baseline = top + font.metrics.ascent;  // first row below the baseline
  for (const Placed& p : line.chars) {
    const Canvas_Glyph& g = font.glyphs[p.byte];
    const long long gx = x + p.x + g.left, gy = baseline - g.top;
    // Skip glyphs wholly outside the clip; Put checks the rest pixel by pixel.
    if (gx < c.clip_x1 && gx + g.width > c.clip_x0 && gy < c.clip_y1 && gy + g.rows > c.clip_y0) {
      for (int r = 0; r < g.rows; ++r) {
        const long long py = gy + r;
        if (py < c.clip_y0 || py >= c.clip_y1) continue;
        for (int k = 0; k < g.width; ++k) {
          if (g.ink[static_cast<std::size_t>(r) * g.width + k] == 0) continue;
          const long long px = gx + k;
          if (px >= c.clip_x0 && px < c.clip_x1) {
            Put(c, static_cast<int>(px), static_cast<int>(py), pixel, Canvas_Mix::Copy);
          }
        }
      }
    }
    // Outside the glyph's clip test, so a character without visible ink still gets its underline,
    // drawn over the full advance.
    if (p.underline) {
      const long long row = baseline + font.underline_offset - 1;
      for (int t = 0; t < font.underline_thickness; ++t) {
        if (row + t >= c.clip_y0 && row + t < c.clip_y1) {
          Put_Span(c, static_cast<int>(row + t), x + p.x, x + p.x + g.advance, pixel,
                   Canvas_Mix::Copy);
        }
      }
    }
  }
}

}  // namespace canvas_detail
