// The background tool's arithmetic, apart from OpenGL: the corner words, the
// corner a "Background:" line names and the quad that fills the view.
#pragma once

#include <cstdint>

namespace backdrop_logic {

// Top left, top right, bottom left, bottom right; red in the low byte.
inline constexpr int Corner_Nb = 4;
inline constexpr std::uint32_t Top_Default = 0xA00000;     // (0, 0, 160)
inline constexpr std::uint32_t Bottom_Default = 0x200000;  // (0, 0, 32)

void Defaults(std::uint32_t corners[Corner_Nb]);
bool Are_Defaults(const std::uint32_t corners[Corner_Nb]);

// The corner two position words name, in either order, each compared on
// three letters ("top", "bot", "lef", "rig") in any case; -1 when the pair
// names no corner (two vertical or two horizontal words, or an unknown one).
int Corner_Of(const char* a, const char* b);
// The colour word of three decimal texts, each clamped to 0..255.
std::uint32_t Colour_Of(const char* r, const char* g, const char* b);

// The gradient's quad in the camera's look-at space: just in front of the
// far plane (three extents from the eye) and exactly filling the view.
struct Quad {
  float half_w, half_h, z;
};
Quad Quad_Of(float extent, float fov, int width, int height);

}  // namespace backdrop_logic
