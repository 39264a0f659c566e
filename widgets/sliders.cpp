// Sliders: the scroll bar. Arrows at both ends step the value; the thumb
// between them is dragged through a table of values per position.
#include "widgets/sliders.h"

#include <cmath>

#include "widgets/tools_internal.h"

namespace {

// One step of `amount` from v toward `target`, never past it.
float Step_Toward(float v, float target, float amount) {
  if (target < v) {
    v -= amount;
    return v < target ? target : v;
  }
  v += amount;
  return v > target ? target : v;
}

}  // namespace

void Sliders::Clamp() {
  Value = tools_internal::Range_Clamp(Value, Range_Start, Range_End, (Flags & Valuators_Descending) != 0);
}

// The default is a square arrow, limited so that both arrows fit. Arrow_Size itself is not
// changed, so the length follows a resize.
int Sliders::Arrow_Length() const {
  int a = Arrow_Size != 0 ? Arrow_Size : Cross();
  const int most = Length() / 2 - CURSEUR;
  return a > most ? most : a;
}

// Computes in double and turns an empty or non-finite range into ratio 0 before the cast to int.
// For Length 200, Cross 20, Thumb 10 and Border 1 the free track is 138, so a value halfway gives
// 69 + 20 = 89. Falling ranges work too, as both differences are then negative.
int Sliders::Posit() const {
  const double den = static_cast<double>(Range_End) - Range_Start;
  double ratio = 0.0;
  if (den != 0.0 && std::isfinite(den)) ratio = (static_cast<double>(Value) - Range_Start) / den;
  if (!std::isfinite(ratio) || ratio < 0.0) ratio = 0.0;
  if (ratio > 1.0) ratio = 1.0;
  return static_cast<int>(ratio * Free_Track() + Cross() + 0.5);
}

void Sliders::Init(Win_Handle window) {
  State = static_cast<std::uint8_t>(State | 1u);
  if (W <= 0 || H <= 0) return;
  if (window != nullptr) Window = window;
  if (Window == nullptr) {
    Warn_No_Window("Sliders::Init");
    return;
  }
  Drag = 0;
  const int half = CURSEUR / 2;
  // The upper limit is applied last and so wins over the CURSEUR / 2 minimum on a short track.
  int thumb = Thumb > half ? Thumb : half;
  const int most = Length() / 2 - Cross();
  if (thumb > most) thumb = most;
  Thumb = static_cast<short>(thumb);
  if (Border <= 0) Border = 1;
  if (Color.R == 0 && Color.G == 0 && Color.B == 0) Color = Colors(170, 170, 170, 0);
  if (Step == 0.0f) Step = 1.0f;
  (void)Make_Region();
  // Thumb and Border must be final by now, because Free_Track subtracts both. A free track of 138
  // gives 140 entries and 139 intervals; at least 2 entries keep the divisor n above zero.
  const short positions = static_cast<short>(Free_Track() + 2);
  if (positions >= 2) {
    Positions = positions > 4096 ? 4096 : positions;
    const int n = Positions - 1;
    const float step = (Range_End - Range_Start) / static_cast<float>(n);
    float v = Range_Start;
    for (int i = 0; i < Positions; ++i) {
      Table[i] = v;
      v += step;
    }
  } else {
    // Too short a track: the previous table stays, and so does its count.
    if (Positions < 1) {
      Positions = 1;
      Table[0] = Range_Start;
    }
  }
  Clamp();
  Init_W = W;
  Init_H = H;
}

void Sliders::Cursor_Paint() {
  if ((Flags & Tools_No_Frame) != 0) return;
  const bool vertical = (Flags & Tools_Vertical) != 0;
  const short inset = static_cast<short>(Border + 2);
  const short a = static_cast<short>(Arrow_Length());
  Arrow(vertical ? 2 : 0, inset, a, X, W, Y, H);
  Arrow(vertical ? 3 : 1, inset, a, X, W, Y, H);
  // Without room between two square ends the arrows are painted alone.
  if (Length() < 2 * Cross()) return;
  const int p = Posit();
  int x0, x1, y0, y1;
  if (vertical) {
    y0 = Y + Border + p + 1;
    y1 = y0 + 2 * Thumb - 1;
    x0 = X + Border + 2;
    x1 = X + W - Border - 2;
  } else {
    x0 = X + Border + p;
    x1 = x0 + 2 * Thumb - 1;
    y0 = Y + Border + 2;
    y1 = Y + H - Border - 2;
  }
  Z_Bracket bracket(*this);
  if (!bracket.ok()) return;
  tools_internal::Paint_Thumb(x0, x1, y0, y1, vertical, Thumb);
}

void Sliders::Paint_Look(int selected) {
  Fill_Select(static_cast<short>(selected), selected ? Graph_Select_Use : Graph_Normal_Use, Flags,
              static_cast<short>(Border + 2), X, static_cast<short>(X + W), Y, static_cast<short>(Y + H));
  Cursor_Paint();
}

void Sliders::Draw() {
  Check_Init("Sliders::Draw");
  if (W <= 0 || H <= 0) return;
  Clamp();
  if ((Flags & Tools_Outline) != 0) Cadre_Outline(X, static_cast<short>(X + W), Y, static_cast<short>(Y + H));
  if ((Flags & Tools_No_Frame) != 0) return;
  Fill(Flags, X, static_cast<short>(X + W), Y, static_cast<short>(Y + H));
  Cadre(1, 1, static_cast<short>(Border > 1 ? 2 : 1), X, static_cast<short>(X + W), Y, static_cast<short>(Y + H));
  if (Graph_Select != nullptr || Graph_Normal != nullptr) {
    // Select repaints just when Hover changes, so 0 makes it paint the image, arrows and thumb for
    // the cursor's present place, unless the slider is transparent.
    Hover = 0;
    (void)Select(Drag);
  } else {
    Cursor_Paint();
  }
}

void Sliders::Adjust() {
  Check_Init("Sliders::Adjust");
  if (W <= 0 || H <= 0) return;
  if ((Flags & Tools_Outline) != 0) Cadre_Outline(X, static_cast<short>(X + W), Y, static_cast<short>(Y + H));
  if ((Flags & Tools_No_Frame) != 0) return;
  Clamp();
  // Wipes the old thumb before the new one is painted; the inset keeps the fill off the frame.
  Fill_Select(static_cast<short>(Hover == 1 ? 1 : 0), Graph_Select_Use, Flags, static_cast<short>(Border + 2), X,
              static_cast<short>(X + W), Y, static_cast<short>(Y + H));
  Cadre(1, 1, static_cast<short>(Border > 1 ? 2 : 1), X, static_cast<short>(X + W), Y, static_cast<short>(Y + H));
  if (Graph_Select != nullptr || Graph_Normal != nullptr) {
    Hover = 0;
    (void)Select(Drag);
  } else {
    Cursor_Paint();
  }
}

int Sliders::Select(int event) {
  Check_Init("Sliders::Select");
  if (W <= 0 || H <= 0) return 0;
  int x = 0;
  int y = 0;
  (void)Cursor(&x, &y);
  const int inside = In_Rect(x, y);
  const int ev = event & Mouse_Event_Mask;
  if (ev == Mouse_Hit_Test) return inside;
  // A plain move ends the drag. The hit test above returns earlier, so it never disturbs the
  // latch.
  if (ev == Mouse_Move) Drag = 0;
  const bool quiet = (Flags & (Tools_No_Frame | Tools_Transparent)) != 0;
  if ((Flags & Tools_Disabled) != 0) {
    if (!quiet) Paint_Look(0);
    return 0;
  }
  const bool capture = (Flags & Valuators_Capture) != 0;
  // Under capture a latched drag counts as a hit even off the slider. A drag that began elsewhere
  // reports 0, since Drag is set just by a press.
  if (inside || (capture && Drag != 0)) {
    if (capture && ev == Mouse_Press) Drag = 1;
    const int result = capture ? Drag : ((ev == Mouse_Drag || ev == Mouse_Press) ? 1 : 0);
    if (ev == Mouse_Press) {
      const int p = (Flags & Tools_Vertical) != 0 ? y - Y : x - X;
      const int a = Arrow_Length();
      // With Length 200 and arrows of 20, offsets below 20 step toward Range_Start and those above
      // 180 toward Range_End. A press between them leaves Value for the caller to set from Read.
      if (p < a) {
        Value = Step_Toward(Value, Range_Start, Step);
      } else if (p > Length() - a) {
        Value = Step_Toward(Value, Range_End, Step);
      }
    }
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

void Sliders::Deselect() {
  Check_Init("Sliders::Deselect");
  Drag = 0;
  if (W <= 0 || H <= 0) return;
  if ((Flags & (Tools_No_Frame | Tools_Transparent)) != 0 || Hover != 1) return;
  Paint_Look(0);
}

float Sliders::Read() {
  Check_Init("Sliders::Read");
  if (W <= 0 || H <= 0) return 0.0f;
  if ((Flags & Tools_Disabled) != 0) return 0.0f;
  int x = 0;
  int y = 0;
  (void)Cursor(&x, &y);
  const int p = (Flags & Tools_Vertical) != 0 ? y - Y : x - X;
  const int c = Cross();
  // On the end zones Read returns Value, which Select may just have stepped, so Select has to come
  // first.
  if (p <= c || p >= Length() - c) return Value;
  // Puts the middle of the thumb under the cursor. With Cross 20, Border 1 and Thumb 10, offset
  // 100 gives index 70; in a table of 140 entries over 0 to 10 that is about 5.04.
  const int i = p - c - Border - Thumb + 1;
  const int last = Positions > 0 ? Positions - 1 : 0;
  if (i <= 0) return Table[0];
  return Table[i < last ? i : last];
}

float Sliders::Scroll(int n) {
  Check_Init("Sliders::Scroll");
  if (W <= 0 || H <= 0) return 0.0f;
  if ((Flags & Tools_Disabled) != 0) return Value;
  // The sign of n picks the direction, so the size of the move is taken without sign. From 3 in
  // the range 0 to 10 with Step 1, n = 2 gives 1, and n = -9 gives 12, which Clamp pulls back to
  // 10.
  const double amount = std::fabs(static_cast<double>(n) * Step);
  // n > 0 walks toward Range_Start, n <= 0 toward Range_End.
  const float target = n > 0 ? Range_Start : Range_End;
  const double dir = target < Value ? -1.0 : 1.0;
  if (target != Value) Value = static_cast<float>(Value + dir * amount);
  // Needed although Adjust clamps as well, because Adjust returns before that for a frameless
  // slider.
  Clamp();
  Adjust();
  return Value;
}

void Sliders::Larg_Adjust(float shown, float total) {
  if (W <= 0 || H <= 0 || !std::isfinite(shown) || !std::isfinite(total)) return;
  int e = 0;
  if ((Flags & Tools_Vertical) != 0) {
    if (H <= 2 * (SPACE + W)) return;
    e = H - 2 * (Border + W);
  } else {
    if (W <= 2 * (H + SPACE)) return;
    e = W - 2 * (H + SPACE);
  }
  // Also catches a total of 0, so the division below never has a zero divisor.
  if (std::fabs(shown) >= std::fabs(total)) {
    Thumb = static_cast<short>(e / 2);
    return;
  }
  const int half = CURSEUR / 2;
  // The factor 0.5 is there because Thumb holds half the length: showing 10 of 40 in a room of 160
  // gives 20, a thumb 40 long. Table is not refilled here; Init does that for the new free track.
  const int t = static_cast<int>(std::fabs(shown) / std::fabs(total) * e * 0.5);
  Thumb = static_cast<short>(t > half ? t : half);
}
