// The protractor's scale pictures: one quarter turn each, laid along the
// arc between the arms. The arc maps a quarter turn to 449 of the 512
// columns (5 columns a degree) and the band's outer edge to the top row;
// the band runs on past the bottom row, so the last rows stay empty.
// Ticks and numbers are opaque white on a transparent ground: drawn in the
// texture's blend colour, the band shows only the scale.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/icons/draw.h"

namespace icons {

namespace {

constexpr Colour Scale_Ink = Rgb(255, 255, 255);
constexpr float Columns_Per_Degree = 449.0f / 90.0f;

// Seven-segment digits, segments a (top) to g (middle) as bits 0 to 6.
constexpr unsigned char Segments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// The segments of digit `d` with its top-left corner at (x, y), `w` wide
// and `h` high, as line pieces.
void Digit_Strokes(int d, float x, float y, float w, float h, std::vector<std::pair<Point, Point>>* out) {
  const Point tl{x, y}, tr{x + w, y}, ml{x, y + h / 2}, mr{x + w, y + h / 2}, bl{x, y + h}, br{x + w, y + h};
  const std::pair<Point, Point> piece[7] = {{tl, tr}, {tr, mr}, {mr, br}, {bl, br}, {ml, bl}, {tl, ml}, {ml, mr}};
  for (int s = 0; s < 7; ++s)
    if ((Segments[d] >> s & 1) != 0) out->push_back(piece[s]);
}

}  // namespace

void Draw_Protractor_Scale(Picture& p, const char* arg) {
  const int quarter = std::atoi(arg);  // 1 to 4
  const int first = 90 * (quarter - 1);
  const float h = static_cast<float>(p.height());
  // The band's outer rim, then a tick a degree: longer at fives and tens.
  p.Paint([&](float x, float y) { return Segment_Distance(Point{x, y}, Point{1, 3}, Point{449, 3}) - 1.0f; },
          Scale_Ink);
  for (int k = 0; k <= 90; ++k) {
    const int degree = first + k;
    const float length = degree % 10 == 0 ? 0.42f * h : degree % 5 == 0 ? 0.3f * h : 0.18f * h;
    const float x = 1.0f + static_cast<float>(k) * Columns_Per_Degree;
    p.Paint([&](float px, float py) { return Segment_Distance(Point{px, py}, Point{x, 3}, Point{x, 3 + length}) - 0.9f; },
            Scale_Ink);
  }
  // The tens under their ticks; the quarter's last is the next one's first.
  std::vector<std::pair<Point, Point>> strokes;
  const float dw = 0.09f * h, dh = 0.2f * h, gap = 0.05f * h, top = 0.52f * h;
  for (int k = 0; k <= 90; k += 10) {
    const std::string text = std::to_string(first + k);
    const float width = static_cast<float>(text.size()) * (dw + gap) - gap;
    float x = 1.0f + static_cast<float>(k) * Columns_Per_Degree - width / 2;
    if (x < 1.0f) x = 1.0f;
    for (char c : text) {
      Digit_Strokes(c - '0', x, top, dw, dh, &strokes);
      x += dw + gap;
    }
  }
  p.Paint(
      [&](float x, float y) {
        float best = 1e9f;
        for (const auto& s : strokes) best = std::min(best, Segment_Distance(Point{x, y}, s.first, s.second));
        return best - 1.0f;
      },
      Scale_Ink);
}

}  // namespace icons
