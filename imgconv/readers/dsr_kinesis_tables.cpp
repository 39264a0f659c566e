// The acoustic quantification tables (codes 84, 85) and the colour kinesis
// tables (86 to 91) of DSR clips. Both render indices written by the
// scanner's border tracking rather than velocities: colours come in blocks of
// two equal entries, every coloured entry shows over all tissue but the
// brightest (threshold 200), and every other entry is black with threshold 0.
#include <array>

#include "imgconv/readers/dsr_colortables.h"

namespace dsr_tables {

namespace {

constexpr uint8_t Shown = 200;
constexpr int Block = 2;

// Writes `colours` (a ramp painted at entries 0 to n - 1 of a scratch map)
// as blocks of two equal entries from entry `first` on, in order or reversed.
void Blocks(DSR_Map& m, int first, const DSR_Map& colours, int n, bool reversed = false) {
  for (int k = 0; k < n; ++k) {
    const uint32_t c = colours[reversed ? n - 1 - k : k];
    for (int j = 0; j < Block; ++j) m[first + Block * k + j] = (c & 0x00FFFFFFu) | static_cast<uint32_t>(Shown) << 24;
  }
}

void Fill(DSR_Map& m, int from, int to, uint8_t r, uint8_t g, uint8_t b) {
  for (int i = from; i <= to; ++i) m[i] = DSR_Word(r, g, b, Shown);
}

// Colour kinesis: a sequence of 19 colours from orange to blue marks the
// frames of the contraction or expansion; the "dyskinesis" tables add a blue
// band.
constexpr int Kinesis_Colours = 19;
constexpr Stop Kinesis_Ramp[] = {{0, 0xEE, 0x58, 0x00}, {Kinesis_Colours - 1, 0x00, 0x6D, 0xEE}};

DSR_Map Kinesis(int code) {
  DSR_Map colours{};
  Paint(colours, Kinesis_Ramp);
  const bool reversed = code == 90 || code == 91;
  DSR_Map m{};
  Blocks(m, 26, colours, Kinesis_Colours, reversed);
  Blocks(m, 64, colours, Kinesis_Colours, reversed);
  switch (code) {
    case 86: Fill(m, 142, 175, 0x00, 0x00, 0xEE); break;  // 34 entries more than code 87
    case 88:
    case 91: Fill(m, 120, 175, 0x00, 0x00, 0xEE); break;
    case 89:
    case 90: Blocks(m, 138, colours, Kinesis_Colours, reversed); break;
    default: break;
  }
  return m;
}

// Acoustic quantification: the blood marker (entries 2, 3; code 84 only),
// the border colour, and four small ramps of 18 blocks each.
constexpr int Aq_Ramp_Blocks = 18;
constexpr Stop Aq_Ramps[4][2] = {
    {{0, 0x40, 0x00, 0x00}, {Aq_Ramp_Blocks - 1, 0xFF, 0x60, 0x60}},
    {{0, 0x00, 0x40, 0x00}, {Aq_Ramp_Blocks - 1, 0x60, 0xFF, 0x60}},
    {{0, 0x00, 0x00, 0x40}, {Aq_Ramp_Blocks - 1, 0x60, 0x60, 0xFF}},
    {{0, 0x40, 0x40, 0x00}, {Aq_Ramp_Blocks - 1, 0xFF, 0xFF, 0x60}},
};

DSR_Map Quantification(int code) {
  DSR_Map m{};
  if (code == 84) Fill(m, 2, 3, 0x00, 0x00, 0xFF);
  Fill(m, 4, 21, 0x30, 0x4B, 0x96);
  int first = 32;
  for (const auto& ramp : Aq_Ramps) {
    DSR_Map colours{};
    Paint(colours, ramp);
    Blocks(m, first, colours, Aq_Ramp_Blocks);
    first += Block * Aq_Ramp_Blocks;
  }
  return m;
}

}  // namespace

bool Kinesis_Table(int code, DSR_Map& m) {
  if (code == 84 || code == 85) {
    m = Quantification(code);
    return true;
  }
  if (code >= 86 && code <= 91) {
    m = Kinesis(code);
    return true;
  }
  return false;
}

}  // namespace dsr_tables
