// The colour-flow tables (codes 0 to 25) and the angio contrast tables
// (95, 96) of DSR clips.
//
// A flow table renders a velocity index. In the "split" tables entry 128 is
// zero velocity (black) and the two directions lie on either side of it, the
// brightest colours at the ends (entries 1 and 255); in the "ramp" tables the
// colours run through entry 128 as one ramp. The tissue threshold rises in
// steps with the distance from entry 128, so that fast flow shows over
// brighter tissue than slow flow. Entry 0 is black with threshold 0 in every
// table: no colour there.
#include <array>
#include <cstdlib>
#include <span>

#include "imgconv/readers/dsr_colortables.h"

namespace dsr_tables {

namespace {

enum class Shape : uint8_t { Split, Ramp };
enum class Rise : uint8_t {
  Steps,      // 15, 31, ... 191 with the distance from 128; 199 at the far end below it
  None,       // threshold 0 everywhere: colour never over tissue
  Grey_Steps  // the grey ramp's own steps (code 18)
};

struct Flow {
  int code;
  Shape shape;
  Rise rise;
  std::span<const Stop> stops;
  bool red_blue_exchanged = false;
};

// Split tables: the stops run from the bright end below 128 to the bright end
// above it; entry 128 is made black afterwards.
constexpr Stop Flow_0[] = {{1, 0x00, 0xF0, 0xFB},  {40, 0x00, 0x80, 0xF0},  {127, 0x00, 0x03, 0x33},
                           {129, 0x09, 0x03, 0x00}, {216, 0xF0, 0x80, 0x00}, {255, 0xFB, 0xF0, 0x00}};
constexpr Stop Flow_1[] = {{1, 0x00, 0xFF, 0x80},  {32, 0x00, 0xA0, 0xFF},  {127, 0x00, 0x00, 0x40},
                           {129, 0x40, 0x00, 0x00}, {224, 0xFF, 0xA0, 0x00}, {255, 0xFF, 0xFF, 0x80}};
constexpr Stop Flow_2[] = {{1, 0x80, 0xC0, 0xFF}, {127, 0x00, 0x00, 0x30}, {129, 0x30, 0x00, 0x00},
                           {255, 0xFF, 0xC0, 0x80}};
constexpr Stop Flow_3[] = {{1, 0x00, 0xFF, 0xFF},  {64, 0x00, 0x40, 0xFF},  {127, 0x00, 0x00, 0x50},
                           {129, 0x50, 0x00, 0x00}, {192, 0xFF, 0x40, 0x00}, {255, 0xFF, 0xFF, 0x00}};
constexpr Stop Flow_7[] = {{1, 0x40, 0xFF, 0xFF}, {127, 0x00, 0x10, 0x60}, {129, 0x60, 0x10, 0x00},
                           {255, 0xFF, 0xFF, 0x40}};
constexpr Stop Flow_8[] = {{1, 0x00, 0xC0, 0xFF},  {96, 0x00, 0x30, 0xC0},  {127, 0x00, 0x00, 0x20},
                           {129, 0x20, 0x00, 0x00}, {160, 0xC0, 0x30, 0x00}, {255, 0xFF, 0xC0, 0x00}};
constexpr Stop Flow_9[] = {{1, 0xC0, 0xFF, 0xFF}, {127, 0x00, 0x20, 0x80}, {129, 0x80, 0x20, 0x00},
                           {255, 0xFF, 0xFF, 0xC0}};
constexpr Stop Flow_10[] = {{1, 0x00, 0xFF, 0xC0}, {127, 0x00, 0x30, 0x30}, {129, 0x30, 0x00, 0x30},
                            {255, 0xFF, 0x00, 0xFF}};
constexpr Stop Flow_11[] = {{1, 0xFF, 0xFF, 0xFF},  {64, 0x00, 0x80, 0xFF},  {127, 0x00, 0x00, 0x40},
                            {129, 0x40, 0x00, 0x00}, {192, 0xFF, 0x80, 0x00}, {255, 0xFF, 0xFF, 0xFF}};
constexpr Stop Flow_12[] = {{1, 0x00, 0xFF, 0x00}, {127, 0x00, 0x20, 0x40}, {129, 0x40, 0x20, 0x00},
                            {255, 0xFF, 0xFF, 0x00}};
constexpr Stop Flow_14[] = {{1, 0x00, 0xE0, 0xFF}, {127, 0x00, 0x08, 0x40}, {129, 0x40, 0x08, 0x00},
                            {255, 0xFF, 0xE0, 0x00}};
constexpr Stop Flow_15[] = {{1, 0x00, 0xFF, 0x80}, {127, 0x00, 0x20, 0x20}, {129, 0x20, 0x00, 0x20},
                            {255, 0xFF, 0x80, 0xFF}};
constexpr Stop Flow_16[] = {{1, 0xA0, 0xA0, 0xFF}, {127, 0x10, 0x10, 0x40}, {129, 0x40, 0x10, 0x10},
                            {255, 0xFF, 0xA0, 0xA0}};
constexpr Stop Flow_19[] = {{1, 0x00, 0xFF, 0xFF}, {127, 0x00, 0x00, 0x80}, {129, 0x80, 0x00, 0x00},
                            {255, 0xFF, 0xFF, 0x00}};
constexpr Stop Flow_23[] = {{1, 0x60, 0xFF, 0xFF},  {48, 0x00, 0x90, 0xFF},  {127, 0x00, 0x08, 0x28},
                            {129, 0x28, 0x08, 0x00}, {208, 0xFF, 0x90, 0x00}, {255, 0xFF, 0xFF, 0x60}};

// Ramp tables: one ramp from entry 1 (or 4) to 255.
constexpr Stop Flow_4[] = {{1, 0x00, 0x40, 0xFF}, {128, 0x40, 0x00, 0x60}, {255, 0xFF, 0x40, 0x00}};
constexpr Stop Flow_5[] = {{1, 0x00, 0xFF, 0xFF}, {128, 0x00, 0x20, 0x80}, {255, 0xFF, 0xFF, 0xFF}};
constexpr Stop Flow_6[] = {{1, 0x00, 0x00, 0xFF}, {128, 0x80, 0x00, 0x80}, {255, 0xFF, 0x00, 0x00}};
constexpr Stop Flow_17[] = {{1, 0x20, 0x20, 0xFF}, {128, 0x20, 0xC0, 0x20}, {255, 0xFF, 0x20, 0x20}};
// Grey level = entry - 2.
constexpr Stop Flow_18[] = {{2, 0x00, 0x00, 0x00}, {255, 0xFD, 0xFD, 0xFD}};
// Power ramps, from dark red and from dark blue; the angio tables show them
// with red and blue exchanged.
constexpr Stop Flow_24[] = {{4, 0x1C, 0x02, 0x02}, {128, 0xC0, 0x30, 0x10}, {200, 0xFF, 0xA0, 0x20},
                            {255, 0xFF, 0xFF, 0xC0}};
constexpr Stop Flow_25[] = {{4, 0x05, 0x09, 0x24}, {128, 0x10, 0x50, 0xC0}, {200, 0x30, 0xC0, 0xFF},
                            {255, 0xD0, 0xFF, 0xFF}};

constexpr Flow Flows[] = {
    {0, Shape::Split, Rise::Steps, Flow_0},
    {1, Shape::Split, Rise::Steps, Flow_1},
    {2, Shape::Split, Rise::Steps, Flow_2},
    {3, Shape::Split, Rise::Steps, Flow_3},
    {4, Shape::Ramp, Rise::Steps, Flow_4},
    {5, Shape::Ramp, Rise::Steps, Flow_5},
    {6, Shape::Ramp, Rise::Steps, Flow_6},
    {7, Shape::Split, Rise::Steps, Flow_7},
    {8, Shape::Split, Rise::Steps, Flow_8},
    {9, Shape::Split, Rise::Steps, Flow_9},
    {10, Shape::Split, Rise::Steps, Flow_10},
    {11, Shape::Split, Rise::Steps, Flow_11},
    {12, Shape::Split, Rise::Steps, Flow_12},
    {13, Shape::Split, Rise::None, Flow_0, true},
    {14, Shape::Split, Rise::None, Flow_14},
    {15, Shape::Split, Rise::None, Flow_15},
    {16, Shape::Split, Rise::Steps, Flow_16},
    {17, Shape::Ramp, Rise::Steps, Flow_17},
    {18, Shape::Ramp, Rise::Grey_Steps, Flow_18},
    {19, Shape::Split, Rise::Steps, Flow_19},
    {20, Shape::Split, Rise::None, Flow_7},
    {21, Shape::Split, Rise::None, Flow_8},
    {22, Shape::Split, Rise::None, Flow_9},
    {23, Shape::Split, Rise::Steps, Flow_23},
    {24, Shape::Ramp, Rise::Steps, Flow_24},
    {25, Shape::Ramp, Rise::Steps, Flow_25},
};

// 15 + 16 k, k from 0 next to entry 128 to 11 at the ends; below 128 the
// last entries reach 199.
int Step_Threshold(int i) {
  const int distance = std::abs(i - 128);
  if (i < 128 && distance >= 124) return 199;
  const int k = distance == 0 ? 0 : (distance - 1) * 12 / 127;
  return 15 + 16 * k;
}

// The grey ramp rises from 111 at entry 128 by 16 both ways; its two last
// steps below 128 are 176 and 192.
int Grey_Threshold(int i) {
  constexpr std::array<int, 6> Above = {111, 127, 143, 159, 175, 191};
  constexpr std::array<int, 6> Below = {111, 127, 143, 159, 176, 192};
  const int distance = std::abs(i - 128);
  const int k = distance * 6 / 128;
  return i >= 128 ? Above[k] : Below[k];
}

DSR_Map Build(const Flow& f) {
  DSR_Map m{};
  Paint(m, f.stops);
  if (f.red_blue_exchanged) m = Swap_Red_Blue(m);
  const int from = f.stops.front().at;
  switch (f.rise) {
    case Rise::Steps: Thresholds(m, from, 255, Step_Threshold); break;
    case Rise::Grey_Steps: Thresholds(m, from, 255, Grey_Threshold); break;
    case Rise::None: break;
  }
  if (f.shape == Shape::Split) m[128] = 0;
  m[0] = 0;
  return m;
}

const Flow* Find(int code) {
  for (const Flow& f : Flows)
    if (f.code == code) return &f;
  return nullptr;
}

// Angio contrast: the power ramps with red and blue exchanged, under
// thresholds of their own rising from 20 to 200 (none below entry 4).
DSR_Map Angio(int power_code) {
  DSR_Map m = Swap_Red_Blue(Build(*Find(power_code)));
  Thresholds(m, 0, 3, [](int) { return 0; });
  Thresholds(m, 4, 255, [](int i) { return 20 + 20 * ((i - 4) * 10 / 252); });
  return m;
}

}  // namespace

bool Flow_Table(int code, DSR_Map& m) {
  if (code == 95 || code == 96) {
    m = Angio(code == 95 ? 24 : 25);
    return true;
  }
  const Flow* f = Find(code);
  if (f == nullptr) return false;
  m = Build(*f);
  return true;
}

}  // namespace dsr_tables
