// The Proj. and Fill tabs in the loaded mode with the simulated headset:
// both are built, opening Proj. makes the brush project, and both draw
// (the Proj. page with its rain over a GPU volume) without OpenGL errors,
// the Fill page also without the hole-filling and optimisation modes'
// variables.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/plugins/vr_sculpt/vr_world.h"

namespace {

class Vr_Edit_Tabs : public vrtest::Vr_World {
 protected:
  void SetUp() override {
    Vr_World::SetUp();
    Start_Vr();
  }
  std::string Tabs_Missing_Pages() const {
    for (const testkit::Message& m : sink_.messages())
      if (m.text.find("skipped: menu page ") != std::string::npos) return m.text;
    return "";
  }
};

TEST_F(Vr_Edit_Tabs, ProjAndFillOpenAndDrawCleanly) {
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
    lo[a] = 0;
    hi[a] = std::uint16_t(res[a] - 1);
  }

  ASSERT_EQ(vr_->Ctrl_Open(0), 1);
  std::uint16_t* menu = Var<std::uint16_t>("$VR_MENU_FLAG");
  std::uint16_t* edit_mode = Var<std::uint16_t>("$CUDA_EDIT_MODE");
  ASSERT_TRUE(menu != nullptr && edit_mode != nullptr);
  Store<std::uint16_t>("$CUDA_EDIT_MODE", 1);
  Store<std::uint16_t>("$VR_MENU_FLAG", std::uint16_t((*menu & 0xFFF0) | 7));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Frame(), 1);
  EXPECT_EQ(*edit_mode, 16) << "the Proj. page makes the brush project";
  Store<std::uint16_t>("$VR_MENU_FLAG", std::uint16_t((*menu & 0xFFF0) | 8));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Frame(), 1);
  const std::string missing = Tabs_Missing_Pages();
  EXPECT_EQ(missing.find("Proj."), std::string::npos) << missing;
  EXPECT_EQ(missing.find("Fill"), std::string::npos) << missing;
  EXPECT_EQ(Said_Count(11, "OpenGL Error"), 0);

  ASSERT_EQ(vr_->Ctrl_Close(), 1);
  *res_slot = saved_res;
  *org_slot = saved_org;
  *inc_slot = saved_inc;
}

}  // namespace
