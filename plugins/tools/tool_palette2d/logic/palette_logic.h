// The 2D colour scheme tool's arithmetic, apart from its widgets: how the
// grey-window sliders show their values, the key steps, the grey window
// kept inside a new selection's range, and the colour-map strip.
//
// Threads: any; nothing here keeps state.
#pragma once

#include <cstdint>
#include <vector>

namespace palette {

// How a slider over [min, max] shows its value: the printf format and the
// number field's width in multiples of $INTERFACE_NUM_BIG. Ranges above
// 100000 or below 10 need the exponent form in a field twice as wide.
struct Slider_Look {
  const char* format;
  int width_factor;
};
Slider_Look Look(float min, float max);
// One wheel step of a slider: the range over 512.
float Step(float min, float max);

// The grey units a key moves a slider (Part of the widget key codes: 0x800
// plus the virtual key): Page Up / Right +1, Page Down / Left -1, Home +10,
// End -10, Insert +100, Delete -100; 0 for any other key.
int Key_Step(int key);

// A limit of the grey window brought inside a selection's range: at or below
// the minimum it becomes the minimum, at or above the maximum the maximum.
float Into_Range(float value, float min, float max);

// The scheme value each list item stands for, in list order, and back.
inline constexpr std::uint8_t Scheme_Of_Item[5] = {4, 1, 2, 3, 0};
inline constexpr const char* Item_Names[5] = {"Grey", "Mixed", "Tint", "Over", "TAG"};
int Item_Of_Scheme(std::uint8_t scheme);

// The strip of width w: the map entry of each column, the window limits
// placed along it (black at `black`, white at `white` within the sliders'
// range [lo, hi]), with the markers: 0x00FFFF00 at both limits, black on
// each side of the white one. `map` has `size` entries.
std::vector<std::uint32_t> Strip_Row(const std::uint32_t* map, int size, int w, float lo, float hi, float black,
                                     float white);

}  // namespace palette
