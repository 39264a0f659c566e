// The measuring table's palette made again at every opening of the Measure
// page, built with the table's and the tools' own sources under
// AddressSanitizer (vr_volume_palette_asan): ten openings leave the four
// tools of one palette and nothing behind, the placed measures go with the
// session, and a palette made before any opening is deleted cleanly.
#include <gtest/gtest.h>

#include "tests/vr/vr_gl_panel.h"
#include "vr/lib/measure/vr_measures.h"
#include "vr/modes/volume/volume_measure.h"

namespace {

// One panel for the whole program, as the program has one display (the GL
// driver it loads stays loaded to the end: its own blocks are no leak).
class Bounded_Palette : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { shared = new vrtest::Gl_Panel(64, 64); }
  static void TearDownTestSuite() {
    delete shared;
    shared = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(shared->ok()) << "no headless GL context"; }
  void TearDown() override { volume_measure::Measure_Free(); }
  static inline vrtest::Gl_Panel* shared = nullptr;
};

TEST_F(Bounded_Palette, TenOpeningsLeaveFourToolsAndNoLeak) {
  for (int i = 0; i < 10; ++i) ASSERT_EQ(volume_measure::Measure_Palette_Build(shared->window()), 1);
  ASSERT_EQ(volume_measure::Palette().size(), 4u);
  const char* titles[4] = {"Distance", "Ruler", "Caliper", "Protractors"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(volume_measure::Palette()[i]->Title_Get(), titles[i]);
    EXPECT_EQ(volume_measure::Palette()[i]->Flags, VR_MEASURE_CLASS);
  }
}

TEST_F(Bounded_Palette, PlacedMeasuresGoWithTheSession) {
  ASSERT_EQ(volume_measure::Measure_Palette_Build(shared->window()), 1);
  volume_measure::Placed().push_back(new VR_Calipers(shared->window(), Matrix_4x4()));
  volume_measure::Placed().push_back(new VR_Protractors(shared->window(), Matrix_4x4()));
  volume_measure::Measure_Free();
  EXPECT_TRUE(volume_measure::Placed().empty());
  EXPECT_TRUE(volume_measure::Palette().empty());
}

}  // namespace
