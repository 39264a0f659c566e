// The histogram panel's pixel and bin maths: the shown array of a
// component, bar heights, the bins of a TAG band and the bin under the
// cursor. Pure functions so the panel only draws.
#pragma once

#include <cstdint>

#include "core/model/frame_2d.h"

// [any thread] The array shown for colour component `component` (0 value,
// 1 red, 2 green, 3 blue) when the histogram has it; otherwise the total.
const std::uint32_t* Histo_Shown_Array(const Histogram_Head& h, int component);

// [any thread] Height in pixels of a bar of `count` in a plot `height`
// pixels high whose top count is max·s: never above the plot, and 0 when
// max·s is not positive (an empty histogram or a scale of 0).
int Histo_Bar_Height(int height, std::uint32_t max, double s, std::uint32_t count);

// [any thread] The first and last bins of the band of grey values from
// `start` to `end`, each clamped to the histogram's bins. 0 without bins or
// width; else 1.
int Histo_Band_Bins(const Histogram_Head& h, float start, float end, int* first, int* last);

// [any thread] The bin of a grey value, clamped to the bins (0 at or below
// the first, and for a histogram without bins or width).
int Histo_Grey_Bin(const Histogram_Head& h, double value);
