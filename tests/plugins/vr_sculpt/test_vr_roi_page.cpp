// The ROI page in the loaded mode with the simulated headset: its tab is
// built, opening it turns the clip lines on, and it draws its sliders and
// handles over a GPU volume without OpenGL errors.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/plugins/vr_sculpt/vr_world.h"

namespace {

class Vr_Roi_Page : public vrtest::Vr_World {
 protected:
  void SetUp() override {
    Vr_World::SetUp();
    Start_Vr();
  }
  std::string Roi_Missing_Pages() const {
    for (const testkit::Message& m : sink_.messages())
      if (m.text.find("skipped: menu page ") != std::string::npos) return m.text;
    return "";
  }
};

TEST_F(Vr_Roi_Page, OpeningTheTabTurnsTheClipLinesOnAndDrawsCleanly) {
  std::uint16_t** res_slot = Var<std::uint16_t*>("$CUDA_CAR_RES");
  float** org_slot = Var<float*>("$CUDA_CAR_ORG");
  float** inc_slot = Var<float*>("$CUDA_CAR_INC");
  std::uint16_t* lo = *Var<std::uint16_t*>("$CUDA_ROI_MIN");
  std::uint16_t* hi = *Var<std::uint16_t*>("$CUDA_ROI_MAX");
  ASSERT_TRUE(res_slot != nullptr && org_slot != nullptr && inc_slot != nullptr && lo != nullptr && hi != nullptr);
  std::uint16_t res[3] = {64, 48, 32};
  float org[3] = {-10.0f, -5.0f, 0.0f}, inc[3] = {0.5f, 0.5f, 1.0f};
  std::uint16_t* saved_res = *res_slot;
  float* saved_org = *org_slot;
  float* saved_inc = *inc_slot;
  *res_slot = res;
  *org_slot = org;
  *inc_slot = inc;
  for (int a = 0; a < 3; ++a) {
    lo[a] = 2;
    hi[a] = std::uint16_t(res[a] - 3);
  }

  ASSERT_EQ(vr_->Ctrl_Open(0), 1);
  std::uint8_t* overlay = Var<std::uint8_t>("$VR_OVERLAY");
  std::uint16_t* menu = Var<std::uint16_t>("$VR_MENU_FLAG");
  ASSERT_TRUE(overlay != nullptr && menu != nullptr);
  Store<std::uint8_t>("$VR_OVERLAY", 0);
  Store<std::uint16_t>("$VR_MENU_FLAG", std::uint16_t((*menu & 0xFFF0) | 4));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Frame(), 1);
  EXPECT_EQ(*overlay & 1, 1) << "entering the page shows the clip lines";
  EXPECT_EQ(Roi_Missing_Pages().find("ROI"), std::string::npos) << Roi_Missing_Pages();
  EXPECT_EQ(Said_Count(11, "OpenGL Error"), 0);
  // Drawing follows the box; it never writes it.
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(lo[a], 2);
    EXPECT_EQ(hi[a], res[a] - 3);
  }

  ASSERT_EQ(vr_->Ctrl_Close(), 1);
  *res_slot = saved_res;
  *org_slot = saved_org;
  *inc_slot = saved_inc;
}

}  // namespace
