// Ramp painting shared by the DSR colour tables, and the fallback table.
#include "imgconv/readers/dsr_colortables.h"

#include <array>

namespace dsr_tables {

namespace {

uint8_t Between(uint8_t a, uint8_t b, int step, int steps) {
  // Rounded to the nearest, so both ends are exact.
  return static_cast<uint8_t>((a * (steps - step) + b * step + steps / 2) / steps);
}

}  // namespace

void Paint(DSR_Map& m, std::span<const Stop> stops) {
  if (stops.empty()) return;
  const Stop& first = stops.front();
  m[first.at] = DSR_Word(first.r, first.g, first.b, 0);
  for (std::size_t k = 1; k < stops.size(); ++k) {
    const Stop& a = stops[k - 1];
    const Stop& b = stops[k];
    const int steps = b.at - a.at;
    for (int s = 1; s <= steps; ++s)
      m[a.at + s] = DSR_Word(Between(a.r, b.r, s, steps), Between(a.g, b.g, s, steps), Between(a.b, b.b, s, steps), 0);
  }
}

DSR_Map Swap_Red_Blue(const DSR_Map& m) {
  DSR_Map out{};
  for (std::size_t i = 0; i < m.size(); ++i)
    out[i] = DSR_Word(DSR_Blue(m[i]), DSR_Green(m[i]), DSR_Red(m[i]), DSR_Control(m[i]));
  return out;
}

// 32 blocks of 8 equal entries: blocks 0 and 16 black; below 128 from yellow
// down to dark red, above it from dark blue up to cyan, the threshold
// falling towards the middle on both sides.
DSR_Map Fallback_Table() {
  constexpr std::array<uint8_t, 12> Steps = {20, 40, 50, 70, 80, 100, 120, 130, 150, 160, 180, 200};
  constexpr int Blocks_Per_Side = 15;
  static constexpr std::array<Stop, 2> Below = {{{1, 0xF9, 0xE8, 0x00}, {15, 0x3C, 0x03, 0x00}}};
  static constexpr std::array<Stop, 2> Above = {{{17, 0x00, 0x03, 0x16}, {31, 0x00, 0xFA, 0xFF}}};
  DSR_Map blocks{};
  Paint(blocks, Below);
  Paint(blocks, Above);
  DSR_Map m{};
  for (int block = 0; block < 32; ++block) {
    if (block == 0 || block == 16) continue;
    const int distance = block < 16 ? 16 - block : block - 16;  // 1 to 15
    const uint8_t threshold = Steps[(distance - 1) * Steps.size() / Blocks_Per_Side];
    for (int i = 0; i < 8; ++i) m[block * 8 + i] = (blocks[block] & 0x00FFFFFFu) | static_cast<uint32_t>(threshold) << 24;
  }
  return m;
}

}  // namespace dsr_tables
