// Buttons: the frame follows Value (sunken when on), the inside follows the
// cursor (hover look), and the state light tells the caller's state.
#include "widgets/buttons.h"

#include <cstdlib>

// Only the Own_ bitmaps are freed. The Graph_ pointers are views, either of these or of bitmaps
// the caller supplied, and must not be freed as well.
Buttons::~Buttons() {
  std::free(Own_Off);
  std::free(Own_On);
  std::free(Own_Off_Hover);
  std::free(Own_On_Hover);
  Own_Off = Own_On = Own_Off_Hover = Own_On_Hover = nullptr;
}

// Select and Deselect paint from the two _Use pointers, so this has to run after Value changes and
// before the inside is painted.
void Buttons::Use_Bitmaps_Of_Value() {
  Graph_Normal_Use = Value != 0 ? Graph_On : Graph_Off;
  Graph_Select_Use = Value != 0 ? Graph_On_Hover : Graph_Off_Hover;
}

void Buttons::Init(Win_Handle window) {
  State = static_cast<std::uint8_t>(State | 1u);
  if (W <= 0 || H <= 0) return;
  if (window != nullptr) Window = window;
  if (Window == nullptr) {
    Warn_No_Window("Buttons::Init");
    return;
  }
  Hover = 0;
  // Recorded although Init paints nothing: an Adjust straight after Init, with Value unchanged and
  // no state light, returns without drawing. The first painting therefore belongs to Draw.
  Value_Drawn = Value;
  if (Color.R == 0 && Color.G == 0 && Color.B == 0) Color = Colors(170, 170, 170, 0);
  (void)Make_Region();
  Make_Font();
  // A transparent button never fills its inside, so it needs no bitmaps and only the size and
  // colour are stored for the next Init.
  if ((Flags & Tools_Transparent) != 0) {
    Init_W = W;
    Init_H = H;
    Init_Color = Color.get();
    return;
  }
  const bool changed = window != nullptr || W != Init_W || H != Init_H;
  if (Graph_Normal != nullptr && (changed || Graph_Normal != Init_Graph_Normal)) {
    // One caller bitmap serves both states, so on and off then differ only in the frame and the
    // caption colour.
    Graph_Normal_Use = Graph_Off = Graph_On = Graph_Normal;
  }
  if (Graph_Select != nullptr && (changed || Graph_Select != Init_Graph_Select)) {
    Graph_Select_Use = Graph_Off_Hover = Graph_On_Hover = Graph_Select;
  }
  if ((Flags & Tools_Flat) == 0) {
    if (Graph_Normal == nullptr && (changed || Color.get() != Init_Color)) {
      Own_Off = static_cast<std::uint32_t*>(Free(Own_Off));
      Own_On = static_cast<std::uint32_t*>(Free(Own_On));
      Own_Off = Inside_3D(Color);
      // The on state is shaded from a copy lowered by 40 per component, so the default grey 170
      // gives 130 while Color itself stays as it was.
      Colors darker = Color;
      darker.R = static_cast<short>(darker.R - 40);
      darker.G = static_cast<short>(darker.G - 40);
      darker.B = static_cast<short>(darker.B - 40);
      Own_On = Inside_3D(darker);
      Graph_Off = Own_Off;
      Graph_On = Own_On;
    }
    if (Graph_Select == nullptr && changed) {
      Own_Off_Hover = static_cast<std::uint32_t*>(Free(Own_Off_Hover));
      Own_On_Hover = static_cast<std::uint32_t*>(Free(Own_On_Hover));
      Own_Off_Hover = Inside_3D(Colors(230, 100, 100, 0));
      Own_On_Hover = Inside_3D(Colors(190, 60, 60, 0));
      Graph_Off_Hover = Own_Off_Hover;
      Graph_On_Hover = Own_On_Hover;
    }
    // The branches above set only the on and off views; this picks the pair that fits the current
    // Value.
    Use_Bitmaps_Of_Value();
  }
  Init_Graph_Normal = Graph_Normal;
  Init_Graph_Select = Graph_Select;
  Init_W = W;
  Init_H = H;
  Init_Color = Color.get();
}

void Buttons::Paint_Caption() {
  if (Name == nullptr) return;
  // Value alone decides the white caption: the bit is set or cleared in a local copy, so a
  // Tools_Text_White in Flags has no effect here.
  std::uint32_t f = Flags;
  if (Value != 0) {
    f |= Tools_Text_White;
  } else {
    f &= ~static_cast<std::uint32_t>(Tools_Text_White);
  }
  // The light takes 8 pixels from the left and the right edge stays put: with W=100 the text
  // starts at X+8 and is 92 wide.
  const bool light = (Flags & Buttons_State_Light) != 0;
  Text(Font, Name, f, static_cast<short>(light ? X + 8 : X), Y, static_cast<short>(light ? W - 8 : W), H, Border);
}

void Buttons::Paint_Light() {
  if ((Flags & Buttons_State_Light) == 0) return;
  const int b = Bevel();
  const int m = H < BUT_DIM ? H : BUT_DIM;
  // The light's own bevel is one thinner than the button's, but at least 1.
  const int g = b - 1 < 1 ? 1 : b - 1;
  const int k = 2 * b + 4;
  const short x0 = static_cast<short>(X + SPACE);
  const short x1 = static_cast<short>(X + SPACE + 8);
  // Centres a light of height m - k in the button, where m is H capped at BUT_DIM. With a bevel of
  // 2, k is 8; if H=20 is within the cap, the light runs from Y+4 to Y+16, 12 high.
  const short y0 = static_cast<short>(Y + ((H + k - m) >> 1));
  const short y1 = static_cast<short>(Y + ((m + H - k) >> 1));
  const short ix0 = static_cast<short>(x0 + g);
  const short ix1 = static_cast<short>(x1 - g);
  const short iy0 = static_cast<short>(y0 + g);
  const short iy1 = static_cast<short>(y1 - g);
  if ((Flags & Buttons_Light_Color) != 0) {
    switch (Light) {
      case 0: Fill_Grey(ix0, ix1, iy0, iy1); break;
      case 1: Fill_Green(ix0, ix1, iy0, iy1); break;
      case 2: Fill_Blue(ix0, ix1, iy0, iy1); break;
      case 3: Fill_Yellow(ix0, ix1, iy0, iy1); break;
      // Values outside 0 to 3, negative ones included, show red. Without Buttons_Light_Color any
      // non-zero Light is yellow.
      default: Fill_Red(ix0, ix1, iy0, iy1); break;
    }
  } else if (Light != 0) {
    Fill_Yellow(ix0, ix1, iy0, iy1);
  } else {
    Fill_Grey(ix0, ix1, iy0, iy1);
  }
  // The fixed 1 stands where the button's own frame passes Value, so the light looks sunken
  // whether the button is on or off.
  Cadre(Flags, 1, static_cast<short>(g), x0, x1, y0, y1);
}

// Draw steps 4 to 7: frame, light, caption and the inside for the cursor.
void Buttons::Paint_Frame_To_Inside() {
  Cadre(Flags, Value, Bevel(), X, static_cast<short>(X + W), Y, static_cast<short>(Y + H));
  Paint_Light();
  Paint_Caption();
  if ((Flags & Tools_Transparent) == 0) {
    // The order matters: first the bitmaps for the current Value, then Hover cleared, so that
    // Select is certain to paint the inside, with the look the cursor position calls for.
    Use_Bitmaps_Of_Value();
    Hover = 0;
    (void)Select(Mouse_Move);
  }
}

void Buttons::Draw() {
  Check_Init("Button::Draw");
  if (W <= 0 || H <= 0) return;
  Value_Drawn = Value;
  if ((Flags & Tools_Outline) != 0) {
    Cadre_Outline(X, static_cast<short>(X + W), Y, static_cast<short>(Y + H));
    Paint_Caption();
    return;
  }
  if ((Flags & Tools_No_Frame) != 0) return;
  Paint_Frame_To_Inside();
}

void Buttons::Adjust() {
  Check_Init("Button::Adjust");
  if (W <= 0 || H <= 0) return;
  if ((Flags & Tools_No_Frame) != 0) return;
  // No last drawn Light is kept, so a button with a state light repaints at each Adjust. Without
  // one, an unchanged Value costs no drawing.
  if ((Flags & Buttons_State_Light) == 0 && Value == Value_Drawn) return;
  Paint_Frame_To_Inside();
  Value_Drawn = Value;
}

int Buttons::Select(int event) {
  Check_Init("Button::Select");
  if (W <= 0 || H <= 0) return 0;
  int x = 0;
  int y = 0;
  (void)Cursor(&x, &y);
  const int inside = In_Rect(x, y);
  // A pure hit test leaves the screen and Hover alone and comes before the disabled test, so the
  // caller must check for a disabled button itself.
  if ((event & Mouse_Event_Mask) == Mouse_Hit_Test) return inside;
  const bool quiet = (Flags & (Tools_No_Frame | Tools_Transparent)) != 0;
  // The fills below get the outer rectangle plus this inset, one more than the bevel (3 for a
  // bevel of 2), to spare the frame.
  const short inset = static_cast<short>(Bevel() + 1);
  const short x1 = static_cast<short>(X + W);
  const short y1 = static_cast<short>(Y + H);
  if ((Flags & Tools_Disabled) != 0) {
    if (!quiet) {
      Fill_Select(0, Graph_Normal_Use, Flags, inset, X, x1, Y, y1);
      Paint_Caption();
    }
    return 0;
  }
  if (inside) {
    if (quiet || Hover == 1) return 1;
    Hover = 1;
    Fill_Select(1, Graph_Select_Use, Flags, inset, X, x1, Y, y1);
    // The light and the caption lie within the filled area, so both are painted again after the
    // fill.
    Paint_Light();
    Paint_Caption();
    return 1;
  }
  if (quiet || Hover == 2) return 0;
  Hover = 2;
  Fill_Select(0, Graph_Normal_Use, Flags, inset, X, x1, Y, y1);
  Paint_Light();
  Paint_Caption();
  return 0;
}

void Buttons::Deselect() {
  if (State == 0 || W <= 0 || H <= 0) return;
  if ((Flags & (Tools_No_Frame | Tools_Transparent)) != 0) return;
  // Nothing to remove unless the hover look is showing. Clearing Hover to 0 afterwards lets the
  // next Select paint again, even with the cursor still on the button.
  if (Hover == 0 || Hover == 2) return;
  Hover = 0;
  Fill_Select(0, Graph_Normal_Use, Flags, static_cast<short>(Bevel() + 1), X, static_cast<short>(X + W), Y,
              static_cast<short>(Y + H));
  Paint_Light();
  Paint_Caption();
}

int Buttons::Read() {
  Check_Init("Button::Read");
  return Value;
}
