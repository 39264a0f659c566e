/*
 * Turns the words and numbers of a background command into a corner index and a packed colour, and
 * sizes the quad that carries the gradient. The functions keep no state, so they can be called in
 * any order; the caller owns the corner array.
 */
#include "plugins/tools/tool_backdrop/backdrop_logic.h"

#include <strings.h>

#include <cmath>
#include <cstdlib>

namespace backdrop_logic {

void Defaults(std::uint32_t corners[Corner_Nb]) {
  corners[0] = corners[1] = Top_Default;
  corners[2] = corners[3] = Bottom_Default;
}

bool Are_Defaults(const std::uint32_t corners[Corner_Nb]) {
  return corners[0] == Top_Default && corners[1] == Top_Default && corners[2] == Bottom_Default &&
         corners[3] == Bottom_Default;
}

namespace {

int Bit(const char* word) {
  if (word == nullptr) return 0;
  if (strncasecmp(word, "top", 3) == 0) return 1;
  if (strncasecmp(word, "bot", 3) == 0) return 2;
  if (strncasecmp(word, "lef", 3) == 0) return 4;
  if (strncasecmp(word, "rig", 3) == 0) return 8;
  return 0;
}

// Text without a leading number counts as 0, as atoi returns that; 300 becomes 255.
int Byte(const char* text) {
  const int v = std::atoi(text);
  return v < 0 ? 0 : v > 255 ? 255 : v;
}

}  // namespace

int Corner_Of(const char* a, const char* b) {
  // One bit per word makes the order irrelevant: "left top" gives 4 | 1 = 5, corner 0, while "top
  // bottom" gives 3 and falls to -1.
  switch (Bit(a) | Bit(b)) {
    case 5: return 0;
    case 9: return 1;
    case 6: return 2;
    case 10: return 3;
    default: return -1;
  }
}

std::uint32_t Colour_Of(const char* r, const char* g, const char* b) {
  return std::uint32_t(Byte(r)) | std::uint32_t(Byte(g)) << 8 | std::uint32_t(Byte(b)) << 16;
}

Quad Quad_Of(float extent, float fov, int width, int height) {
  const float s = extent;
  // A tiny angle would shrink the tangent form to nothing, hence the fixed height. Extent 100 at
  // 90 degrees gives h = 300 and z = -99.
  const float h = fov > 0.01f ? 3.0f * s * std::tan(fov * 0.5f * 0.017453292f) : 1.5f * s;
  // A window not laid out yet counts as square, as the camera takes it.
  const float aspect = height > 0 ? float(width) / float(height) : 1.0f;
  return Quad{aspect * h, h, -(3.0f * s - 2.01f * s)};
}

}  // namespace backdrop_logic
