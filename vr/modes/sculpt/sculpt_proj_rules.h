// The Projection page's arithmetic, apart from its widgets and OpenGL: the
// projection direction shown as two slider angles and back, the overlay
// byte the option buttons keep, the undo texts of the page's two steps,
// and the projection rain's drops.
//
// Threads: none of its own; the page calls it on the drawing thread and the
// page workers call the undo text.
#pragma once

#include <cstdint>

#include "support/utilcore/vector4.h"
#include "vr/modes/common/vr_vars.h"

namespace sculpt_proj {

// Degrees: azimuth atan2(x, z) in (-180, 180], elevation 180 - acos(y)
// in [0, 180]. A direction that is no number, or y beyond ±1, is held to
// the nearest angle; with x = z = 0 the azimuth is 0.
struct Angles {
  float azimuth = 0.0f;
  float elevation = 0.0f;
};
Angles Angles_Of(float x, float y, float z);
// x = sin(E)·sin(A), y = -cos(E), z = sin(E)·cos(A).
void Direction_Of(const Angles& a, float* x, float* y, float* z);

// Option byte bits: the three option buttons and the two drop families.
inline constexpr std::uint8_t Option_Clip = 0x01, Option_Outside = 0x02, Option_Rain = 0x04, Option_Drops_A = 0x10,
                              Option_Drops_B = 0x20;
// At layout: clip lines, rain, family B (0x25).
inline constexpr std::uint8_t Option_Start = Option_Clip | Option_Rain | Option_Drops_B;
// The two overlay options are the overlay byte's own bits.
inline constexpr std::uint8_t Option_Overlays = Option_Clip | Option_Outside;
static_assert(Option_Clip == vr_vars::Overlay_Clip && Option_Outside == vr_vars::Overlay_Outside);
// The overlay byte after a frame: the overlays shown replaced by the
// option byte's two.
inline std::uint8_t Overlay_After_Frame(std::uint8_t overlay, std::uint8_t options) {
  return std::uint8_t((overlay & ~vr_vars::Overlay_Shown) | (options & Option_Overlays));
}
// The overlay byte after an option press: the two overlay bits replaced.
inline std::uint8_t Overlay_After_Press(std::uint8_t overlay, std::uint8_t options) {
  return std::uint8_t((overlay & ~Option_Overlays) | (options & Option_Overlays));
}

// The undo text's format of the label clear of `mask`, one "%s" for the
// payload's size.
const char* Clear_Undo_Format(std::uint8_t mask);
// The undo text's format of the burn.
const char* Burn_Undo_Format();

// The projection rain: 500 drops, 0-199 family A, 200-499 family B, in a
// drop space of about 2 x 2 x 2.4 units falling along +z.
inline constexpr int Rain_Drops = 500;
inline constexpr int Rain_Family_B = 200;
inline constexpr float Rain_Step = 0.0012f;
inline constexpr float Rain_Length = 0.4f;
struct Rain {
  Vector_4 drop[Rain_Drops];
  bool seeded = false;
};
// `random` answers a float in -1 .. 1. The first call seeds every drop;
// later calls re-seed the drops that reached z 1 at z -1.4.
void Rain_Seed(Rain* rain, float (*random)());
// Every drop one step along +z.
void Rain_Advance(Rain* rain);
// Drops the option byte draws: family B, and family A with bit 0x10.
inline bool Rain_Drawn(std::uint8_t options, int drop) {
  return drop >= Rain_Family_B ? (options & Option_Drops_B) != 0 : (options & Option_Drops_A) != 0;
}

}  // namespace sculpt_proj
