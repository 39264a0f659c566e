// Valuators: a float value along a track, linear or logarithmic, with a
// number box and a lock. The table of values per thumb position makes a drag
// a look-up.
#include "widgets/valuators.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "support/utilcore/messages.h"
#include "widgets/tools_internal.h"

namespace {

// Positions and steps are computed in the units of the scale: Scale_Of takes a value there and
// Unscale brings it back.
enum Scale { Scale_Linear = 0, Scale_Log10 = 1, Scale_Ln = 2 };

// A zero or negative v gives an infinity or NaN on the logarithmic scales; Posit tests for that,
// and Scroll clamps Value first.
double Scale_Of(int kind, double v) {
  if (kind == Scale_Log10) return std::log10(v);
  if (kind == Scale_Ln) return std::log(v);
  return v;
}

double Unscale(int kind, double d) {
  if (kind == Scale_Log10) return std::pow(10.0, d);
  if (kind == Scale_Ln) return std::exp(d);
  return d;
}

// Text of the number box, never longer than this (terminator included).
constexpr int Number_Max = 32;

}  // namespace

// NaN is tested first because it fails both comparisons below and would be returned as it came.
// With start 100, end 0 and descending set, 120 becomes 100 and NaN becomes 0.
float tools_internal::Range_Clamp(float v, float start, float end, bool descending) {
  const float lower = descending ? end : start;
  const float upper = descending ? start : end;
  if (std::isnan(v)) return lower;
  if (v <= lower) return lower;
  if (v >= upper) return upper;
  return v;
}

// Accepts at most one conversion, since Number_Text passes a single double; plain text without any
// passes too. "%5.2lf" is accepted, while "%d", "%s" and "%*f" are refused because they would read
// an argument of another type.
int Valuators_Format_Ok(const char* format) {
  if (format == nullptr) return 0;
  int conversions = 0;
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr) ++p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '.') {
      ++p;
      while (*p >= '0' && *p <= '9') ++p;
    }
    if (*p == 'l') ++p;
    // The end of the string needs its own test, as strchr also finds the terminator. Returning
    // here on a lone trailing "%" also keeps the loop from stepping past the end.
    if (*p == '\0' || std::strchr("fFeEgGaA", *p) == nullptr) return 0;
    ++conversions;
  }
  return conversions <= 1 ? 1 : 0;
}

// The logarithmic scales need positive bounds; without them the track is
// spaced linearly instead of dividing by a log of zero or less.
int Valuators::Scale_Kind() const {
  const bool positive = Range_Start > 0.0f && Range_End > 0.0f && std::isfinite(Range_Start) &&
                        std::isfinite(Range_End);
  // Log10 wins when both logarithmic flags are set.
  if ((Flags & Valuators_Log10) != 0) return positive ? Scale_Log10 : Scale_Linear;
  if ((Flags & Valuators_Ln) != 0) return positive ? Scale_Ln : Scale_Linear;
  return Scale_Linear;
}

// The descending flag, not the order of the bounds, decides which end is the lower one, so a range
// that starts above its end needs Valuators_Descending.
void Valuators::Clamp() {
  Value = tools_internal::Range_Clamp(Value, Range_Start, Range_End, (Flags & Valuators_Descending) != 0);
}

// Thumb is half the thumb's length, so it is taken off twice, like the bevel. W = 200, Number_W =
// 40, a bevel of 2 and Thumb = 8 leave 140.
int Valuators::Free_Track() const {
  const int len = (Flags & Tools_Vertical) != 0 ? H : W - Number_W;
  return len - 2 * Bevel() - 2 * Thumb;
}

// The ratio is taken in scale units: for 1 to 1000 on Log10, Value 10 and a free track of 140, 1/3
// of 140 rounds to 47. A descending range works unchanged, both differences being negative. An
// empty range or a value without a finite logarithm gives 0.
int Valuators::Posit() const {
  const int kind = Scale_Kind();
  const double s0 = Scale_Of(kind, Range_Start);
  const double den = Scale_Of(kind, Range_End) - s0;
  if (den == 0.0 || !std::isfinite(den)) return 0;
  double ratio = (Scale_Of(kind, Value) - s0) / den;
  if (!std::isfinite(ratio)) return 0;
  if (ratio < 0.0) ratio = 0.0;
  if (ratio > 1.0) ratio = 1.0;
  return static_cast<int>(ratio * Free_Track() + 0.5);
}

// Text that does not fit is cut by snprintf, and a failed conversion leaves an empty string.
void Valuators::Number_Text(char* out, int size) const {
  if (out == nullptr || size <= 0) return;
  const char* format = Valuators_Format_Ok(Format) ? Format : "%g";
  if (std::snprintf(out, static_cast<std::size_t>(size), format, static_cast<double>(Value)) < 0) out[0] = '\0';
}

void Valuators::Init(Win_Handle window) {
  // Set ahead of the early returns, so State is no longer 0 even when the size or window stops the
  // preparation; Select reads it for that.
  State = static_cast<std::uint8_t>(State | 1u);
  if (W <= 0 || H <= 0 || Number_W < 0) return;
  if (window != nullptr) Window = window;
  if (Window == nullptr) {
    Warn_No_Window("Valuators::Init");
    return;
  }
  // Thumb, Format and Number_W must be settled before the table is sized, because Free_Track
  // depends on Thumb and Number_W.
  if (Thumb < CURSEUR) Thumb = CURSEUR;
  if (Color.R == 0 && Color.G == 0 && Color.B == 0) Color = Colors(170, 170, 170, 0);
  (void)Make_Region();
  Make_Font();
  if ((Flags & Tools_Vertical) != 0) Format = nullptr;
  if (Format == nullptr) Number_W = 0;
  // This only warns: Format is kept, and Number_Text replaces it at each print.
  if (Format != nullptr && !Valuators_Format_Ok(Format)) {
    Error_Fct(hwnd, Level_Warning, "Valuators: the format \"%s\" is not one number conversion; \"%%g\" is used",
              Format);
  }
  // A free track of 140 gives 142 entries, 0 to 141: Read maps the thumb's offsets 0 to 140 to
  // entries 1 to 141, and entry 0 serves a cursor before them. The count is held between 1 and the
  // size of Table.
  int positions = Free_Track() + 2;
  if (positions <= 1) positions = 1;
  if (positions > 4095) positions = 4096;
  Positions = static_cast<short>(positions);
  const int n = positions - 1;
  const int kind = Scale_Kind();
  if (kind == Scale_Linear) {
    // The step carries its sign, so a descending range fills the table downward. Five positions
    // over 0 to 10 hold 0, 2.5, 5, 7.5 and 10.
    const float step = n > 0 ? (Range_End - Range_Start) / static_cast<float>(n) : 0.0f;
    float v = Range_Start;
    for (int i = 0; i < positions; ++i) {
      Table[i] = v;
      v += step;
    }
  } else {
    const double s0 = Scale_Of(kind, Range_Start);
    const double s1 = Scale_Of(kind, Range_End);
    for (int i = 0; i < positions; ++i) {
      // Equal steps in scale units become equal ratios: 1 to 1000 over four positions gives 1, 10,
      // 100 and 1000.
      const double d = n > 0 ? s0 + i * (s1 - s0) / n : s0;
      Table[i] = static_cast<float>(Unscale(kind, d));
    }
  }
  Init_W = W;
  Init_H = H;
  // A frameless or transparent widget leaves here with Value unclamped; Draw and Scroll clamp it
  // later.
  if ((Flags & (Tools_No_Frame | Tools_Transparent)) == 0) {
    if (Graph_Select != nullptr) Graph_Select_Use = Graph_Select;
    if (Graph_Normal != nullptr) Graph_Normal_Use = Graph_Normal;
    Clamp();
  }
}

void Valuators::Caption() {
  if (Name == nullptr) return;
  const int track_w = W - Number_W;
  int x = X, w = track_w;
  std::uint32_t flags = Flags;
  (void)Caption_Beside_Thumb(&x, &w, &flags);
  Text(Font, Name, flags, static_cast<short>(x), Y, static_cast<short>(w), H, Border);
}

bool Valuators::Caption_Beside_Thumb(int* x, int* w, std::uint32_t* flags) const {
  // Only a centred caption on a horizontal track moves: one placed by its
  // caller, or written down a vertical track, stays where it was put.
  if ((Flags & (Tools_Vertical | Tools_Text_Left | Tools_Text_Right)) != 0) return false;
  const int text_w = Z_Text_Width(Font, Name);
  if (text_w <= 0) return false;
  // Tools::Text keeps its text this far inside the rectangle it is given.
  const int m = Border < 2 ? 2 : Border;
  const int inset = m < 3 ? 6 : 2 * m;
  const int gap = 3;
  const int track_w = W - Number_W;
  // These two edges repeat the horizontal case of Cursor_Paint and must stay equal to it, or the
  // caption would avoid a place where the thumb is not.
  const int thumb_0 = X + Bevel() + (Format != nullptr ? 2 : 0) + Posit();
  const int thumb_1 = thumb_0 + 2 * Thumb - 1;
  const int centre = X + track_w / 2;
  if (centre + text_w / 2 + gap < thumb_0 || centre - text_w / 2 - gap > thumb_1) return false;  // clear of it
  // The thumb pushes the caption aside, to the side it came from, or to the
  // other when that side has no room; with room on neither it stays centred
  // and is written over the thumb.
  const int left_room = thumb_0 - gap - (X + inset);
  const int right_room = X + track_w - inset - (thumb_1 + gap);
  const bool push_left = (thumb_0 + thumb_1) / 2 >= centre;
  const bool left = push_left ? left_room >= text_w : right_room < text_w && left_room >= text_w;
  const bool right = !left && right_room >= text_w;
  // The rectangle is widened by the inset that Tools::Text takes off again, so the text ends
  // exactly gap short of the thumb. With X = 0, thumb_0 = 95 and an inset of 6, w is 98 and
  // right-aligned text ends at 92.
  if (left) {
    *w = thumb_0 - gap + inset - X;
    *flags |= Tools_Text_Right;
  } else if (right) {
    *x = thumb_1 + gap - inset;
    *w = X + track_w - *x;
    *flags |= Tools_Text_Left;
  }
  return !left && !right;
}

void Valuators::Cursor_Paint() {
  const int b = Bevel() + (Format != nullptr ? 2 : 0);
  const int p = Posit();
  const bool vertical = (Flags & Tools_Vertical) != 0;
  int x0, x1, y0, y1;
  if (vertical) {
    y0 = Y + b + p;
    y1 = y0 + 2 * Thumb - 1;
    x0 = X + b + 1;
    x1 = X + W - b - 1;
  } else {
    x0 = X + b + p;
    x1 = x0 + 2 * Thumb - 1;
    y0 = Y + b + 1;
    y1 = Y + H - b - 1;
  }
  {
    // The inner block closes this bracket before Text opens its own below.
    Z_Bracket bracket(*this);
    if (!bracket.ok()) return;
    Paint_Thumb_At(x0, x1, y0, y1, vertical, b);
  }
  // A caption with no room beside the thumb is written over it.
  int x = X, w = W - Number_W;
  std::uint32_t flags = Flags;
  if (Name != nullptr && Caption_Beside_Thumb(&x, &w, &flags))
    Text(Font, Name, flags, static_cast<short>(x), Y, static_cast<short>(w), H, Border);
}

void Valuators::Paint_Thumb_At(int x0, int x1, int y0, int y1, bool vertical, int b) {
  if ((Flags & Valuators_Locked) == 0) {
    tools_internal::Paint_Thumb(x0, x1, y0, y1, vertical, Thumb);
    return;
  }
  // The padlock follows the thumb's extent across the track.
  const int e = vertical ? 2 * Thumb - 1 : H - 2 * b;
  int s = 0;
  if (vertical) {
    s = e >= 16 ? 16 : e >= 10 ? 10 : e >= 8 ? 8 : 0;
  } else {
    s = e > 16 ? 16 : e > 10 ? 10 : e > 8 ? 8 : 0;
  }
  int left;
  int middle;
  if (vertical) {
    left = X + W / 2 - s / 2;
    middle = y0 + Thumb;
  } else {
    left = x0 + Thumb - s / 2;
    middle = Y + H / 2;
  }
  tools_internal::Paint_Locked_Thumb(x0, x1, y0, y1, s, left, middle + s / 2 - 1);
}

// The order matters: the fill wipes the track, the caption goes on it, and the thumb comes last.
// The fill stops at X + W - Number_W, so the number box is left alone.
void Valuators::Paint_Look(int selected) {
  const int b = Bevel() + ((Format != nullptr && Border != 0) ? 2 : 0);
  Fill_Select(static_cast<short>(selected), selected ? Graph_Select_Use : Graph_Normal_Use, Flags,
              static_cast<short>(b + 1), X, static_cast<short>(X + W - Number_W), Y, static_cast<short>(Y + H));
  Caption();
  Cursor_Paint();
}

void Valuators::Draw() {
  Check_Init("Valuator::Draw");
  if (W <= 0 || H <= 0) return;
  // Clamped before the frameless return, so Value is in range even when no track is painted.
  Clamp();
  if ((Flags & Tools_Outline) != 0) {
    Cadre_Outline(X, static_cast<short>(X + W), Y, static_cast<short>(Y + H));
    Caption();
  }
  if ((Flags & Tools_No_Frame) != 0) return;
  const short b = static_cast<short>(Bevel());
  Fill(Flags, X, static_cast<short>(X + W), Y, static_cast<short>(Y + H));
  Cadre(1, 1, b, X, static_cast<short>(X + W), Y, static_cast<short>(Y + H));
  if (Format != nullptr) {
    if (Border != 0) {
      Cadre(0, 1, 1, static_cast<short>(X + b + 1), static_cast<short>(X + W - Number_W - b - 1),
            static_cast<short>(Y + b + 1), static_cast<short>(Y + H - b - 1));
    }
    char text[Number_Max];
    Number_Text(text, sizeof text);
    // Flags of 0 print the number centred and in black, whatever the widget's own flags ask for
    // the caption.
    Text(Font, text, 0, static_cast<short>(X + W - Number_W - b - 1), Y, Number_W, H, Border);
  }
  Caption();
  if (Graph_Select != nullptr || Graph_Normal != nullptr || Drag != 0) {
    // With Hover at 0 Select finds neither look painted, so on an opaque widget it repaints
    // through Paint_Look, which paints the thumb too.
    Hover = 0;
    (void)Select(Drag);
  } else {
    Cursor_Paint();
  }
}

// Repaints without the full background fill of Draw, so each part that changes has to be wiped
// here first. A frameless widget returns before the clamp.
void Valuators::Adjust() {
  Check_Init("Valuator::Adjust");
  if (W <= 0 || H <= 0) return;
  if ((Flags & Tools_Outline) != 0) {
    Cadre_Outline(X, static_cast<short>(X + W), Y, static_cast<short>(Y + H));
    Caption();
  }
  if ((Flags & Tools_No_Frame) != 0) return;
  Clamp();
  const short b = static_cast<short>(Bevel());
  int inner = b;
  if (Format != nullptr) {
    char text[Number_Max];
    Number_Text(text, sizeof text);
    // Wipes the old number, which would otherwise show under the new one.
    Fill(0, static_cast<short>(X + W - Number_W - b - 1), static_cast<short>(X + W - b - 1),
         static_cast<short>(Y + b + 1), static_cast<short>(Y + H - b - 1));
    Text(Font, text, 0, static_cast<short>(X + W - Number_W - b - 1), Y, Number_W, H, Border);
    if (Border != 0) {
      Cadre(0, 1, 1, static_cast<short>(X + b + 1), static_cast<short>(X + W - Number_W - b - 1),
            static_cast<short>(Y + b + 1), static_cast<short>(Y + H - b - 1));
      // Moves the fill below inside the inner frame just drawn.
      inner = b + 2;
    } else {
      Cadre(0, 1, b, X, static_cast<short>(X + W), Y, static_cast<short>(Y + H));
    }
  } else {
    Cadre(1, 1, b, X, static_cast<short>(X + W), Y, static_cast<short>(Y + H));
  }
  Fill_Select(static_cast<short>(Hover == 1 ? 1 : 0), Graph_Select_Use, Flags, static_cast<short>(inner + 1), X,
              static_cast<short>(X + W - Number_W), Y, static_cast<short>(Y + H));
  Caption();
  if (Graph_Select != nullptr || Graph_Normal != nullptr) {
    Hover = 0;
    (void)Select(Drag);
  } else {
    Cursor_Paint();
  }
}

// Under capture the result is the latch: a press inside sets Drag, and later events report 1 even
// outside the rectangle, until a Mouse_Move event or Deselect clears it. Without capture only a
// press or drag inside reports 1.
int Valuators::Select(int event) {
  const bool never_initialised = State == 0;
  Check_Init("Valuator::Select");
  if (never_initialised || W <= 0 || H <= 0) return 0;
  int x = 0;
  int y = 0;
  (void)Cursor(&x, &y);
  const int inside = In_Rect(x, y);
  const int ev = event & Mouse_Event_Mask;
  // A hit test is answered before Drag, Hover or the disabled flag play a part, so it changes no
  // look and works on a disabled widget.
  if (ev == Mouse_Hit_Test) return inside;
  if (ev == Mouse_Move) Drag = 0;
  const bool quiet = (Flags & (Tools_No_Frame | Tools_Transparent)) != 0;
  if ((Flags & Tools_Disabled) != 0) {
    if (!quiet) Paint_Look(0);
    return 0;
  }
  const bool capture = (Flags & Valuators_Capture) != 0;
  if (inside || (capture && Drag != 0)) {
    if (capture && ev == Mouse_Press) Drag = 1;
    const int result = capture ? Drag : ((ev == Mouse_Drag || ev == Mouse_Press) ? 1 : 0);
    // Hover remembers the look on screen, so a stream of mouse events repaints only when the
    // cursor enters or leaves.
    if (!quiet && Hover != 1) {
      Hover = 1;
      Paint_Look(1);
    }
    return result;
  }
  if (!quiet && Hover != 2) {
    Hover = 2;
    Paint_Look(0);
  }
  return 0;
}

void Valuators::Deselect() {
  Check_Init("Valuator::Deselect");
  // Cleared ahead of the returns, so the latch ends even for a widget that has nothing to repaint.
  Drag = 0;
  if (W <= 0 || H <= 0) return;
  if ((Flags & (Tools_No_Frame | Tools_Transparent)) != 0 || Hover != 1) return;
  Paint_Look(0);
}

float Valuators::Read() {
  Check_Init("Valuator::Read");
  if (W <= 0 || H <= 0) return 0.0f;
  // Disabled is tested before locked, so a widget that is both reads 0.
  if ((Flags & Tools_Disabled) != 0) return 0.0f;
  if ((Flags & Valuators_Locked) != 0) return Value;
  int x = 0;
  int y = 0;
  (void)Cursor(&x, &y);
  const bool vertical = (Flags & Tools_Vertical) != 0;
  const int c = vertical ? y : x;
  const int o = vertical ? Y : X;
  // Takes the cursor as the thumb's middle. With X = 10, a bevel of 2, Thumb = 8 and the cursor at
  // 67 the index is 48, one above the thumb offset of 47.
  const int i = c - Thumb - o - Bevel() + 1;
  const int last = Positions > 0 ? Positions - 1 : 0;
  if (i <= 0) return Table[0];
  // Under capture the cursor may be far outside the track; both ends hold the nearest entry.
  return Table[i < last ? i : last];
}

float Valuators::Scroll(int n) {
  Check_Init("Valuators::Scroll");
  if (W <= 0 || H <= 0) return 0.0f;
  if ((Flags & Tools_Disabled) != 0 || (Flags & Valuators_Locked) != 0) return Value;
  // Brings Value into the range first, so its logarithm is finite on a logarithmic scale.
  Clamp();
  const int kind = Scale_Kind();
  double d = Scale_Of(kind, Value);
  double step = Step;
  // The step is in scale units, so on a logarithmic track it multiplies. For 1 to 1000 on Log10 it
  // is 3 / 50 = 0.06, and n = -1 takes 10 to about 11.5.
  if (Step == 0.0f) step = std::fabs(Scale_Of(kind, Range_End) - Scale_Of(kind, Range_Start)) / 50.0;
  if ((Flags & Valuators_Descending) != 0) {
    d += n * step;
  } else {
    d -= n * step;
  }
  Value = static_cast<float>(Unscale(kind, d));
  Clamp();
  Adjust();
  return Value;
}

// Sets Thumb only: nothing is painted, and Table stays as Init filled it. For e = 200, shown 25 of
// 100 gives a half length of 25, a thumb of 50, which is a quarter of the track.
void Valuators::Larg_Adjust(float shown, float total) {
  Check_Init("Valuators::Larg_Adjust");
  if (W <= 0 || H <= 0) return;
  const int e = (Flags & Tools_Vertical) != 0 ? H - 2 * SPACE : W - Number_W - 2 * SPACE;
  if (e <= 0 || !std::isfinite(shown) || !std::isfinite(total)) return;
  // Also catches a total of 0, so the division below never has a zero divisor.
  if (std::fabs(shown) >= std::fabs(total)) {
    Thumb = static_cast<short>(e * 0.5);
    return;
  }
  const int t = static_cast<int>(std::fabs(shown) / std::fabs(total) * e * 0.5);
  Thumb = static_cast<short>(t > CURSEUR ? t : CURSEUR);
}

// Changes the flag alone; the padlock appears or goes with the next painting of the thumb. While
// locked, Scroll leaves Value as it is.
void Valuators::Lock(int bit) {
  if (bit == 8) {
    Flags ^= Valuators_Locked;
  } else if (bit == 0) {
    Flags &= ~static_cast<std::uint32_t>(Valuators_Locked);
  } else {
    Flags |= Valuators_Locked;
  }
}
