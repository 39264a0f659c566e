// The region-of-interest mode's arithmetic: handles against the box on the
// step grid, their coupling, the step of a "mode" line, the preview's grey
// and label colours (hand-computed), the darkened bands and the voxel count.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "plugins/modes/mode_region/logic/roi_logic.h"

namespace {

roi::Box Box_Of(int step, std::uint16_t x, std::uint16_t y, std::uint16_t z) {
  roi::Box b;
  b.step = step;
  b.res[0] = x, b.res[1] = y, b.res[2] = z;
  for (int k = 0; k < 3; ++k) b.max[k] = std::uint16_t(b.res[k] - 1);
  return b;
}

TEST(Roi_Logic, HandlesSitOnTheStepGrid) {
  // Step 3, maximum 100: filling the panel puts it at the end of its cell
  // (101); applying the handles brings it to the cell's first voxel (99).
  roi::Box box = Box_Of(3, 128, 128, 64);
  box.max[0] = 100;
  box.min[1] = 7;
  const roi::Handles h = roi::Panel_From_Box(&box, 0);
  EXPECT_EQ(box.max[0], 101);
  EXPECT_EQ(box.min[1], 6);
  EXPECT_EQ(box.max[1], 128);  // 126 + 2.997 reaches the limit 128 / 128
  EXPECT_FLOAT_EQ(h.h_min.inc, 3.0f / 128.0f);
  EXPECT_FLOAT_EQ(h.v_max.limit, 1.0f);
  EXPECT_FLOAT_EQ(h.h_max.limit, 1.0f);
  roi::Box_From_Panel(&box, 0, h);
  EXPECT_EQ(box.max[0], 99);
  EXPECT_EQ(box.min[1], 6);
  EXPECT_EQ(box.max[2], 63);  // the depth axis is not the panel's
  // Direction 2 (z across, y up) works on z and y.
  roi::Box side = Box_Of(1, 10, 20, 40);
  side.min[2] = 5;
  const roi::Handles hz = roi::Panel_From_Box(&side, 2);
  EXPECT_FLOAT_EQ(hz.h_min.value, 5.0f / 40.0f);
  EXPECT_FLOAT_EQ(hz.h_min.limit, 1.0f);
  EXPECT_FLOAT_EQ(hz.v_min.limit, 0.5f);
  EXPECT_EQ(side.min[2], 5);
  EXPECT_EQ(roi::Axes_Of(1).v, 2);
  EXPECT_EQ(roi::Axes_Of(1).d, 1);
}

TEST(Roi_Logic, CouplingPushesAndPulls) {
  const float inc = 2.0f / 128.0f;
  roi::Handle lo{0.50f, inc, 1.0f}, hi{0.30f, inc, 1.0f};
  EXPECT_TRUE(roi::Couple_Min(&lo, &hi));
  EXPECT_FLOAT_EQ(hi.value, 32.0f * inc + 0.999f * inc);  // the minimum's step plus 0.999 of a step
  roi::Handle lo2{0.60f, inc, 1.0f}, hi2{0.20f, inc, 1.0f};
  EXPECT_TRUE(roi::Couple_Max(&lo2, &hi2));
  EXPECT_FLOAT_EQ(lo2.value, 0.20f);
  roi::Handle lo3{-0.5f, inc, 0.8f}, hi3{0.9f, inc, 0.8f};
  EXPECT_FALSE(roi::Couple_Min(&lo3, &hi3));
  EXPECT_FLOAT_EQ(lo3.value, 0.0f);
  EXPECT_FALSE(roi::Couple_Max(&lo3, &hi3));
  EXPECT_FLOAT_EQ(hi3.value, 0.8f);  // held to its limit
}

TEST(Roi_Logic, ModeLineSteps) {
  const struct {
    const char* value;
    int step, after;
  } cases[] = {{"inc", 1, 2}, {"inc", 4, 1}, {"INC", 3, 4}, {"dec", 1, 4}, {"dec", 4, 3}, {"3", 1, 3},
               {"0", 2, 0},   {"5", 2, 0},   {"x", 2, 0},   {"2x", 2, 0}};
  for (const auto& c : cases) EXPECT_EQ(roi::Step_After(c.value, c.step), c.after) << c.value << " " << c.step;
}

TEST(Roi_Logic, GreyColoursByHand) {
  // A CT-like map: 16 colours, window [-100, 300] in shown units, slope 2,
  // intercept -200. Index = trunc((g + (b - min) / m) * size / (max - min) * m).
  std::vector<std::uint32_t> table(16);
  for (std::uint32_t i = 0; i < 16; ++i) table[i] = 0x1000u + i;
  roi::Grey_Map map;
  map.table = table.data();
  map.size = 16;
  map.fill = 0xABCDEF;
  map.min = -100.0f;
  map.max = 300.0f;
  map.slope = 2.0f;
  map.intercept = -200.0f;
  // g = 50: (50 - 50) ... = 0; g = 100: 50 * 16 / 400 * 2 = 4; g = 199.7 -> 199: 149 * 0.08 = 11.92 -> 11;
  // g = 300: 250 * 0.08 = 20 -> 15; g = -5: negative -> 0; g = 65636 -> 16-bit 100 -> 4.
  const std::vector<float> grey = {50.0f, 100.0f, 199.7f, 300.0f, -5.0f, 65636.0f, 100.0f};
  const std::vector<std::uint8_t> labels = {0, 1, 0x3F, 0, 0, 0, 0x40};
  std::vector<std::uint32_t> out(grey.size());
  ASSERT_TRUE(roi::Grey_Image(grey.data(), labels.data(), grey.size(), map, out.data()));
  EXPECT_EQ(out, (std::vector<std::uint32_t>{0x1000, 0x1004, 0x100B, 0x100F, 0x1000, 0x1004, 0xABCDEF}));
  // A window of no width is a step at its value, never a division by 0.
  map.max = map.min;
  EXPECT_EQ(roi::Grey_Index(50.0f, map), 15u);   // 50 * 2 - 200 = -100 >= -100
  EXPECT_EQ(roi::Grey_Index(49.0f, map), 0u);
  map.table = nullptr;
  EXPECT_FALSE(roi::Grey_Image(grey.data(), labels.data(), grey.size(), map, out.data()));
}

TEST(Roi_Logic, LabelColoursByHand) {
  std::vector<std::uint16_t> red(256, 0), green(256, 0), blue(256, 0);
  std::vector<float> alpha(256, 0.0f);
  red[0] = 0x1234, green[0] = 0x5678, blue[0] = 0x9ABC, alpha[0] = 0.5f;
  red[3] = 0xFF00, alpha[3] = 1.0f;
  red[10] = 0x0100, alpha[10] = 2.0f;
  roi::Label_Map map{red.data(), green.data(), blue.data(), alpha.data(), 256, 10};
  // 0x43 -> 3; 64 (outside) -> 0; 0x3F -> 63, above the top 10 -> 10.
  const std::vector<std::uint8_t> labels = {0x43, 64, 0x3F};
  std::vector<std::uint32_t> out(3);
  ASSERT_TRUE(roi::Label_Image(labels.data(), labels.size(), map, out.data()));
  EXPECT_EQ(out[0], roi::Rgba(0xFF, 0, 0, 255));
  EXPECT_EQ(out[1], roi::Rgba(0x12, 0x56, 0x9A, 127));
  EXPECT_EQ(out[2], roi::Rgba(0x01, 0, 0, 255));
}

TEST(Roi_Logic, BandsAndVoxelCount) {
  roi::Box box = Box_Of(2, 100, 100, 50);
  box.min[0] = 0, box.max[0] = 99;
  EXPECT_EQ(roi::Voxel_Count(box), "50x50x25 = 62,500 voxels");
  // The whole volume: no band, the lines one pixel inside the edges.
  roi::Bands b = roi::Box_Bands(box, 0, 200, 200);
  EXPECT_EQ(b.left, 0);
  EXPECT_EQ(b.top, 0);
  EXPECT_EQ(b.right, 200);
  EXPECT_EQ(b.bottom, 200);
  // A box 10..39 x 20..59 at step 2 in a 100-wide volume, preview 200 x 200.
  box.min[0] = 10, box.max[0] = 38, box.min[1] = 20, box.max[1] = 58;
  b = roi::Box_Bands(box, 0, 200, 200);
  EXPECT_EQ(b.left, 20);
  EXPECT_EQ(b.right, 80);
  EXPECT_EQ(b.top, 40);
  EXPECT_EQ(b.bottom, 120);
  // A plane narrower than the preview (x-z of a volume 50 deep): z runs
  // down to half the height.
  b = roi::Box_Bands(Box_Of(1, 100, 100, 50), 1, 200, 200);
  EXPECT_EQ(b.bottom, 100);
}

}  // namespace
