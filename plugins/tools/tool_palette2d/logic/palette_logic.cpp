/*
 * Does the arithmetic behind the grey-window sliders and the colour strip, taking plain values and
 * returning plain values. The small functions choose a number format, a step, a clamped limit or a
 * list index. Strip_Row turns both limits into fractions of the strip's width, picks a map entry
 * for each column and lays the limit markers over the result.
 */
#include "plugins/tools/tool_palette2d/logic/palette_logic.h"

#include <cmath>

#include "plugins/common/panel_keys.h"

namespace palette {

Slider_Look Look(float min, float max) {
  const float range = max - min;
  // Both bounds are exclusive: a range of exactly 10 or 100000 still gets whole numbers.
  if (range > 100000.0f || range < 10.0f) return {"%10.3g", 2};
  return {"%.0f", 1};
}

float Step(float min, float max) { return (max - min) / 512.0f; }

int Key_Step(int key) { return panel_keys::Step(key); }

float Into_Range(float value, float min, float max) {
  if (value <= min) return min;
  if (value >= max) return max;
  return value;
}

int Item_Of_Scheme(std::uint8_t scheme) {
  for (int i = 0; i < 5; ++i)
    if (Scheme_Of_Item[i] == scheme) return i;
  // A scheme value outside the table has no list item.
  return -1;
}

std::vector<std::uint32_t> Strip_Row(const std::uint32_t* map, int size, int w, float lo, float hi, float black,
                                     float white) {
  std::vector<std::uint32_t> row(w > 0 ? std::size_t(w) : 0, 0);
  if (map == nullptr || size <= 0 || w <= 0) return row;
  float r = hi - lo;
  // Written as a negation so that NaN also falls back to 1, as an empty range does, before the
  // divisions.
  if (!(r > 0.0f)) r = 1.0f;
  const float db = (black - lo) / r;
  float dw = (white - lo) / r;
  // Equal limits would make the ramp divide by zero, so white moves one grey unit along.
  if (dw == db) dw = db + 1.0f / r;
  const int last = size - 1;
  const auto ramp = [&](float f, float from, float to) {
    // With 256 entries, limits at 0.2 and 0.8 and f = 0.5, this is 255 * 0.3 / 0.6, entry 127.
    int e = int(float(last) * (f - from) / (to - from));
    return e < 0 ? 0 : (e > last ? last : e);
  };
  for (int i = 0; i < w; ++i) {
    const float f = float(i) / float(w);
    int e;
    if (white > black)
      e = f < db ? 0 : (f <= dw ? ramp(f, db, dw) : last);
    else
      e = f < dw ? last : (f <= db ? ramp(f, db, dw) : 0);
    row[std::size_t(i)] = map[e];
  }
  const auto put = [&](double column, std::uint32_t v) {
    if (column >= 0.0 && column < double(w)) row[std::size_t(column)] = v;
  };
  const double black_column = std::trunc(double(w) * double(db));
  const double white_column = std::trunc(double(w) * double(dw));
  // Drawn after the black marker: with the limits one column apart, white's dark edge covers it.
  put(black_column, 0x00FFFF00);
  put(white_column - 1.0, 0);
  put(white_column + 1.0, 0);
  put(white_column, 0x00FFFF00);
  return row;
}

}  // namespace palette
