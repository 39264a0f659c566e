// The mode's 21 `$VR_` variables: their storage (the mode owns it; other
// modules reach it through the variable service) and the anaglyph offset
// the "VR: anaglyph" words use.
#pragma once

#include <cstdint>

namespace sculpt::vars {

extern std::uint16_t anaglyph, anaglyph_offset, menu_flag;
extern std::uint8_t backface, box, edit, frame, handedness, hand_model, haptic, hud, menu_click, menu_on, motion_on,
    mirror, overlay, test;
extern float menu_scroll;
// The four binding arrays (8 bytes each, made by Init).
extern std::uint8_t* hand_right;
extern std::uint8_t* hand_left;
extern std::uint8_t* hand_dominant;
extern std::uint8_t* hand_second;

// [gui thread] The start values (the arrays are left as they are).
void Reset();

}  // namespace sculpt::vars
