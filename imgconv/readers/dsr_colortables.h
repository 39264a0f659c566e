// The built-in colour tables behind DSR_Colormap_Build (dsr_colormaps.h).
// Only the shapes are known: each table is written down as the stops of its
// ramps or the blocks of its colours, and generated from that description.
#pragma once

#include <cstdint>
#include <span>

#include "imgconv/readers/dsr_colormaps.h"

namespace dsr_tables {

// A colour at an entry; between two stops the channels run linearly.
struct Stop {
  int at;
  uint8_t r, g, b;
};

// Paints entries stops.front().at to stops.back().at with the ramps between
// consecutive stops (each stop's own colour exact), control byte 0.
void Paint(DSR_Map& m, std::span<const Stop> stops);

// Sets the control byte of entries `from` to `to` to `threshold(entry)`.
template <typename F>
void Thresholds(DSR_Map& m, int from, int to, F threshold) {
  for (int i = from; i <= to; ++i)
    m[i] = (m[i] & 0x00FFFFFFu) | static_cast<uint32_t>(static_cast<uint8_t>(threshold(i))) << 24;
}

// The same colours with red and blue exchanged (the control byte kept).
[[nodiscard]] DSR_Map Swap_Red_Blue(const DSR_Map& m);

// Tables of codes 0 to 25 (colour flow) and 95, 96 (angio contrast); false
// for any other code, `m` then untouched.
[[nodiscard]] bool Flow_Table(int code, DSR_Map& m);
// Tables of codes 84, 85 (acoustic quantification) and 86 to 91 (colour
// kinesis); false for any other code.
[[nodiscard]] bool Kinesis_Table(int code, DSR_Map& m);
// The table of every code without its own.
[[nodiscard]] DSR_Map Fallback_Table();

}  // namespace dsr_tables
