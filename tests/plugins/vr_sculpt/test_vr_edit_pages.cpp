// The ROI and Mask pages of the headset menu on a headless GL window, their
// slots called as the menu frame calls them, over variables of the test's
// own (vr_edit_pages_fixture.h): the mask label colours and the geometry
// buttons, the region sliders held inside the volume, and what each asks of
// the refresh worker.
//
// The pages' sources are the mode's own, built into this program; the few
// mode globals they reach (the stage word, the request word, the session's
// scene matrix, the overlay byte) are this file's, for every page test.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/model/pipeline_words.h"
#include "core/view/vorlan_window.h"
#include "gpu/dispatch/dispatch_stand_in.h"
#include "tests/core/opengl/ogl_fixture.h"
#include "tests/plugins/vr_sculpt/vr_edit_pages_fixture.h"
#include "vr/modes/common/vr_menu.h"
#include "vr/modes/common/vr_ray.h"
#include "vr/modes/common/vr_scene.h"
#include "vr/modes/sculpt/sculpt_mask_rules.h"
#include "vr/modes/sculpt/sculpt_pages.h"
#include "vr/modes/sculpt/sculpt_state.h"
#include "vr/modes/sculpt/sculpt_vars.h"

namespace sculpt {
Session S;
std::uint32_t Pending_Dispatch = 0;
mode_frame::Workers& Request() {
  static mode_frame::Workers workers;
  return workers;
}
namespace vars {
std::uint8_t overlay = 0;
}  // namespace vars
}  // namespace sculpt

namespace {

TEST(Vr_Mask_Rules, LabelsTakeTheColourOfTheirFirstMask) {
  sculpt_mask::Mask_Colours c;
  c.project = 0x0000C8u;   // (200, 0, 0)
  c.del = 0x00C800u;       // (0, 200, 0)
  c.optimize = 0xC80000u;  // (0, 0, 200)
  c.hole = 0x030201u;
  c.fill = 0x0A0B0Cu;
  c.outside = 0x102030u;
  std::vector<std::uint16_t> r(256, 7), g(256, 7), b(256, 7);
  // Every value but 0, 1, 0x80 and 0x81 carries a mask bit.
  EXPECT_EQ(sculpt_mask::Label_Colours(256, c, r.data(), g.data(), b.data()), 252);
  struct Case {
    unsigned label;
    std::uint16_t r, g, b;
  };
  const Case cases[] = {
      {0x0A, 51400, 0, 0},        // projection before hole
      {0x14, 0, 51400, 0},        // delete before fill
      {0x21, 0, 0, 51400},        // optimize
      {0x7E, 0, 0, 51400},        // every mask: optimize first
      {0x42, 0x0101, 0x0202, 0x0303},  // hole before outside
      {0x44, 0x0C0C, 0x0B0B, 0x0A0A},  // fill before outside
      {0xC0, 0x3030, 0x2020, 0x1010},  // outside alone (0x80 is no mask)
      {0x01, 7, 7, 7},            // no mask: kept
      {0x81, 7, 7, 7},
      {0x00, 7, 7, 7},            // label 0 is never rewritten
  };
  for (const Case& k : cases) {
    EXPECT_EQ(r[k.label], k.r) << k.label;
    EXPECT_EQ(g[k.label], k.g) << k.label;
    EXPECT_EQ(b[k.label], k.b) << k.label;
  }
  // Fewer than two labels, or a table missing: nothing.
  std::vector<std::uint16_t> r2(2, 7);
  EXPECT_EQ(sculpt_mask::Label_Colours(1, c, r2.data(), r2.data(), r2.data()), 0);
  EXPECT_EQ(sculpt_mask::Label_Colours(256, c, nullptr, g.data(), b.data()), 0);
  // Only values below tag_max: 0x0A is not written with 8 labels.
  std::vector<std::uint16_t> r3(256, 7), g3(256, 7), b3(256, 7);
  EXPECT_EQ(sculpt_mask::Label_Colours(8, c, r3.data(), g3.data(), b3.data()), 6);
  EXPECT_EQ(r3[0x0A], 7);
}

TEST(Vr_Mask_Rules, OneGeometryButtonShowsPressed) {
  EXPECT_EQ(sculpt_mask::Geometry_Button(0x0000, 0), 0);
  EXPECT_EQ(sculpt_mask::Geometry_Button(0x00FE, CUDA_FLAG_STATE_COLORS.bits), 0) << "hidden wins";
  EXPECT_EQ(sculpt_mask::Geometry_Button(0x0100, 0), 1);
  EXPECT_EQ(sculpt_mask::Geometry_Button(0x0102, CUDA_FLAG_STATE_COLORS.bits), 2);
}

TEST_F(Vr_Edit_Pages, MaskGeometryButtonsAndShowToggles) {
  const VR_Page& page = VR_Page_Mask();
  ASSERT_STREQ(page.name(), "Mask");
  EXPECT_EQ(page.height(), 680);
  ASSERT_EQ(page.layout(&window_, 580), 1);
  // Hide: 111 wide at x 7, y 613; the other two 222 wide at 123 and 350.
  display_ = 0x8F42;
  EXPECT_EQ(Edit_Pages_Click(page, 7, 613, 111, 40), 1);
  EXPECT_EQ(display_, 0x0042) << "every bit from 0x100 to 0x8000 cleared, the masks kept";
  EXPECT_EQ(sculpt::Pending_Dispatch, 0x2010000u);

  sculpt::Pending_Dispatch = 0;
  EXPECT_EQ(Edit_Pages_Click(page, 350, 613, 222, 40), 1);
  EXPECT_EQ(display_, 0x0142);
  EXPECT_NE(cuda_flag_ & CUDA_FLAG_STATE_COLORS.bits, 0u);
  EXPECT_EQ(Edit_Pages_Click(page, 123, 613, 222, 40), 1);
  EXPECT_EQ(cuda_flag_ & CUDA_FLAG_STATE_COLORS.bits, 0u);
  EXPECT_EQ(sculpt::Pending_Dispatch, 0x2010000u);

  // Hovering a button does nothing.
  EXPECT_EQ(Edit_Pages_Click(page, 7, 613, 111, 40, 0), 1);
  EXPECT_EQ(display_, 0x0142);

  // "Show" of the hole row (row 2, y 209) twice: as before, with two shell
  // rebuilds asked for.
  sculpt::Pending_Dispatch = 0;
  display_ = 0x0100;
  ASSERT_EQ(page.draw(), 1);  // the toggles take the display word
  EXPECT_EQ(Edit_Pages_Click(page, 7, 209, 100, 57), 1);
  EXPECT_EQ(display_, 0x0102);
  EXPECT_EQ(sculpt::Pending_Dispatch, 0x2000100u);
  EXPECT_EQ(Edit_Pages_Click(page, 7, 209, 100, 57), 1);
  EXPECT_EQ(display_, 0x0100);

  // Nothing under the ray: not taken.
  EXPECT_EQ(Edit_Pages_Click(page, 600, 700, 10, 10), 0);

  // Leaving: mask surfaces off, basic geometry on, the colours recomputed.
  display_ = 0x007E;
  ASSERT_EQ(page.leave(9), 1);
  EXPECT_EQ(display_, 0x0100);
  ASSERT_EQ(Edit_Pages_Dispatches().size(), 1u);
  EXPECT_EQ(Edit_Pages_Dispatches()[0], CUDA_UPDATE_COLOR.bits);
}

TEST_F(Vr_Edit_Pages, MaskPickerGivesItsColourToTheLabels) {
  const VR_Page& page = VR_Page_Mask();
  ASSERT_EQ(page.layout(&window_, 580), 1);
  colours_[3] = 0x102030u;  // projection
  ASSERT_EQ(page.draw(), 1);
  // A click on the projection row's picker (row 3, y 310): its top slider.
  EXPECT_EQ(page.hit(117.0f + 228.0f, 310.0f + 50.0f, VR_Page_Flag_Click | VR_Page_Flag_On_Frame, 1.0f, 0.0f), 1);
  Edit_Pages_Release(page);
  EXPECT_EQ(sculpt::Pending_Dispatch, 0x2010000u);
  const std::uint32_t c = colours_[3];
  EXPECT_EQ(red_[0x0A], std::uint16_t((c & 0xFF) * 257u));
  EXPECT_EQ(grn_[0x0A], std::uint16_t(((c >> 8) & 0xFF) * 257u));
  EXPECT_EQ(blu_[0x0A], std::uint16_t(((c >> 16) & 0xFF) * 257u));
  EXPECT_EQ(red_[0x01], 7) << "a label without a mask keeps its colour";
}

TEST_F(Vr_Edit_Pages, RoiSlidersKeepTheBoxInsideTheVolume) {
  const VR_Page& page = VR_Page_ROI();
  ASSERT_STREQ(page.name(), "ROI");
  EXPECT_EQ(page.height(), 323);
  hi_[2] = 50;
  ASSERT_EQ(page.layout(&window_, 580), 1);
  ASSERT_EQ(page.enter(4), 1);
  EXPECT_EQ(sculpt::vars::overlay & 1, 1);
  ASSERT_EQ(page.draw(), 1);  // the sliders take the box

  // Z max (y 81) pulled to the far end: 512 on a side of 100 voxels.
  EXPECT_EQ(page.hit(7.0f + 565.0f, 96.0f, VR_Page_Flag_Click | VR_Page_Flag_On_Frame, 1.0f, 0.0f), 0);
  Edit_Pages_Release(page);
  EXPECT_EQ(hi_[2], 99) << "the box in use stays inside the volume";
  EXPECT_EQ(sculpt::Pending_Dispatch, 0x20000C0u);
  ASSERT_EQ(page.draw(), 1);
  EXPECT_EQ(hi_[2], 99) << "drawing does not write the box";

  // Z min (y 116) to the far end: the last voxel, and the maximum with it.
  EXPECT_EQ(page.hit(7.0f + 565.0f, 131.0f, VR_Page_Flag_Click | VR_Page_Flag_On_Frame, 1.0f, 0.0f), 0);
  Edit_Pages_Release(page);
  EXPECT_EQ(lo_[2], 99);
  EXPECT_EQ(hi_[2], 99);

  // X min (y 266) to the near end: 0; X max (y 231) to it: never 0.
  EXPECT_EQ(page.hit(8.0f, 281.0f, VR_Page_Flag_Click | VR_Page_Flag_On_Frame, 1.0f, 0.0f), 0);
  Edit_Pages_Release(page);
  EXPECT_EQ(page.hit(8.0f, 246.0f, VR_Page_Flag_Click | VR_Page_Flag_On_Frame, 1.0f, 0.0f), 0);
  Edit_Pages_Release(page);
  EXPECT_EQ(lo_[0], 0);
  EXPECT_EQ(hi_[0], 1);

  // The overlay toggles: "Outside Lines" (x 292, y 7) switches bit 1.
  EXPECT_EQ(Edit_Pages_Click(page, 292, 7, 280, 30), 1);
  EXPECT_EQ(sculpt::vars::overlay & 2, 2);

  // Leaving recomputes the colours, even with nothing changed.
  ASSERT_EQ(page.leave(4), 1);
  ASSERT_EQ(Edit_Pages_Dispatches().size(), 1u);
  EXPECT_EQ(Edit_Pages_Dispatches()[0], CUDA_UPDATE_COLOR.bits);
}

TEST_F(Vr_Edit_Pages, RoiWithoutAVolumeMovesOnlyTheSliders) {
  res_[0] = res_[1] = res_[2] = 0;
  lo_[2] = 5;
  hi_[2] = 9;
  const VR_Page& page = VR_Page_ROI();
  ASSERT_EQ(page.layout(&window_, 580), 1);
  ASSERT_EQ(page.draw(), 1);
  EXPECT_EQ(page.hit(7.0f + 565.0f, 96.0f, VR_Page_Flag_Click | VR_Page_Flag_On_Frame, 1.0f, 0.0f), 0);
  Edit_Pages_Release(page);
  EXPECT_EQ(lo_[2], 5);
  EXPECT_EQ(hi_[2], 9);
}

// The ROI page as the only page of a menu, its handles picked and dragged
// by the controller ray: the volume 100^3 voxels of 0.01 from (0, 0, -3),
// the scene matrix the identity, the menu beside the left hand at the
// origin, the right hand pointing down -z.
TEST_F(Vr_Edit_Pages, RoiHandleGrabbedOffThePanelAndDragged) {
  std::uint16_t flag = 0x11;  // one page, open
  std::uint8_t handedness = 0, box = 0, edit = 0;
  fake_.Add("$VR_MENU_FLAG", &flag);
  fake_.Add("$VR_HANDEDNESS", &handedness);
  fake_.Add("$VR_BOX", &box);
  fake_.Add("$VR_EDIT", &edit);
  for (int a = 0; a < 3; ++a) {
    res_[a] = 100;
    inc_[a] = 0.01f;
    lo_[a] = 0;
    hi_[a] = 99;
  }
  org_[2] = -3.0f;
  const VR_Page_Source sources[] = {{"ROI", VR_Page_ROI}};
  const VR_Page_Table table = VR_Page_Table_Make(sources, 1);
  VR_Menu_Use(&table);
  VR_Ray_Use(nullptr);
  VR_Ray_Reset();
  vr_scene::Hand_Matrix_Left.init();
  auto aim = [](float x, float y) { (void)vr_scene::Hand_Matrix_Right.translate(x, y, 0.0, COMBINE_REPLACE); };
  auto frame = [this](float held, int click) {
    const int taken = VR_Ray_Pick(&window_, 0x11, click, held, 0.0f);
    (void)VR_Menu_Draw();
    return taken;
  };
  ASSERT_EQ(VR_Menu_Layout(&window_), 1);
  // The handles take their size at the first scene action.
  aim(5.0f, 5.0f);
  (void)frame(0.0f, 0);
  EXPECT_FLOAT_EQ(VR_Ray_Now().distance, 3.0f) << "no handle met";

  // At the X max handle (voxel 99.5, 49.5, 49.5): the ray stops there.
  aim(0.995f, 0.495f);
  (void)frame(0.0f, 0);
  const float at_handle = (2.505f - 0.015625f - 0.035f) / 5.965f;  // radius 100 / 64 voxels
  EXPECT_NEAR(VR_Ray_Now().distance, at_handle, 1e-3f);
  // The trigger pressed off the panel grabs it; moving the hand to x 0.6
  // drags the maximum to voxel 60.
  (void)frame(1.0f, 1);
  aim(0.6f, 0.495f);
  sculpt::Pending_Dispatch = 0;
  (void)frame(1.0f, 0);
  EXPECT_EQ(hi_[0], 60);
  EXPECT_EQ(lo_[0], 0);
  EXPECT_EQ(sculpt::Pending_Dispatch, 0x20000C0u);
  // Let go: moving on changes nothing.
  (void)frame(0.0f, 0);
  aim(0.3f, 0.495f);
  (void)frame(0.0f, 0);
  EXPECT_EQ(hi_[0], 60);
  VR_Menu_Use(nullptr);
}

}  // namespace
