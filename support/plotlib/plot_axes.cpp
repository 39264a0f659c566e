/*
 * Draws the axes of a 2D plot and does the arithmetic behind them. Each axis drawer derives the
 * data box from the plot box and flags, draws its line just outside that box, and then adds ticks
 * and a title as the flags ask. The ticks come from Plot_Axis_Ticks, which picks the values,
 * Plot_Axis_Pixel, which places them, and Plot_Tick_Label, which writes them. Nothing is kept
 * between calls, so both drawers and the code drawing the curves must be given the same box, flags
 * and range to line up.
 */
#include "support/plotlib/plot_axes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/canvas/canvas_draw.h"
#include "platform/canvas/canvas_font.h"
#include "platform/canvas/canvas_text.h"

namespace {

constexpr int Tick_Length = 4;
constexpr int Tick_Spacing_X = 80;  // pixels a number needs along x
// Smaller than along x because numbers are stacked here, so their height counts and not their
// width.
constexpr int Tick_Spacing_Y = 30;

// A font for the duration of one call; the stock font when none can be made.
class Call_Font {
 public:
  Call_Font(const char* face, int size)
      : font_(face != nullptr && size > 0 ? Canvas_Font_Create(face, size, 400, 0) : nullptr) {}
  ~Call_Font() {
    // Only a font made here is destroyed; the stock font handed out by get() is not owned.
    if (font_ != nullptr) Canvas_Font_Destroy(font_);
  }
  // A copy would destroy the same font a second time.
  Call_Font(const Call_Font&) = delete;
  Call_Font& operator=(const Call_Font&) = delete;
  const Canvas_Font* get() const { return font_ != nullptr ? font_ : Canvas_Font_Stock(); }

 private:
  Canvas_Font* font_;
};

// "Time" with unit "s" gives "Time (s)"; without a unit the brackets are left out. Text too long
// for the buffer is cut.
void Title_Text(const char* title, const char* unit, char* out, std::size_t size) {
  const char* t = title != nullptr ? title : "";
  if (unit != nullptr && unit[0] != '\0') std::snprintf(out, size, "%s (%s)", t, unit);
  else std::snprintf(out, size, "%s", t);
}

// When measuring fails the answer is 0 and *height is left alone, so callers set it beforehand.
int Text_Width(const Canvas_Font* font, const char* text, int* height) {
  int w = 0, h = 0;
  if (Canvas_Text_Extent(font, text, -1, &w, &h) == 0) return 0;
  if (height != nullptr) *height = h;
  return w;
}

// Ticks and their numbers along the bottom (x) or the left side (y) of the
// data box d.
void Draw_Ticks(Canvas* canvas, const Canvas_Font* font, Canvas_Color color, const Plot_Rect& d, bool x_axis,
                double lo, double hi, int text_h) {
  const Canvas_Pen pen{color, 1, Canvas_Mix::Copy};
  const int size = x_axis ? d.w : d.h;
  // 400 pixels along x allow 400 / 80 + 1 = 6 ticks, that is 5 gaps of 80. A short axis still asks
  // for 2.
  const Plot_Ticks ticks =
      Plot_Axis_Ticks(lo, hi, std::max(2, size / (x_axis ? Tick_Spacing_X : Tick_Spacing_Y) + 1));
  char label[64];
  for (int i = 0; i < ticks.count; ++i) {
    // Multiplied out from the first tick, so rounding errors do not add up along the axis.
    const double v = ticks.first + ticks.step * i;
    const int at = Plot_Axis_Pixel(v, lo, hi, x_axis ? d.x : d.y, size);
    Plot_Tick_Label(v, ticks.decimals, label, sizeof label);
    const int w = Text_Width(font, label, nullptr);
    if (x_axis) {
      Canvas_Line(canvas, at, d.y - 1, at, d.y - 1 - Tick_Length, pen);
      Canvas_Text_Out(canvas, font, at - w / 2, d.y - 2 - Tick_Length, label, -1, color);
    } else {
      Canvas_Line(canvas, d.x - 1, at, d.x - 1 - Tick_Length, at, pen);
      // The label ends at d.x - 7, two units left of the tick's end at d.x - 5.
      Canvas_Text_Out(canvas, font, d.x - 3 - Tick_Length - w, at + text_h / 2, label, -1, color);
    }
  }
}

}  // namespace

// For a 500 x 300 box at 0, 0 without titles, k is 6, left 52 and bottom 32, which gives x 54, y
// 34, w 428 and h 248. Titles raise the bottom by k + 15 = 21, so y becomes 55 and h 227.
Plot_Rect Plot_Data_Box(const Plot_Rect& box, std::uint8_t flags) {
  const int k = std::min(box.w / 50, box.h / 50);
  const int left = 2 * k + 40;
  const int bottom = 2 * k + 20 + ((flags & Plot_Flag_Titles) != 0 ? k + 15 : 0);
  return {box.x + left + 2, box.y + bottom + 2, box.w - (k + left + 14), box.h - (k + bottom + 14)};
}

Plot_Ticks Plot_Axis_Ticks(double lo, double hi, int max_count) {
  Plot_Ticks ticks;
  // Written as !(hi > lo) to cover equal limits as well; the default result has count 0, so no
  // tick is drawn.
  if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo)) return ticks;
  max_count = std::max(max_count, 2);
  // n ticks have n - 1 gaps, so this is the smallest step that keeps within max_count. For 0 to 7
  // with 6 ticks it is 1.4, power is 1, and the step becomes 2: ticks 0, 2, 4, 6.
  const double rough = (hi - lo) / double(max_count - 1);
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  // Stands if rounding leaves even ten times the power just below rough.
  double step = power * 10.0;
  for (const double m : {1.0, 2.0, 5.0, 10.0})
    if (power * m >= rough) {
      step = power * m;
      break;
    }
  // Snap so that a value meant as k·step is exactly that, not 0.30000000004.
  const double first = std::ceil(lo / step - 1e-9) * step;
  // The 1e-9 keeps a tick that lies on the upper limit: 0.3 / 0.1 comes out just under 3 in
  // doubles, and floor alone would drop it.
  int count = int(std::floor((hi - first) / step + 1e-9)) + 1;
  while (count > max_count) {  // a rounding at the top: widen once more
    step *= 2.0;
    count = int(std::floor((hi - std::ceil(lo / step - 1e-9) * step) / step + 1e-9)) + 1;
  }
  ticks.step = step;
  // Worked out again because the loop above may have doubled the step.
  ticks.first = std::ceil(lo / step - 1e-9) * step;
  ticks.count = std::max(count, 0);
  // A step of 0.2 gives 1 digit, 0.05 gives 2 and 50 gives 0.
  ticks.decimals = std::max(0, -int(std::floor(std::log10(step) + 1e-9)));
  return ticks;
}

// The fraction is cut off, not rounded. With range 0 to 10, origin 50 and size 400, 2.5 lands on
// 150 and hi on 450, one past the last of the 400 pixels. Values outside the range are not
// clamped.
int Plot_Axis_Pixel(double v, double lo, double hi, int origin, int size) {
  if (!(hi > lo)) return origin;
  return origin + int((v - lo) * double(size) / (hi - lo));
}

// The sign is dropped after formatting, so a small negative that rounds to zero is covered too:
// -0.04 with 1 digit prints as "-0.0" and becomes "0.0".
char* Plot_Tick_Label(double v, int decimals, char* out, std::size_t size) {
  if (out == nullptr || size == 0) return out;
  std::snprintf(out, size, "%.*f", std::clamp(decimals, 0, 12), v);
  // "-0", "-0.0": a tick at zero reads 0.
  if (out[0] == '-' && std::strspn(out + 1, "0.") == std::strlen(out + 1)) std::memmove(out, out + 1, std::strlen(out));
  return out;
}

void Plot_Window_Axes_X(Canvas* canvas, const Plot_Box& box, std::uint8_t flags, int font_size,
                        const char* x_title, const char* x_unit, const char*, const char*, double lo, double hi) {
  if (canvas == nullptr) return;
  const Plot_Rect d = Plot_Data_Box(box.rect, flags);
  const Canvas_Pen pen{box.color, 1, Canvas_Mix::Copy};
  Canvas_Line(canvas, d.x - 1, d.y - 1, d.x + d.w + 1, d.y - 1, pen);
  Call_Font font(box.font_face, font_size);
  int text_h = 0;
  // Only the height is wanted; it places the title below the tick numbers.
  Text_Width(font.get(), "0", &text_h);
  if ((flags & Plot_Flag_Labels) != 0) Draw_Ticks(canvas, font.get(), box.color, d, true, lo, hi, text_h);
  if ((flags & Plot_Flag_Titles) != 0) {
    char title[256];
    Title_Text(x_title, x_unit, title, sizeof title);
    const int w = Text_Width(font.get(), title, nullptr);
    Canvas_Text_Out(canvas, font.get(), d.x + (d.w - w) / 2, d.y - 4 - Tick_Length - text_h, title, -1,
                    box.color);
  }
}

void Plot_Window_Axes_Y(Canvas* canvas, const Plot_Box& box, std::uint8_t flags, int font_size, const char*,
                        const char*, const char* y_title, const char* y_unit, double lo, double hi) {
  if (canvas == nullptr) return;
  const Plot_Rect d = Plot_Data_Box(box.rect, flags);
  const Canvas_Pen pen{box.color, 1, Canvas_Mix::Copy};
  Canvas_Line(canvas, d.x - 1, d.y - 1, d.x - 1, d.y + d.h + 1, pen);
  Call_Font font(box.font_face, font_size);
  int text_h = 0;
  Text_Width(font.get(), "0", &text_h);
  if ((flags & Plot_Flag_Labels) != 0) Draw_Ticks(canvas, font.get(), box.color, d, false, lo, hi, text_h);
  // The title starts at the left edge of the plot box, not of the data box, so it also uses the
  // room above the numbers.
  if ((flags & Plot_Flag_Titles) != 0) {
    char title[256];
    Title_Text(y_title, y_unit, title, sizeof title);
    Canvas_Text_Out(canvas, font.get(), box.rect.x + 2, d.y + d.h + text_h + 2, title, -1, box.color);
  }
}
