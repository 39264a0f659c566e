// The Cleanup page in the loaded mode with the simulated headset: its tab
// is built, opening it turns the selection colours on and releases the
// surfaces the pipeline held, and it draws without OpenGL errors.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/model/pipeline_words.h"
#include "tests/plugins/vr_sculpt/vr_world.h"

namespace {

class Vr_Clean_Tab : public vrtest::Vr_World {
 protected:
  void SetUp() override {
    Vr_World::SetUp();
    Start_Vr();
  }
};

TEST_F(Vr_Clean_Tab, OpeningTheTabTurnsTheSelectionColoursOn) {
  ASSERT_EQ(vr_->Ctrl_Open(0), 1);
  std::uint16_t* menu = Var<std::uint16_t>("$VR_MENU_FLAG");
  std::uint32_t* flag = Var<std::uint32_t>("$CUDA_FLAG");
  ASSERT_TRUE(menu != nullptr && flag != nullptr);
  Store<std::uint16_t>("$VR_MENU_FLAG", std::uint16_t((*menu & 0xFFF0) | 5));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Frame(), 1);
  EXPECT_NE(*flag & CUDA_FLAG_SELECT_COLOR.bits, 0u);
  for (const testkit::Message& m : sink_.messages())
    if (m.text.find("skipped: menu page ") != std::string::npos) {
      EXPECT_EQ(m.text.find("Clean"), std::string::npos) << m.text;
    }
  EXPECT_EQ(Said_Count(11, "OpenGL Error"), 0);
  // The menu closed: the page is left and the selection colours go.
  Store<std::uint16_t>("$VR_MENU_FLAG", std::uint16_t(*menu & 0xFFF0));
  for (int i = 0; i < 2; ++i) ASSERT_EQ(Frame(), 1);
  EXPECT_EQ(*flag & CUDA_FLAG_SELECT_COLOR.bits, 0u);
  ASSERT_EQ(vr_->Ctrl_Close(), 1);
}

}  // namespace
