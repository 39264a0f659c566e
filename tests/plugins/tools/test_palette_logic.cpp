// The 2D colour scheme tool's arithmetic: slider looks by range, key steps,
// the grey window kept inside a new selection, the scheme list's order and
// the colour-map strip with its markers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "plugins/tools/tool_palette2d/logic/palette_logic.h"

namespace {

TEST(Palette_Logic, SliderFormatSwitchesAtTenAndAHundredThousand) {
  const struct {
    float min, max;
    const char* format;
    int factor;
  } cases[] = {{0, 5, "%10.3g", 2},    {0, 9.99f, "%10.3g", 2}, {0, 10, "%.0f", 1},         {-1024, 3071, "%.0f", 1},
               {0, 100000, "%.0f", 1}, {0, 100001, "%10.3g", 2}, {0, 200000, "%10.3g", 2}};
  for (const auto& c : cases) {
    const palette::Slider_Look look = palette::Look(c.min, c.max);
    EXPECT_STREQ(look.format, c.format) << c.min << ".." << c.max;
    EXPECT_EQ(look.width_factor, c.factor) << c.min << ".." << c.max;
  }
  EXPECT_FLOAT_EQ(palette::Step(0, 1024), 2.0f);
}

TEST(Palette_Logic, KeySteps) {
  const int keys[][2] = {{0x821, 1},   {0x827, 1},    {0x822, -1}, {0x825, -1}, {0x824, 10},
                         {0x823, -10}, {0x82D, 100}, {0x82E, -100}, {'a', 0},   {0x826, 0}};
  for (const auto& k : keys) EXPECT_EQ(palette::Key_Step(k[0]), k[1]) << std::hex << k[0];
}

TEST(Palette_Logic, WindowKeptInsideTheSelection) {
  EXPECT_FLOAT_EQ(palette::Into_Range(-2000, -1024, 3071), -1024);
  EXPECT_FLOAT_EQ(palette::Into_Range(-1024, -1024, 3071), -1024);
  EXPECT_FLOAT_EQ(palette::Into_Range(40, -1024, 3071), 40);
  EXPECT_FLOAT_EQ(palette::Into_Range(5000, -1024, 3071), 3071);
}

TEST(Palette_Logic, SchemeListOrder) {
  const std::uint8_t schemes[] = {4, 1, 2, 3, 0};
  const char* names[] = {"Grey", "Mixed", "Tint", "Over", "TAG"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(palette::Scheme_Of_Item[i], schemes[i]);
    EXPECT_STREQ(palette::Item_Names[i], names[i]);
    EXPECT_EQ(palette::Item_Of_Scheme(schemes[i]), i);
  }
  EXPECT_EQ(palette::Item_Of_Scheme(9), -1);
}

// A grey ramp of 256 entries (entry e is e * 0x010101) over a strip of 100
// columns; the range 0..1000 with black at 250 and white at 750 ramps from
// column 25 to 75 with the markers there.
TEST(Palette_Logic, StripRampsBetweenTheLimits) {
  std::vector<std::uint32_t> map(256);
  for (int e = 0; e < 256; ++e) map[e] = std::uint32_t(e) * 0x010101u;
  const auto row = palette::Strip_Row(map.data(), 256, 100, 0, 1000, 250, 750);
  ASSERT_EQ(row.size(), 100u);
  EXPECT_EQ(row[0], 0u);
  EXPECT_EQ(row[24], 0u);
  EXPECT_EQ(row[25], 0x00FFFF00u);  // black marker
  EXPECT_EQ(row[50], 127u * 0x010101u);
  EXPECT_EQ(row[74], 0u);            // beside the white marker
  EXPECT_EQ(row[75], 0x00FFFF00u);   // white marker
  EXPECT_EQ(row[76], 0u);
  EXPECT_EQ(row[99], 0xFFFFFFu);
  // Black above white: the strip is inverted, white on the left.
  const auto inverted = palette::Strip_Row(map.data(), 256, 100, 0, 1000, 750, 250);
  EXPECT_EQ(inverted[0], 0xFFFFFFu);
  EXPECT_EQ(inverted[99], 0u);
  EXPECT_EQ(inverted[50], 127u * 0x010101u);
  // No map: an empty (black) strip of the width.
  EXPECT_EQ(palette::Strip_Row(nullptr, 0, 4, 0, 1, 0, 1), std::vector<std::uint32_t>(4, 0u));
}

}  // namespace
