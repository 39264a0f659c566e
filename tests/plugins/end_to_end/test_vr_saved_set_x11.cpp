// A data set saved while a headset mode is open, read back by hand on the
// real program with the simulated headset: the set is saved ("write: tag")
// with "Edit VR" (or "Volume VR") in its session; a new run reads it ("Go
// ahead" on its question) and gets the labels and settings back, without
// a headset session (the 3D window draws its own view, not the mirror) and
// without a warning about lines the save wrote itself. Screenshots are kept
// in the build folder (test-artefacts/vr_saved_set_<mode>/).
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <string>

#include "tests/plugins/end_to_end/demo_test.h"
#include "tests/plugins/end_to_end/vr_demo_test.h"
#include "tests/plugins/end_to_end/x11_session.h"
#include "tools/phantom/phantom.h"

namespace {

using x11_session::Picture;

constexpr char Vr_Session_Started[] = "VR Product      = Simulated headset";

struct Vr_Saved_Mode {
  const char* name;
  const char* folder;
};

class Vr_Saved_Set_X11 : public vr_demo::Vr_Demo_Test, public ::testing::WithParamInterface<Vr_Saved_Mode> {
 protected:
  void SetUp() override {
    Start_Vr_Demo(GetParam().folder, std::string("clock real\npace on\nrate 90\n") + vr_demo::Resting_Scene, nullptr,
                  "window: split 395 372\n");
  }
};

TEST_P(Vr_Saved_Set_X11, ASetSavedInAHeadsetModeReloadsWithoutASessionOrAWarning) {
  if (IsSkipped() || HasFatalFailure()) return;
  const std::string mode = GetParam().name;
  Line("main: module Threshold");
  Line("Filter: value 0");
  Line("Threshold: value " + std::to_string(phantom::Bone_Threshold_Stored));
  (void)Shown(inner_, "0_bones", [](const Picture& p) { return Surface_Pixels(p) > 200; }, 0.8);
  Line("main: module \"" + mode + "\"");
  ASSERT_TRUE(x11_session::Wait_For([&] { return Logged(Vr_Session_Started); }, 60)) << Log();
  Picture mirror;
  EXPECT_TRUE(x11_session::Wait_For(
      [&] {
        mirror = session_.Grab(inner_);
        return vr_demo::Mirror_Shown(mirror);
      },
      60))
      << Log();
  EXPECT_TRUE(mirror.Save_Png(Artefacts() + "1_session.png"));
  ASSERT_NO_FATAL_FAILURE(Save_Set());

  ASSERT_NO_FATAL_FAILURE(Reload_Saved_Set("2_question"));
  // The set's threshold gives the bones back, drawn by the window itself.
  const Picture reloaded = Shown(
      inner_, "3_reloaded", [](const Picture& p) { return !vr_demo::Mirror_Shown(p) && Surface_Pixels(p) > 200; },
      0.8);
  EXPECT_FALSE(vr_demo::Mirror_Shown(reloaded));
  EXPECT_EQ(Log_Count(Vr_Session_Started), 0u) << Log();
  EXPECT_EQ(Log_Count("--- Entering " + mode + " Mode ---"), 0u) << Log();
  EXPECT_EQ(Log_Count(x11_session::State_Script_Refused), 0u) << Log();
  EXPECT_TRUE(session_.Running()) << Log();
}

INSTANTIATE_TEST_SUITE_P(Modes, Vr_Saved_Set_X11,
                         ::testing::Values(Vr_Saved_Mode{"Edit VR", "vr_saved_set_sculpt"},
                                           Vr_Saved_Mode{"Volume VR", "vr_saved_set_volume"}),
                         [](const ::testing::TestParamInfo<Vr_Saved_Mode>& info) {
                           return std::string(info.param.name[0] == 'E' ? "Sculpt" : "Volume");
                         });

}  // namespace
