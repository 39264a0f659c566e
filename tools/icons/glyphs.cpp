/*
 * Turns short texts into letters on a Picture, in two independent ways. Stroked letters are
 * polylines in units of the cap height, which are scaled, flipped and painted by their distance to
 * the nearest segment; pixel letters are fixed bitmaps copied dot by dot. Each way has a table, a
 * lookup that returns null for a letter it lacks, a width function and a drawing function. Width
 * and drawing skip the same letters and advance by the same rule, so callers can centre a text by
 * its width; change both together.
 */
#include "tools/icons/glyphs.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace icons {

namespace {

// Letter shapes in cap heights, y up from the base line.
using Stroke = std::vector<Point>;
// `advance` is the letter's own width without tracking. Each stroke is one connected line through
// its points; a letter with separate parts has several.
struct Stroke_Glyph {
  char letter;
  float advance;
  std::vector<Stroke> strokes;
};

constexpr float Pi = 3.14159265f;

// Points of an elliptic arc from degree a0 to a1 (either direction).
void Arc(Stroke& s, float cx, float cy, float rx, float ry, float a0, float a1) {
  // One step for six degrees and at least four: the O's 360 degrees give 60 steps. Both ends are
  // included, so a full turn closes and an arc ends exactly where the next piece starts.
  const int steps = std::max(4, static_cast<int>(std::fabs(a1 - a0) / 6.0f));
  for (int i = 0; i <= steps; ++i) {
    const float a = (a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(steps)) * Pi / 180.0f;
    s.push_back(Point{cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
}

// An arc as a stroke of its own, for use inside an initializer; Arc itself appends to a stroke
// already begun.
Stroke Arc_Stroke(float cx, float cy, float rx, float ry, float a0, float a1) {
  Stroke s;
  Arc(s, cx, cy, rx, ry, a0, a1);
  return s;
}

const std::vector<Stroke_Glyph>& Stroke_Glyphs() {
  // Built on the first call and not changed afterwards, so the pointers Find_Stroke returns stay
  // valid.
  static const std::vector<Stroke_Glyph> glyphs = [] {
    std::vector<Stroke_Glyph> g;
    g.push_back({'A', 0.72f, {{{0, 0}, {0.36f, 1}, {0.72f, 0}}, {{0.13f, 0.36f}, {0.59f, 0.36f}}}});
    g.push_back({'E', 0.52f, {{{0.52f, 1}, {0, 1}, {0, 0}, {0.52f, 0}}, {{0, 0.5f}, {0.44f, 0.5f}}}});
    g.push_back({'K', 0.60f, {{{0, 0}, {0, 1}}, {{0.58f, 1}, {0, 0.42f}}, {{0.19f, 0.6f}, {0.60f, 0}}}});
    g.push_back({'L', 0.50f, {{{0, 1}, {0, 0}, {0.50f, 0}}}});
    g.push_back({'N', 0.64f, {{{0, 0}, {0, 1}, {0.64f, 0}, {0.64f, 1}}}});
    g.push_back({'O', 0.84f, {Arc_Stroke(0.42f, 0.5f, 0.42f, 0.5f, 0, 360)}});
    {
      // Up the stem, along the top, round the bowl clockwise from 90 to -90 degrees, which ends at
      // (0.32, 0.5), and back to the stem. The leg is a second stroke.
      Stroke bowl{{0, 0}, {0, 1}, {0.32f, 1}};
      Arc(bowl, 0.32f, 0.75f, 0.26f, 0.25f, 90, -90);
      bowl.push_back({0, 0.5f});
      g.push_back({'R', 0.60f, {bowl, {{0.30f, 0.5f}, {0.60f, 0}}}});
    }
    {
      // The upper arc runs anticlockwise to 270 degrees and the lower one clockwise from 90; both
      // give (0.30, 0.5), so the S is one unbroken stroke.
      Stroke s;
      Arc(s, 0.30f, 0.75f, 0.29f, 0.25f, 15, 270);
      Arc(s, 0.30f, 0.25f, 0.30f, 0.25f, 90, -165);
      g.push_back({'S', 0.60f, {s}});
    }
    g.push_back({'T', 0.64f, {{{0, 1}, {0.64f, 1}}, {{0.32f, 1}, {0.32f, 0}}}});
    g.push_back({'V', 0.64f, {{{0, 1}, {0.32f, 0}, {0.64f, 1}}}});
    return g;
  }();
  return glyphs;
}

// The match is exact, so small letters are not found.
const Stroke_Glyph* Find_Stroke(char c) {
  for (const Stroke_Glyph& g : Stroke_Glyphs())
    if (g.letter == c) return &g;
  return nullptr;
}

// Rows run from the top; each needs five characters, as Draw_Pixel_Text reads five without looking
// for the end.
struct Pixel_Glyph {
  char letter;
  const char* rows[7];
};

constexpr Pixel_Glyph Pixel_Glyphs[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
};

const Pixel_Glyph* Find_Pixel(char c) {
  for (const Pixel_Glyph& g : Pixel_Glyphs)
    if (g.letter == c) return &g;
  return nullptr;
}

}  // namespace

// Skipped letters add neither width nor tracking. "VORLAN" at 0.31 gives 3.94 for the letters and
// 5 × 0.31 for the gaps, 5.49 in all.
float Stroke_Text_Width(const char* text, float tracking) {
  float w = 0;
  int n = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    const Stroke_Glyph* g = Find_Stroke(*p);
    if (g == nullptr) continue;
    w += g->advance;
    ++n;
  }
  return n > 0 ? w + tracking * static_cast<float>(n - 1) : 0.0f;
}

void Paint_Stroke_Text(Picture& picture, const char* text, float x, float baseline, float cap, float stroke,
                       float tracking, Colour c) {
  const float half = stroke * 0.5f;
  for (const char* p = text; *p != '\0'; ++p) {
    const Stroke_Glyph* g = Find_Stroke(*p);
    if (g == nullptr) continue;
    // The letter in pixels, as segments; one distance for the whole letter,
    // so crossing strokes do not darken where they meet.
    std::vector<std::pair<Point, Point>> segments;
    // Neighbouring points become segments, n points giving n - 1. Glyph y grows upwards and
    // picture y downwards, hence the subtraction from the base line.
    for (const Stroke& s : g->strokes)
      for (std::size_t i = 1; i < s.size(); ++i)
        segments.push_back({Point{x + s[i - 1].x * cap, baseline - s[i - 1].y * cap},
                            Point{x + s[i].x * cap, baseline - s[i].y * cap}});
    // Negative within half a stroke width of a segment, so that strokes get their thickness and
    // round ends here.
    auto distance = [&segments, half](float px, float py) {
      float d = 1e9f;
      for (const auto& [a, b] : segments) d = std::min(d, Segment_Distance(Point{px, py}, a, b));
      return d - half;
    };
    // The box handed to Paint must hold the outer half of the strokes and their smoothed edge,
    // which lie outside the letter's outline. A stroke 12 wide gives 6 + 2 = 8 pixels on each
    // side; the spare 2 also absorb the truncation to whole pixels.
    const int margin = static_cast<int>(std::ceil(half)) + 2;
    picture.Paint(distance, c, static_cast<int>(x) - margin, static_cast<int>(baseline - cap) - margin,
                  static_cast<int>(x + g->advance * cap) + margin, static_cast<int>(baseline) + margin);
    x += (g->advance + tracking) * cap;
  }
}

// Only letters with a glyph count: two of them with a gap of 2 make 2 × 5 + 2 = 12.
int Pixel_Text_Width(const char* text, int gap) {
  int n = 0;
  for (const char* p = text; *p != '\0'; ++p) n += Find_Pixel(*p) != nullptr;
  return n > 0 ? n * 5 + (n - 1) * gap : 0;
}

void Draw_Pixel_Text(Picture& picture, const char* text, int x, int y, int gap, Colour c) {
  for (const char* p = text; *p != '\0'; ++p) {
    const Pixel_Glyph* g = Find_Pixel(*p);
    if (g == nullptr) continue;
    // Only '#' dots are set, so the ground shows through the rest of the 5 × 7 cell.
    for (int r = 0; r < 7; ++r)
      for (int k = 0; k < 5; ++k)
        if (g->rows[r][k] == '#') picture.Set(x + k, y + r, c);
    x += 5 + gap;
  }
}

}  // namespace icons
