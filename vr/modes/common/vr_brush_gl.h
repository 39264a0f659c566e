// What the brush's looks share on the GL side: the static buffers and noise
// textures they make on first use, and the lit, blended material.
//
// Threads: the drawing thread, with the mode's window context current.
#pragma once

#include <cstdint>
#include <vector>

#include "vr/modes/common/vr_brush.h"

namespace vr_brush {

// The three step names logged after the bind, the parameters and the upload.
struct Texture_Steps {
  const char* bind;
  const char* parameters;
  const char* upload;
};

// True when `id` names a buffer (texture) of the current context.
bool Brush_Has_Buffer(unsigned id);
bool Brush_Has_Texture(unsigned id);
// A static array buffer of `values`; the binding is left at 0.
unsigned Brush_Buffer(const std::vector<float>& values);
// A 256 × 1536 RGBA texture, clamped, linear, no mipmaps; left bound.
unsigned Brush_Texture(const std::vector<std::uint8_t>& rgba, const char* unit, const Texture_Steps& steps);
// Colour and alpha as the ambient-and-diffuse colour of both faces.
void Brush_Material(const Colour& colour);
// The light model's ambient colour (0.2, 0.2, 0.2, 1).
void Brush_Ambient();
// Emission and specular of both faces to (0, 0, 0, 0).
void Brush_No_Shine();

}  // namespace vr_brush
