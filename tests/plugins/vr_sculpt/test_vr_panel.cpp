// The mode's desktop panel: its height, and the dominant-hand buttons that
// run the handedness command (again on the button already chosen).
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/plugins/panel_harness.h"
#include "tests/plugins/vr_sculpt/vr_world.h"
#include "widgets/tools.h"

namespace {

class Vr_Panel : public vrtest::Vr_World {
 protected:
  void SetUp() override {
    Vr_World::SetUp();
    Start_Vr();
    if (HasFatalFailure()) return;
    panel_ = plugin_test::Open_Panel(vr_, "MODE", Panel_W, 300, &height_);
    ASSERT_NE(panel_, nullptr);
  }
  int Metric(const char* name) { return *Var<std::int16_t>(name); }
  // The centre of hand button i ("Right", "Left"), as the panel lays it out.
  void Hand_Click(int i) {
    const int s = Metric("$INTERFACE_SPACE_DIM"), b = Metric("$INTERFACE_BUTTON_DIM_SML"),
              v = Metric("$INTERFACE_VAL_DIM_MID");
    const int label_w = (Panel_W - 2 - 2 * s) / 3;
    const int w2 = (2 * label_w - SPACE - 4) / 2;
    const int x = 1 + s + label_w + SPACE + i * (w2 + 2) + w2 / 2;
    const int y = 1 + 3 * s + b + v + b / 2;
    EXPECT_EQ(plugin_test::Panel_Click(vr_, panel_, height_, x, y), 1);
  }
  static constexpr int Panel_W = 350;
  Win_Handle panel_ = nullptr;
  int height_ = 0;
};

TEST_F(Vr_Panel, HeightFromTheMetrics) {
  EXPECT_EQ(height_, Metric("$INTERFACE_VAL_DIM_MID") + 2 * Metric("$INTERFACE_BUTTON_DIM_SML") +
                         3 * Metric("$INTERFACE_SPACE_DIM") + Metric("$INTERFACE_TITLE_DIM_BIG") + 2);
  int record = 0;
  (void)vr_->Ctrl_Register(&record);
  EXPECT_EQ(record, 256);
}

TEST_F(Vr_Panel, HandButtonsRunTheHandednessCommand) {
  const struct {
    int button;
    int handedness;
    int left_index_trigger;  // the left controller's index trigger after it
  } clicks[] = {{1, 1, 1}, {1, 1, 1}, {0, 0, 2}};
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.button);
    sink_.clear();
    Hand_Click(c.button);
    EXPECT_EQ(*Var<std::uint8_t>("$VR_HANDEDNESS"), c.handedness);
    EXPECT_EQ((*Var<std::uint8_t*>("$VR_HAND_LEFT"))[6], c.left_index_trigger);
  }
}

}  // namespace
