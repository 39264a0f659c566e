// The texts of the measuring tools: the value in a small framed display,
// the tool's name as a label, and the ticks, numbers and unit of a
// graduated scale. Each text is rendered once into an alpha texture of the
// tool (the text, label and tick fields of VR_Measures) through the
// canvas's text-to-bitmap service, and drawn in the primary colour with the
// texture's alpha as coverage.
//
// Boxes are six floats (x0, x1, y0, y1, z0, z1) in the tool's frame; z1 is
// the face towards the viewer.
//
// Threads: the drawing functions need the tool's context current [drawing
// thread]; the fonts are shared by all tools without a lock. The plan of a
// graduation touches no GL [any thread].
#pragma once

#include <cstdint>

class VR_Measures;

// [drawing thread] Renders the text into the tool's value texture (made on
// first use); NULL or empty text sets the four sizes to 0. Returns 1.
int VR_Measure_Display_Text(VR_Measures* tool, const char* text);
// [drawing thread] The value display filling the box: a frame in the
// colour with a 30 x 12 mm window on each z face showing the value text.
void VR_Measure_Display_Draw(VR_Measures* tool, const float* box, std::uint32_t colour);
// [drawing thread] The tool's name at the left end of the box, 15 mm high.
// Returns 1.
int VR_Measure_Label(VR_Measures* tool, const float* box);
// [drawing thread] Ticks and numbers along the top edge of the box's front
// face, for `scale` scene units per metre of the room. Returns 1.
int VR_Measure_Graduation(VR_Measures* tool, const float* box, float scale);

// One row of the graduation table: up to which x (scene millimetres per
// room millimetre) it serves, the tick spacing in scene metres, which ticks
// are of middle length, the number format, the unit and metres to the unit.
struct Vr_Graduation_Row {
  float bound;
  float spacing;
  int middle;
  const char* format;
  const char* unit;
  float factor;
};

// Most ticks a graduation draws: numbers go on every tenth tick and a tool
// holds 50 number textures.
inline constexpr int Vr_Graduation_Max_Ticks = 499;

// What a graduation draws along a box x0..x1 at a scale.
struct Vr_Graduation_Plan {
  const Vr_Graduation_Row* row = nullptr;  // NULL when the scale is not a positive number
  float step = 0.0f;                       // tick spacing in the tool's frame (metres of the room)
  int ticks = 0;                           // the last tick index (ticks 0..ticks are drawn)
};

// [any thread] The plan; with no row only the zero tick and no unit.
Vr_Graduation_Plan Vr_Graduation_Plan_For(float x0, float x1, float scale);
// [any thread] The text at numbered tick k (0 the unit) into `out` (at
// least 32 bytes).
void Vr_Graduation_Number(const Vr_Graduation_Plan& plan, int k, char* out, int size);
// [any thread] The length of tick i as a fraction of the box's height, and
// its line width.
void Vr_Graduation_Tick(const Vr_Graduation_Plan& plan, int i, float* length, float* width);
