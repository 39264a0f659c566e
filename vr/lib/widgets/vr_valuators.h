// The headset slider: a recessed track in a bevel ring with its name, a
// grooved cursor block that travels along the track, and optionally the
// value printed under the cursor. 1024 track positions map to values
// through a table built from the range, linearly or logarithmically.
//
// Values move only through the caller: Select and Is_Select record the
// track position under the ray (Pick), Read and Scroll answer the value
// there; the caller stores it in Value and calls Adjust.
//
// [drawing thread] for every method; see vr_tools.h.
#pragma once

#include <cstdint>

#include "vr/lib/widgets/vr_geometry.h"
#include "vr/lib/widgets/vr_tools.h"

// [any thread, no GL] The value text of a slider: `value` printed with
// `format` when that holds one floating-point conversion and nothing else
// but text (else "%g"), cut to 39 characters.
void Vr_Value_Text(char (&out)[40], const char* format, float value);

class VR_Valuators : public VR_Tools {
 public:
  float Value = 0.0f;              // set by the caller, clamped by Adjust
  float Min = 0.0f, Max = 0.0f;
  const char* Format = nullptr;    // printf format of the value text, one floating conversion; NULL: none
  std::int16_t Cursor_Half = 0;    // half the cursor's width; 10 when 0
  float Step = 0.0f;               // track positions a unit of Scroll moves; 2 when 0
  float Table[vr_geometry::Track] = {};  // the value at each track position
  std::uint8_t* Value_Bitmap = nullptr;
  std::uint32_t Value_Texture = 0;
  std::int16_t Hover = 0;
  float Position = 0.0f;           // the cursor as a table index, 0..1024
  float Pick = 0.0f;               // the track position under the ray, 0..1023
  float Shown = 0.0f;              // the value the cursor and the value text show
  char Value_Text[40] = {};        // the value text last rendered
  int Value_Tex_W = 0, Value_Tex_H = 0, Value_Text_W = 0, Value_Text_H = 0;
  std::int16_t Cursor_Count = 0;   // 14, or 0 with TOOL_NO_CURSOR
  std::int16_t* Cursor_Vertices = nullptr;
  std::int16_t* Cursor_Normals = nullptr;
  std::uint32_t* Cursor_Colors = nullptr;
  std::int16_t* Value_Quad = nullptr;  // 12 values
  float* Value_Coords = nullptr;       // 8 values
  std::uint32_t Buffer_Cursor_Vertices = 0, Buffer_Cursor_Normals = 0, Buffer_Cursor_Colors = 0;
  std::uint32_t Buffer_Value_Quad = 0, Buffer_Value_Coords = 0;

  VR_Valuators() = default;
  ~VR_Valuators();
  VR_Valuators(const VR_Valuators&) = default;
  VR_Valuators& operator=(const VR_Valuators&) = default;

  // Builds the table, the body (inner walls down to z 1), the name (left
  // margin Bevel + 4, at z 1) and the cursor; Position follows Value.
  void Init(Win_Handle window);
  // The body and the cursor at its offset, the picture while not hovered,
  // the name (above the cursor) and the value text; flat: the ring and the
  // texts only.
  void Draw();
  // Inside: Pick from u; a change of hover colours the face. Answers Hover.
  int Select(int event, float u, float v);
  // While hovered, Pick follows u alone (a drag that slid off vertically).
  int Is_Select(float u);
  void Deselect();
  // Position = Pick; the value there. 0 when empty or TOOL_INERT.
  float Read();
  // Position moved by amount x Step (wrapping with TOOL_WRAP, else held at
  // the ends); the value there. 0 when empty or TOOL_INERT.
  float Scroll(float amount);
  // Value limited to the range; the cursor follows it.
  void Adjust();

 private:
  int Posit() const;
  void Cursor_Init();
  void Cursor_Draw();
  void Cursor_Value();
};
