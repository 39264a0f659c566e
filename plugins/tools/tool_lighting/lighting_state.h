// The lights the 3D light tool owns, shared by its module (variables,
// commands, the 3D windows' lights) and its panel (list, buttons, valuators,
// colour editor and the lit preview).
//
// [gui thread] Everything here; the GPU shading reads the arrays through the
// variables during its own draw on the same thread.
#pragma once

#include <cstdint>

#include "core/model/change_words.h"
#include "core/model/geometry_types.h"

namespace lighting {

inline constexpr int Light_Max = 8;
inline constexpr std::uint8_t State_Off = 0, State_On = 1, State_Ambient = 3;

// The arrays the variables point at, made by Init and freed by Exit.
struct Lights {
  std::uint16_t list[Light_Max];
  std::uint8_t state[Light_Max];
  std::uint32_t colour[Light_Max];  // red in the low byte, then green, then blue
  Point_3D dir[Light_Max];          // towards the light, not normalised
};

// The lights, or NULL outside Init .. Exit.
Lights* Get();
// Lights drawn, listed and saved: `$LIGHT_NB`, held to the arrays.
int Count();
// The list's name of light i (0 the ambient light).
const char* Name(int i);
// [context current, modelview the look-at space] The light model's ambient
// colour from light 0 and GL_LIGHT0 + i - 1 from light i for the lights in
// use: a directional light when its state is on, disabled otherwise.
// Lighting itself is left as it is.
void Load_GL();

}  // namespace lighting

namespace lighting_panel {

// The panel's own words, read by Update alone: bits 14 and 1, the widgets
// take the selected light; the module's own request with 0x80, the widgets
// are drawn; with 0x40, the preview is drawn.
inline constexpr std::uint64_t Word_Configure = 0x4002;
inline constexpr std::uint64_t Word_Widgets = UPDATE_MODULE_OWN.bits | 0x80;
inline constexpr std::uint64_t Word_Preview = UPDATE_MODULE_OWN.bits | 0x40;

// The panel's refresh for a word made of the words above. 1.
int Update(std::uint64_t word);
// The widgets and the preview window let go of (the module's Exit).
void Forget();

}  // namespace lighting_panel
