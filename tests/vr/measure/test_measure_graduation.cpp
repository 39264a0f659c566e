// Graduated scales: which row of the table a scale takes, the tick step in
// the tool's frame, the numbers and unit at every tenth tick, and the cap
// on the number of ticks. No GL.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "vr/lib/measure/vr_measure_text.h"

namespace {

std::vector<std::string> Graduation_Numbers(const Vr_Graduation_Plan& plan, int count) {
  std::vector<std::string> out;
  for (int k = 0; k < count; ++k) {
    char text[32];
    Vr_Graduation_Number(plan, k, text, sizeof text);
    out.emplace_back(text);
  }
  return out;
}

TEST(MeasureGraduation, RealSizeScaleGivesMillimetres) {
  // A 0.24 m ruler's scale (0.009 inside each end) at 1,000 scene units to
  // the metre: a tick every 5 mm, "50", "100" ... and "mm" at zero.
  const Vr_Graduation_Plan plan = Vr_Graduation_Plan_For(-0.111f, 0.111f, 1000.0f);
  ASSERT_NE(plan.row, nullptr);
  EXPECT_FLOAT_EQ(plan.step, 0.005f);
  EXPECT_EQ(plan.ticks, 44);
  EXPECT_EQ(Graduation_Numbers(plan, 5), (std::vector<std::string>{"mm", "50", "100", "150", "200"}));
  float length = 0, width = 0;
  Vr_Graduation_Tick(plan, 10, &length, &width);
  EXPECT_FLOAT_EQ(width, 1.5f);
  Vr_Graduation_Tick(plan, 2, &length, &width);
  EXPECT_FLOAT_EQ(length, 1.0f / 2.5f) << "every 2nd tick is of middle length";
  Vr_Graduation_Tick(plan, 5, &length, &width);
  EXPECT_FLOAT_EQ(length, 0.25f);
}

TEST(MeasureGraduation, DoubleScaleGivesCentimetres) {
  const Vr_Graduation_Plan plan = Vr_Graduation_Plan_For(0.0f, 0.1f, 2000.0f);
  ASSERT_NE(plan.row, nullptr);
  // 10 scene millimetres, 5 mm apart in the room.
  EXPECT_FLOAT_EQ(plan.step, 0.005f);
  EXPECT_EQ(Graduation_Numbers(plan, 3), (std::vector<std::string>{"cm", "10", "20"}));
  float length = 0, width = 0;
  Vr_Graduation_Tick(plan, 5, &length, &width);
  EXPECT_FLOAT_EQ(length, 1.0f / 2.5f) << "every 5th tick is of middle length";
}

TEST(MeasureGraduation, RowsAcrossTheTable) {
  const struct {
    float scale;
    float spacing;
    const char* unit;
    const char* first;
  } rows[] = {
      {0.1f, 0.000001f, "mm", "0.0100"},  // the first row, one step of the progression below the second
      {1.0f, 0.000005f, "mm", "0.050"},   {500.0f, 0.001f, "mm", "10"},       {1000.0f, 0.005f, "mm", "50"},
      {1001.0f, 0.01f, "cm", "10"},       {100000.0f, 0.5f, "m", "5"},         {1e7f, 10.0f, "m", "100"},
  };
  for (const auto& r : rows) {
    const Vr_Graduation_Plan plan = Vr_Graduation_Plan_For(0.0f, 1.0f, r.scale);
    ASSERT_NE(plan.row, nullptr) << r.scale;
    EXPECT_FLOAT_EQ(plan.row->spacing, r.spacing) << r.scale;
    EXPECT_STREQ(plan.row->unit, r.unit) << r.scale;
    EXPECT_EQ(Graduation_Numbers(plan, 2)[1], r.first) << r.scale;
  }
}

TEST(MeasureGraduation, ShortBoxesAndCappedCounts) {
  // Shorter than one step: the zero tick and the unit only.
  const Vr_Graduation_Plan short_box = Vr_Graduation_Plan_For(0.0f, 0.004f, 1000.0f);
  EXPECT_EQ(short_box.ticks, 0);
  EXPECT_EQ(Graduation_Numbers(short_box, 1)[0], "mm");
  // A box of negative length (ends crossed) draws the zero tick too.
  EXPECT_EQ(Vr_Graduation_Plan_For(0.1f, 0.0f, 1000.0f).ticks, 0);
  // Long tools at the finest rows never pass the cap.
  for (const float scale : {0.5f, 0.1f, 1.0f, 1000.0f, 1e6f})
    EXPECT_LE(Vr_Graduation_Plan_For(0.0f, 5.0f, scale).ticks, Vr_Graduation_Max_Ticks) << scale;
  EXPECT_EQ(Vr_Graduation_Plan_For(0.0f, 5.0f, 0.5f).ticks, Vr_Graduation_Max_Ticks);
  // No scale yet (a tool never given a value) or a broken one: no row.
  for (const float scale : {0.0f, -1.0f, NAN, INFINITY}) {
    const Vr_Graduation_Plan none = Vr_Graduation_Plan_For(0.0f, 1.0f, scale);
    EXPECT_EQ(none.row, nullptr) << scale;
    EXPECT_EQ(none.ticks, 0) << scale;
  }
}

}  // namespace
