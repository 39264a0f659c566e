// What the headset widgets build, computed apart from GL: the quads of each
// body, the place of a name's quad, the hit rule, the slider's value table
// and cursor offset, and the layouts of the strips and pickers. `Init`
// stores and uploads exactly these, so layouts are checked without a
// context. Every function here is pure [any thread, no GL].
//
// Corners are listed in the order they are stored (the order GL_QUADS
// draws them); normals are the unit normal times 100, truncated; colours
// are the vertex colours, RGBA8 with red lowest and alpha 255.
#pragma once

#include <array>
#include <cstdint>

#include "vr/lib/widgets/vr_tools.h"

struct Vr_Quad {
  std::int16_t v[12];  // four corners x, y, z
  std::int16_t n[3];   // the normal of all four
  std::uint32_t color;
};

namespace vr_geometry {

// The vertex colour of a packed 0x00BBGGRR colour: alpha forced to 255.
inline constexpr std::uint32_t Opaque(std::uint32_t rgb) { return (rgb & 0x00FFFFFFu) | 0xFF000000u; }
// The vertex colour of a widget colour (channels clamped to 0..255).
std::uint32_t Opaque(const Colors& c);

// (x, y, z) normalised, times 100, each truncated toward zero.
std::array<std::int16_t, 3> Normal_100(double x, double y, double z);

// The 13 quads of a box, a progress bar or a slider (x, y, w, h, bevel b):
// 0-3 the bevel ring at z = b, 4-7 the outer walls from 0 to b, 8-11 the
// inner walls from b down to `inner_bottom` (0 for boxes, 1 for sliders),
// 12 the face at z 1 in `face`; all but the face in the side colour.
std::array<Vr_Quad, 13> Box(int x, int y, int w, int h, int b, std::uint32_t face, int inner_bottom);

// The closed slab of a frame, 6 quads in `color`, from z = -t to 0.
std::array<Vr_Quad, 6> Frame(int x, int y, int w, int h, int t, std::uint32_t color);

// The key top's height: 3b up, 1 pressed.
inline int Key_Top(int b, bool pressed) { return pressed ? 1 : 3 * b; }

// The 13 quads of a button: the ring and outer walls of a box, the key's
// walls from b to Key_Top and its top. Colours after the state: up, the
// ring and walls in the side colour, key walls and top in `color`;
// pressed, the ring, walls and key walls yellow (the side colour with a
// check light) and the top in `color`.
std::array<Vr_Quad, 13> Button(int x, int y, int w, int h, int b, bool pressed, bool light, std::uint32_t color);

// The check light's quad at height zt.
std::array<std::int16_t, 12> Light(int x, int y, int h, int b, int zt);

// The 5 quads of a tab item in `color`: a trapezoid slab from z = -b to 0
// whose base runs from x - h/4 to x + w + h/4 and whose top from x to x + w.
std::array<Vr_Quad, 5> Tab(int x, int y, int w, int h, int b, std::uint32_t color);

// The 14 quads of a slider's cursor at offset 0: a block from x + b to
// x + b + 2·half, y + b to y + h - b, z 0 to 2b, with a yellow V groove
// along its centre line.
std::array<Vr_Quad, 14> Cursor(int x, int y, int h, int b, int half);

// Where a name's quad goes.
struct Text_Rule {
  int left = 0;   // margin from X without a horizontal text bit
  int right = 0;  // TOOL_TEXT_RIGHT puts the text at W - tw - right
  int z = 0;      // height of the quad
};
struct Text_Place {
  int ox = 0, oy = 0;  // the text's lower-left corner is (X + ox, Y + oy)
  std::array<std::int16_t, 12> quad{};
  std::array<float, 8> coords{};
};
// The quad of a tw x th text in a TW x TH texture on the widget, by its
// style bits, X, Y, W, H and Bevel.
Text_Place Place_Text(const VR_Tools& t, const Text_Rule& rule, int tw, int th, int tex_w, int tex_h);
// Whether a text placed at (ox, oy) leaves the room a box or a slider
// checks for.
bool Text_Fits(const VR_Tools& t, int ox, int oy, int tw, int th);

// The hit rule: X < u <= X + W and Y < v <= Y + H + above (frames reach 30
// above); nothing for W <= 0 or H <= 0, nor for a NaN.
bool Hit(const VR_Tools& t, float u, float v, int above = 0);

// Slider tracks have 1024 positions.
inline constexpr int Track = 1024;
// None: a logarithmic style on a range that does not lie above 0, where
// the logarithms have no value; such a slider holds Min everywhere and its
// cursor stays at the left end.
enum class Scale { Linear, Log10, Ln, None };
// The scale a style asks for; the logarithmic ones only with finite bounds
// above 0, else None.
Scale Scale_Of(std::int32_t style, float min, float max);
// The value at each track position: Min, then (Max - Min) / 1023 added in
// single precision, or evenly spaced logarithms; Min everywhere for None.
void Value_Table(float table[Track], float min, float max, Scale scale);
// The cursor's offset from the left end for `shown`: the fraction of the
// range (of its logarithms) times the travel w - 2(b + half), + 0.5,
// truncated. An empty or non-finite range, the scale None, or a value
// outside the scale's domain gives 0 (the left end); a value beyond the
// range gives that end of the travel.
int Cursor_Offset(float shown, float min, float max, Scale scale, int w, int b, int half);
// The track position under u: (u - (x + b)) / (w - 2b) x 1024, limited to
// 0..1023; 0 when the inner width is empty or u is NaN.
float Pick_At(float u, int x, int w, int b);

// A tab strip's item i of count: its left edge and width.
struct Slot {
  int x = 0, w = 0;
};
Slot Tab_Slot(int x, int w, int h, int count, int i);

// Child rectangles of a colour picker.
struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};
struct Picker_Layout {
  Rect frame, swatch;
  std::array<Rect, 3> sliders;  // [0] red or hue on top, [2] blue or saturation at the bottom
};
Picker_Layout Colors_Layout(int x, int y, int w, int h, int b);
struct Hue_Layout {
  Rect swatch, slider;
};
Hue_Layout Hues_Layout(int x, int y, int w, int h);

// A colour ramp of w x h RGBA pixels (every row alike) for slider `which`
// of a picker, in red-green-blue or hue-lightness-saturation. NULL for an
// empty size or a memory failure (reported). Freed with free().
std::uint32_t* Ramp(int which, bool hls, int w, int h);

}  // namespace vr_geometry
