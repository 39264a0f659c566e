// The fixture of the headset menu's edit pages (test_vr_edit_pages.cpp and
// the page tests beside it): the variables the pages read, with storage of
// the test's own, a headless GL window to lay the pages out in, and the
// dispatcher's stand-in that records the stages a page runs itself. The
// mode globals the pages reach (the stage word, the request word, the
// session, the overlay byte) are defined once, in test_vr_edit_pages.cpp.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/model/pipeline_words.h"
#include "core/view/vorlan_window.h"
#include "gpu/dispatch/dispatch_stand_in.h"
#include "tests/core/opengl/ogl_fixture.h"
#include "vr/modes/common/vr_page.h"
#include "vr/modes/common/vr_scene.h"
#include "vr/modes/sculpt/sculpt_state.h"
#include "vr/modes/sculpt/sculpt_vars.h"

inline std::vector<std::uint32_t>& Edit_Pages_Dispatches() {
  static std::vector<std::uint32_t> words;
  return words;
}
inline int Edit_Pages_Record(Dispatch_Word word) {
  Edit_Pages_Dispatches().push_back(word.bits);
  return 1;
}

// The variables the pages read, the GL window they lay out in.
class Vr_Edit_Pages : public ::testing::Test {
 protected:
  void SetUp() override {
    ogltest::Fresh_Gl_Run();
    vr_scene::Hand_Shown[0] = vr_scene::Hand_Shown[1] = true;  // both controllers tracked
    vars_.Register(fake_);
    fake_.Add("$CUDA_FLAG", &cuda_flag_);
    fake_.Add("$CUDA_DISPLAY", &display_);
    fake_.Add("$CUDA_OUTSIDE_COLOR", &colours_[0]);
    fake_.Add("$CUDA_OPTIMIZE_COLOR", &colours_[1]);
    fake_.Add("$CUDA_HOLE_COLOR", &colours_[2]);
    fake_.Add("$CUDA_PROJECT_COLOR", &colours_[3]);
    fake_.Add("$CUDA_FILL_COLOR", &colours_[4]);
    fake_.Add("$CUDA_DELETE_COLOR", &colours_[5]);
    fake_.Add("$TAG_MAX", &tag_max_);
    red_p_ = red_.data();
    grn_p_ = grn_.data();
    blu_p_ = blu_.data();
    fake_.Add("$TAG_RED", &red_p_);
    fake_.Add("$TAG_GRN", &grn_p_);
    fake_.Add("$TAG_BLU", &blu_p_);
    res_p_ = res_;
    org_p_ = org_;
    inc_p_ = inc_;
    lo_p_ = lo_;
    hi_p_ = hi_;
    fake_.Add("$CUDA_CAR_RES", &res_p_);
    fake_.Add("$CUDA_CAR_ORG", &org_p_);
    fake_.Add("$CUDA_CAR_INC", &inc_p_);
    fake_.Add("$CUDA_ROI_MIN", &lo_p_);
    fake_.Add("$CUDA_ROI_MAX", &hi_p_);
    handle_ = ogltest::Current_Window(layer_, 64, 64);
    ASSERT_NE(handle_, nullptr);
    window_.Draw_Handle = handle_;
    sculpt::Pending_Dispatch = 0;
    sculpt::vars::overlay = 0;
    Edit_Pages_Dispatches().clear();
    previous_ = Cuda_Dispatch_Stand_In(&Edit_Pages_Record);
  }
  void TearDown() override {
    (void)Cuda_Dispatch_Stand_In(previous_);
    if (handle_ != nullptr) (void)OpenGL_Context_Off(handle_, 1);
  }
  // A click, or a hover, at the middle of a widget's box.
  static int Edit_Pages_Click(const VR_Page& page, int x, int y, int w, int h, int click = VR_Page_Flag_Click) {
    return page.hit(float(x) + float(w) / 2.0f, float(y) + float(h) / 2.0f, click | VR_Page_Flag_On_Frame,
                    click != 0 ? 1.0f : 0.0f, 0.0f);
  }
  // The trigger let go: the drag latches open.
  static void Edit_Pages_Release(const VR_Page& page) { (void)page.hit(-100.0f, -100.0f, 0, 0.0f, 0.0f); }

  std::uint32_t cuda_flag_ = 0;
  std::uint16_t display_ = 0;
  std::uint32_t colours_[6] = {};
  std::uint16_t tag_max_ = 256;
  std::vector<std::uint16_t> red_ = std::vector<std::uint16_t>(256, 7), grn_ = red_, blu_ = red_;
  std::uint16_t *red_p_ = nullptr, *grn_p_ = nullptr, *blu_p_ = nullptr;
  std::uint16_t res_[3] = {512, 512, 100};
  float org_[3] = {0.0f, 0.0f, 0.0f}, inc_[3] = {1.0f, 1.0f, 1.0f};
  std::uint16_t lo_[3] = {0, 0, 0}, hi_[3] = {511, 511, 99};
  std::uint16_t* res_p_ = nullptr;
  float *org_p_ = nullptr, *inc_p_ = nullptr;
  std::uint16_t *lo_p_ = nullptr, *hi_p_ = nullptr;
  coretest::Fake_Variables fake_;
  ogltest::Variables vars_;
  ogltest::Layer layer_{"headless"};
  Win_Handle handle_ = nullptr;
  Vorlan_Window window_;
  Cuda_Dispatch_Fct previous_ = nullptr;
};

