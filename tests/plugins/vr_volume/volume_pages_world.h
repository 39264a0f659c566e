// The variables the headset volume mode's menu, pointer and pages read, as
// the mode and the sculpting mode would register them, on a headless GL
// window of the mode's own; the refresh requests and the desktop's change
// calls recorded.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "core/view/vorlan_window.h"
#include "tests/core/opengl/ogl_fixture.h"
#include "vr/modes/common/vr_mode_link.h"
#include "vr/modes/common/vr_ray.h"
#include "vr/modes/common/vr_scene.h"
#include "vr/modes/volume/volume_clip.h"
#include "vr/modes/volume/volume_measure.h"
#include "vr/modes/volume/volume_state.h"

namespace voltest {

inline int& Changed_Calls() {
  static int n = 0;
  return n;
}

class Volume_World : public ::testing::Test {
 protected:
  void SetUp() override {
    ogltest::Fresh_Gl_Run();
    vars_.Register(fake_);
    fake_.Add("$CUDA_FLAG", &cuda_flag);
    fake_.Add("$CUDA_GROUP", &group);
    res_p = res;
    org_p = org;
    inc_p = inc;
    fake_.Add("$CUDA_WRK_RES", &res_p);
    fake_.Add("$CUDA_WRK_ORG", &org_p);
    fake_.Add("$CUDA_WRK_INC", &inc_p);
    fake_.Add("$CUDA_WRK_MIN", &wrk_min);
    fake_.Add("$CUDA_WRK_MAX", &wrk_max);
    fake_.Add("$CUDA_VOXEL_NB", &voxel_nb);
    fake_.Add("$CUDA_CLIP_SIZE", &clip_size);
    fake_.Add("$THRESHOLD_VALUE", &threshold);
    fake_.Add("$COLOR_VAL_MIN", &black);
    fake_.Add("$COLOR_VAL_MAX", &white);
    fake_.Add("$VR_EDIT", &edit);
    fake_.Add("$VR_MENU_FLAG", &menu_flag);
    fake_.Add("$VR_HANDEDNESS", &handedness);
    fake_.Add("$VR_BOX", &box);
    fake_.Add("$VR_MOTION_ON", &motion);
    fake_.Add("$VOXEL_BORDER", &border);
    fake_.Add("$VOXEL_SIZE", &size);
    fake_.Add("$VOXEL_CLIP_FLAG", &clip_flag);
    for (int i = 0; i < 5; ++i) planes[i] = records[i];
    planes_p = planes;
    fake_.Add("$VOXEL_CLIP_VAL", &planes_p);
    fake_.Add("$VOXEL_GLI_FLAG", &gli_flag);
    fake_.Add("$VOXEL_GLI_VAL", &gli_val);
    fake_.Add("$VOXEL_GRD_FLAG", &grd_flag);
    fake_.Add("$VOXEL_GRD_VAL", &grd_val);
    fake_.Add("$VOXEL_BCK_FLAG", &bck_flag);
    fake_.Add("$VOXEL_BCK_VAL", &bck_val);
    fake_.Add("$VOXEL_OPACITY", &opacity);
    fake_.Add("$VOXEL_SLOPE", &slope);
    fake_.Add("$VOXEL_VIEW_GRD", &view_grd);
    fake_.Add("$VOXEL_VIEW_GLI", &view_gli);
    fake_.Add("$VOXEL_REJECT", &reject);
    handle_ = ogltest::Current_Window(layer_, 64, 64);
    ASSERT_NE(handle_, nullptr);
    window_.Draw_Handle = handle_;
    volume_vr::Set = volume_vr::Settings{};
    volume_vr::Pending_Dispatch = 0;
    Changed_Calls() = 0;
    vr_link::Mode links;
    links.ctrl_update = [](std::uint64_t word) {
      Changed_Calls() += word == vr_link::Config_Changed ? 1 : 0;
      return 1;
    };
    vr_link::Install(links);
    vr_scene::Hand_Matrix_Left.init();
    vr_scene::Hand_Matrix_Right.init();
    vr_scene::Hand_Shown[0] = vr_scene::Hand_Shown[1] = true;  // both controllers tracked
    (void)volume_clip::Reset();
    volume_clip::State().hovered = false;
  }
  // The request word as the workers would see it: running, with workers
  // that only idle, so the bits the pages raise stay in it.
  static void Request_Idle(mode_frame::Workers& self, int index) {
    while (self.Running()) self.Idle(index, self.Epoch(), std::chrono::milliseconds(20));
  }
  void Start_Request_Word() {
    static const char* const names[] = {"request word"};
    static const mode_frame::Workers::Body bodies[] = {&Request_Idle};
    ASSERT_EQ(volume_vr::Request().Start(names, bodies, 1), 1);
  }
  std::uint32_t Requests() const { return volume_vr::Request().Word() & ~mode_frame::Run_Bit; }

  void TearDown() override {
    volume_vr::Request().Stop();
    VR_Ray_Use(nullptr);
    vr_link::Install({});
    // A menu built in the test made the Measure page's palette, which the
    // mode frees at its session's end.
    volume_measure::Measure_Free();
    if (handle_ != nullptr) (void)OpenGL_Context_Off(handle_, 1);
  }

  // What the mode, the sculpting mode and the pipeline hold at load.
  std::uint32_t cuda_flag = 0, voxel_nb = 123456;
  void* group = nullptr;
  std::uint16_t res[3] = {100, 200, 50};
  float org[3] = {0.0f, 0.0f, 0.0f}, inc[3] = {1.0f, 1.0f, 1.0f};
  std::uint16_t* res_p = nullptr;
  float *org_p = nullptr, *inc_p = nullptr;
  float wrk_min = 0.0f, wrk_max = 1000.0f, clip_size = 0.25f, threshold = 300.0f;
  float black = 100.0f, white = 900.0f;
  std::uint8_t edit = 0, handedness = 0, box = 0, motion = 0;
  std::uint16_t menu_flag = 0x60;
  std::uint8_t border = 1, size = 4, clip_flag = 3;
  float records[5][8] = {};
  float* planes[5] = {};
  float** planes_p = nullptr;
  std::uint8_t gli_flag = 1, grd_flag = 1, bck_flag = 1;
  float gli_val = 10.0f, grd_val = 10.0f, bck_val = 0.0f, opacity = 0.5f, slope = 0.5f;
  std::uint8_t view_grd = 1, view_gli = 0, reject = 0;

  coretest::Fake_Variables fake_;
  ogltest::Variables vars_;
  ogltest::Layer layer_{"headless"};
  Win_Handle handle_ = nullptr;
  Vorlan_Window window_;
};

}  // namespace voltest
