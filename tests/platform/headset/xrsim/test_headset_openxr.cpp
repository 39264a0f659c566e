// The headset layer's OpenXR backend against the simulated OpenXR runtime,
// on a GLX window under an Xvfb of the test's own, with the core
// validation layer on: the modes' frames reach the runtime the right way
// up, the Touch controllers and the session's states read as the modes
// expect, sessions open and close again, and a missing runtime takes the
// start's failure path. The runtime does what real ones do to a client:
// it paces frames in xrWaitFrame, makes the session ready late, changes
// the eyes' views between frames and points a controller's aim away from
// its grip.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <X11/Xlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/gl/gl_context.h"
#include "platform/gl/gl_error.h"
#include "platform/gl/gl_format.h"
#include "platform/gl/gl_glew.h"
#include "platform/headset/headset.h"
#include "tests/platform/headset/headset_driver.h"
#include "tests/platform/headset/touch_table.h"
#include "tests/platform/headset/xrsim/xrsim_harness.h"
#include "tests/testkit/patience.h"
#include "tests/testkit/temp_dir.h"
#include "tests/testkit/xvfb.h"

namespace {

using headset_test::Draw_Top_Band;
using headset_test::Mode_Driver;

class HeadsetOpenXr : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = std::make_unique<testkit::Xvfb_Server>();
    if (xvfb_->display().empty()) GTEST_SKIP() << "no X server for the OpenXR tests: " << xvfb_->why();
    harness_.Environment(dir_);
    setenv("VORLAN_HEADSET", "openxr", 1);
    display_ = XOpenDisplay(xvfb_->display().c_str());
    ASSERT_NE(display_, nullptr);
    const int screen = DefaultScreen(display_);
    window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, 64, 48, 0,
                                  BlackPixel(display_, screen), BlackPixel(display_, screen));
    XMapWindow(display_, window_);
    XSync(display_, False);
    Gl_Target t;
    t.x11_display = display_;
    t.x11_window = window_;
    const int number = Gl_Format_Choose(t, Gl_Format_Request{});
    ASSERT_NE(number, 0) << Gl_Error_Text();
    ASSERT_EQ(Gl_Format_Set(t, number), 1) << Gl_Error_Text();
    context_ = Gl_Context_Create(t, number);
    ASSERT_NE(context_, nullptr) << Gl_Error_Text();
    ASSERT_EQ(Gl_Context_Make_Current(context_), 1) << Gl_Error_Text();
    ASSERT_EQ(Gl_Glew_Init(nullptr), static_cast<unsigned>(GLEW_OK)) << Gl_Error_Text();
  }

  void TearDown() override {
    driver_.Close();
    if (context_ != nullptr) {
      EXPECT_EQ(Gl_Context_Destroy(context_), 1);
    }
    if (display_ != nullptr) {
      XDestroyWindow(display_, window_);
      XCloseDisplay(display_);
    }
    if (xvfb_ && !xvfb_->display().empty()) {
      EXPECT_EQ(harness_.Validation_Findings(), "");
      if (!expect_refusals_) {
        EXPECT_EQ(harness_.Refusals(), "");
      }
    }
  }

  void Script(const std::string& text) { harness_.Script(text); }

  void Open() { ASSERT_EQ(driver_.Open(), 1) << driver_.failed_in << ": " << driver_.error.text; }

  int Plain_Frame() {
    return driver_.Frame([](const Mode_Driver::Eye_Draw&) {});
  }

  testkit::Temp_Dir dir_;
  xrsim_test::Harness harness_;
  std::unique_ptr<testkit::Xvfb_Server> xvfb_;
  Display* display_ = nullptr;
  Window window_ = 0;
  Gl_Context* context_ = nullptr;
  Mode_Driver driver_;
  bool expect_refusals_ = false;
};

TEST_F(HeadsetOpenXr, EachEyesPictureReachesTheRuntimeTopRowUp) {
  Script("view_size 40 30\n");
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_STREQ(driver_.desc.manufacturer, "Vorlan XR simulator");
  EXPECT_STREQ(driver_.desc.product_name, "Simulated stereo headset");
  EXPECT_EQ(driver_.desc.firmware_major, 1);
  EXPECT_EQ(driver_.desc.firmware_minor, 2);
  EXPECT_EQ(driver_.desc.resolution.w, 80);
  EXPECT_EQ(driver_.buffer_w, 80);
  EXPECT_EQ(driver_.buffer_h, 30);
  EXPECT_NEAR(driver_.offsets[0].x, -0.032f, 1e-6);
  EXPECT_NEAR(driver_.offsets[1].x, 0.032f, 1e-6);
  EXPECT_NEAR(driver_.desc.default_fov[0].left, 1.19f, 1e-3);
  EXPECT_NEAR(driver_.desc.default_fov[0].right, 1.0f, 1e-3);
  EXPECT_NEAR(driver_.desc.default_fov[1].up, 1.33f, 1e-3);
  EXPECT_EQ(driver_.controller_note, "");
  for (int f = 0; f < 4; ++f) {
    ASSERT_EQ(driver_.Frame([](const Mode_Driver::Eye_Draw& d) {
      if (d.eye == 0)
        Draw_Top_Band(d.viewport.h, 4, 1, 0, 0);
      else
        Draw_Top_Band(d.viewport.h, 6, 0, 1, 0);
    }), 1) << driver_.failed_in << ": " << driver_.error.text;
    EXPECT_EQ(driver_.session_status, 0x7) << "frame " << f;
  }
  // The first frame was waited for before the runtime showed the session:
  // it went without a layer, as OpenXR asks.
  EXPECT_NE(harness_.Log().find("frame 0 layers 0"), std::string::npos);
  for (int f = 1; f < 4; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    const xrsim_test::Picture left = harness_.Captured(f, 0);
    const xrsim_test::Picture right = harness_.Captured(f, 1);
    ASSERT_EQ(left.w, 40);
    ASSERT_EQ(left.h, 30);
    EXPECT_EQ(left.Band_Rows(0xFF0000u), 4);
    EXPECT_EQ(right.Band_Rows(0x00FF00u), 6);
  }
}

TEST_F(HeadsetOpenXr, TouchControllersReadAsTheModesExpect) {
  const auto cases = headset_test::Touch_Cases();
  std::string script = "view_size 16 16\n";
  for (std::size_t i = 0; i < cases.size(); ++i)
    script += "frame " + std::to_string(i + 1) + "\n" + xrsim_test::Input_Lines(cases[i].input);
  Script(script);
  ASSERT_NO_FATAL_FAILURE(Open());
  for (const headset_test::Touch_Case& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_EQ(Plain_Frame(), 1) << driver_.failed_in << ": " << driver_.error.text;
    Headset_Input got{};
    ASSERT_EQ(ovr_GetInputState(driver_.session, HEADSET_CONTROLLER_TOUCH, &got), HEADSET_SUCCESS);
    headset_test::Expect_Input(got, c.input);
  }
}

TEST_F(HeadsetOpenXr, SessionStatesGiveTheModesStatus) {
  struct Case {
    const char* why;
    const char* lines;
    int status;
  };
  const Case cases[] = {
      {"mounted and shown", "mounted 1\nvisible 1\n", 0x7},
      {"taken off: visible, not focused", "mounted 0\nvisible 1\n", 0x5},
      {"hidden: synchronized only", "mounted 1\nvisible 0\n", 0x1},
      {"back on the head", "mounted 1\nvisible 1\n", 0x7},
  };
  std::string script = "view_size 16 16\n";
  for (std::size_t i = 0; i < std::size(cases); ++i)
    script += "frame " + std::to_string(i + 1) + "\n" + cases[i].lines;
  Script(script);
  ASSERT_NO_FATAL_FAILURE(Open());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_EQ(Plain_Frame(), 1) << driver_.failed_in << ": " << driver_.error.text;
    EXPECT_EQ(driver_.session_status, c.status);
  }
  // A frame made while hidden carries no layer (the runtime's frame n is
  // the modes' frame n + 1, their first went before the session was shown).
  EXPECT_NE(harness_.Log().find("frame 2 layers 1"), std::string::npos) << harness_.Log();
  EXPECT_NE(harness_.Log().find("frame 3 layers 0"), std::string::npos);
}

// The runtime ending the session (its user quits: STOPPING, and EXITING
// once the session has ended), losing it (LOSS_PENDING) or losing the
// instance: the status the modes read says the session is over, and their
// frames are refused from then on.
TEST_F(HeadsetOpenXr, AnEndedOrLostSessionIsInTheStatus) {
  struct Case {
    const char* why;
    const char* lines;
    int should_quit, display_lost;
  };
  const Case cases[] = {
      {"the runtime's user quits", "frame 2\nquit 1\n", 1, 0},
      {"the session is lost", "frame 2\nlost 1\n", 0, 1},
      {"the instance is lost", "instance_lost_after 2\n", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Script(std::string("view_size 16 16\n") + c.lines);
    ASSERT_NO_FATAL_FAILURE(Open());
    Headset_Session_Status status{};
    ASSERT_EQ(Plain_Frame(), 1);
    ASSERT_EQ(ovr_GetSessionStatus(driver_.session, &status), HEADSET_SUCCESS);
    EXPECT_EQ(status.should_quit + status.display_lost, 0) << "before the script's frame";
    for (int f = 0; f < 4 && status.should_quit + status.display_lost == 0; ++f) {
      ASSERT_EQ(Plain_Frame(), 1);
      ASSERT_EQ(ovr_GetSessionStatus(driver_.session, &status), HEADSET_SUCCESS);
    }
    EXPECT_EQ(status.should_quit, c.should_quit);
    EXPECT_EQ(status.display_lost, c.display_lost);
    ASSERT_EQ(Plain_Frame(), 1);
    EXPECT_EQ(driver_.failed_in, "ovr_SubmitFrame") << "no frame is taken any more";
    driver_.Close();
  }
}

TEST_F(HeadsetOpenXr, TrackingFollowsTheScriptedHeadAndHands) {
  Script("view_size 16 16\nframe 1\nhead 0.5 1.6 -0.25 0 0.70710678 0 0.70710678\n"
         "hand left -0.2 1.2 -0.4 0 0 0 1 3\nhand right 0.3 1.1 -0.5 0 0 0 1 1\n");
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_EQ(Plain_Frame(), 1);
  ASSERT_EQ(Plain_Frame(), 1);
  const Headset_Tracking& t = driver_.tracking;
  EXPECT_NEAR(t.head.position.x, 0.5f, 1e-5);
  EXPECT_NEAR(t.head.position.z, -0.25f, 1e-5);
  EXPECT_NEAR(t.head.orientation.y, 0.70710678f, 1e-5);
  EXPECT_EQ(t.hand_status[0], 3u);
  EXPECT_NEAR(t.hand[0].position.x, -0.2f, 1e-5);
  EXPECT_EQ(t.hand_status[1], 1u);  // orientation only: no position
  EXPECT_EQ(t.hand[1].position.x, 0.0f);
  // The eye poses turned with the head: the right eye's offset along -z.
  EXPECT_NEAR(driver_.layer.render_pose[1].position.z, -0.25f - 0.032f, 1e-5);
}

TEST_F(HeadsetOpenXr, TheHandPointsFromTheAimPoseAndIsHeldAtTheGrip) {
  // The scripted hand is where the controller points from; the runtime
  // holds its grip 4 cm behind and 3 cm below that, pitched 40 degrees up.
  Script("view_size 16 16\nframe 1\nhand right 0.3 1.1 -0.5 0 0 0 1 3\n");
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_EQ(Plain_Frame(), 1);
  ASSERT_EQ(Plain_Frame(), 1);
  const Headset_Tracking& t = driver_.tracking;
  ASSERT_EQ(t.hand_status[1], 3u);
  EXPECT_NEAR(t.hand[1].position.y, 1.1f, 1e-5);
  EXPECT_NEAR(t.hand[1].position.z, -0.5f, 1e-5);
  EXPECT_NEAR(t.hand[1].orientation.w, 1.0f, 1e-5);
  ASSERT_EQ(t.grip_status[1], 3u);
  EXPECT_NEAR(t.grip[1].position.x, 0.3f, 1e-5);
  EXPECT_NEAR(t.grip[1].position.y, 1.07f, 1e-5);
  EXPECT_NEAR(t.grip[1].position.z, -0.46f, 1e-5);
  EXPECT_NEAR(t.grip[1].orientation.x, 0.34202f, 1e-4);
}

TEST_F(HeadsetOpenXr, EachFramesEyesAreTheViewsTheRuntimeLocatesForIt) {
  // From the runtime's frame 2 on, each eye is turned 10 degrees outwards
  // and sees a quarter more of the room, as canted displays and a field of
  // view that changes would give.
  Script("view_size 16 16\nframe 2\nviews 10 1.25\n");
  ASSERT_NO_FATAL_FAILURE(Open());
  const float half_turn = std::sin(5.0f * 3.14159265f / 180.0f);
  for (int f = 0; f < 4; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    ASSERT_EQ(Plain_Frame(), 1) << driver_.failed_in << ": " << driver_.error.text;
    const bool turned = f >= 2;
    EXPECT_EQ(driver_.tracking.eyes_located, 1);
    EXPECT_NEAR(driver_.layer.fov[0].left, turned ? 1.4875f : 1.19f, 1e-4);
    EXPECT_NEAR(driver_.layer.fov[1].up, turned ? 1.6625f : 1.33f, 1e-4);
    EXPECT_NEAR(driver_.layer.render_pose[0].orientation.y, turned ? half_turn : 0.0f, 1e-5);
    EXPECT_NEAR(driver_.layer.render_pose[1].orientation.y, turned ? -half_turn : 0.0f, 1e-5);
    EXPECT_NEAR(driver_.layer.render_pose[1].position.x, 0.032f, 1e-5);
  }
  // The start's description keeps the views of the start.
  EXPECT_NEAR(driver_.desc.default_fov[0].left, 1.19f, 1e-3);
}

TEST_F(HeadsetOpenXr, NoFrameWaitsBeforeTheFirstDrawAndALateReadyStartsTheFrames) {
  // Long enough for the first frames to come before it on a loaded machine.
  Script("view_size 16 16\nready_after " + std::to_string(static_cast<int>(1000 * testkit::Patience())) + "\n");
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_EQ(harness_.Log().find("wait "), std::string::npos) << harness_.Log();
  // Until the runtime is ready the frames go by the clock and are refused;
  // then they are shown.
  bool refused = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(30.0 * testkit::Patience());
  while (driver_.session_status != 0x7 && std::chrono::steady_clock::now() < until) {
    ASSERT_EQ(Plain_Frame(), 1) << driver_.failed_in << ": " << driver_.error.text;
    if (driver_.failed_in == "ovr_SubmitFrame") {
      EXPECT_EQ(driver_.error.result, HEADSET_ERROR_NOT_RUNNING);
      refused = true;
    }
  }
  EXPECT_TRUE(refused);
  EXPECT_EQ(driver_.session_status, 0x7);
}

TEST_F(HeadsetOpenXr, AnotherThreadsCallGoesOnWhileTheFrameWaits) {
  // One frame a second: the first frame's wait lasts about a second.
  Script("view_size 16 16\nrate 1\n");
  ASSERT_NO_FATAL_FAILURE(Open());
  std::atomic<int> vibrated{0};
  std::string log_after;
  std::thread worker([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(30.0 * testkit::Patience());
    while (harness_.Log().find("wait 0") == std::string::npos && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    vibrated = ovr_SetControllerVibration(driver_.session, HEADSET_CONTROLLER_RIGHT, 0.0f, 0.5f) == HEADSET_SUCCESS ? 1 : -1;
    log_after = harness_.Log();
  });
  ASSERT_EQ(Plain_Frame(), 1) << driver_.failed_in << ": " << driver_.error.text;
  worker.join();
  EXPECT_EQ(vibrated, 1);
  EXPECT_NE(log_after.find("haptic right 0.5"), std::string::npos) << log_after;
  EXPECT_EQ(log_after.find("waited 0"), std::string::npos) << "the vibration waited for the frame:\n" << log_after;
}

TEST_F(HeadsetOpenXr, VibrationLastsUntilZeroByRenewal) {
  Script("view_size 16 16\n");
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_EQ(Plain_Frame(), 1);
  ASSERT_EQ(ovr_SetControllerVibration(driver_.session, HEADSET_CONTROLLER_RIGHT, 0.0f, 0.5f), HEADSET_SUCCESS);
  ASSERT_EQ(Plain_Frame(), 1);
  ASSERT_EQ(Plain_Frame(), 1);
  ASSERT_EQ(ovr_SetControllerVibration(driver_.session, HEADSET_CONTROLLER_RIGHT, 0.0f, 0.0f), HEADSET_SUCCESS);
  ASSERT_EQ(Plain_Frame(), 1);
  std::istringstream log(harness_.Log());
  int applied = 0, stopped = 0, after_stop = 0;
  for (std::string line; std::getline(log, line);) {
    if (line.rfind("haptic right 0.500000", 0) == 0) (stopped ? after_stop : applied)++;
    if (line == "haptic right stop") ++stopped;
  }
  EXPECT_EQ(applied, 3);  // the call and the two frames after it
  EXPECT_EQ(stopped, 1);
  EXPECT_EQ(after_stop, 0);
}

TEST_F(HeadsetOpenXr, TwoSessionsOneAfterTheOther) {
  Script("view_size 16 12\n");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("session " + std::to_string(round));
    ASSERT_NO_FATAL_FAILURE(Open());
    for (int f = 0; f < 2; ++f) {
      ASSERT_EQ(driver_.Frame([](const Mode_Driver::Eye_Draw& d) { Draw_Top_Band(d.viewport.h, 3, 0, 0, 1); }), 1)
          << driver_.failed_in << ": " << driver_.error.text;
      EXPECT_EQ(driver_.session_status, 0x7);
    }
    driver_.Close();
    EXPECT_EQ(ovr_GetTimeInSeconds(), 0.0);
    EXPECT_EQ(harness_.Captured(1, 1).Band_Rows(0x0000FFu), 3);
    harness_.Clear_Captures();
  }
  const std::string log = harness_.Log();
  std::size_t sessions = 0;
  for (std::size_t at = log.find("session destroyed"); at != std::string::npos; at = log.find("session destroyed", at + 1))
    ++sessions;
  EXPECT_EQ(sessions, 2u);
}

TEST_F(HeadsetOpenXr, NoHeadsetFailsTheSessionCreate) {
  expect_refusals_ = true;
  Script("headset absent\n");
  EXPECT_EQ(driver_.Open(), 0);
  EXPECT_EQ(driver_.failed_in, "ovr_Create");
  EXPECT_EQ(driver_.error.result, HEADSET_ERROR_NO_HEADSET);
  EXPECT_NE(std::string(driver_.error.text).find("XR_ERROR_FORM_FACTOR_UNAVAILABLE"), std::string::npos)
      << driver_.error.text;
}

TEST_F(HeadsetOpenXr, AnOffScreenContextIsRefusedWithAClearText) {
  Script("view_size 16 16\n");
  Gl_Target t;
  const int number = Gl_Format_Choose(t, Gl_Format_Request{});
  ASSERT_EQ(Gl_Format_Set(t, number), 1);
  Gl_Context* off = Gl_Context_Create(t, number);
  ASSERT_NE(off, nullptr);
  ASSERT_EQ(Gl_Context_Make_Current(off), 1);
  EXPECT_EQ(driver_.Open(), 0);
  EXPECT_EQ(driver_.failed_in, "ovr_Create");
  EXPECT_EQ(driver_.error.result, HEADSET_ERROR_NO_GL_CONTEXT);
  EXPECT_NE(std::string(driver_.error.text).find("off-screen (EGL)"), std::string::npos) << driver_.error.text;
  ASSERT_EQ(Gl_Context_Make_Current(context_), 1);
  EXPECT_EQ(Gl_Context_Destroy(off), 1);
}

TEST_F(HeadsetOpenXr, AMissingOrBrokenManifestTakesTheStartFailure) {
  struct Case {
    const char* why;
    const char* manifest;  // NULL: no file
  };
  const Case cases[] = {
      {"no manifest file", nullptr},
      {"not JSON", "{ this is not json"},
      {"another file format version", "{\"file_format_version\": \"9.0.0\", \"runtime\": {\"library_path\": \"./x.so\"}}"},
      {"a library that is not there",
       "{\"file_format_version\": \"1.0.0\", \"runtime\": {\"library_path\": \"./no_such_runtime.so\"}}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string path = (dir_.path() / "broken.json").string();
    std::filesystem::remove(path);
    if (c.manifest != nullptr) dir_.write("broken.json", c.manifest);
    setenv("XR_RUNTIME_JSON", path.c_str(), 1);
    EXPECT_EQ(driver_.Open(), 0);
    EXPECT_EQ(driver_.failed_in, "ovr_Initialize");
    EXPECT_EQ(driver_.error.result, HEADSET_ERROR_RUNTIME_NOT_FOUND);
    EXPECT_EQ(std::string(driver_.error.text).rfind("headset runtime not found: ", 0), 0u) << driver_.error.text;
    driver_.Close();
  }
}

TEST_F(HeadsetOpenXr, TheValidationLayerReportsWhatItFinds) {
  // The harness's "no findings" means something only if the layer runs and
  // writes its findings where the tests read them.
  harness_.Provoke_Finding();
  EXPECT_NE(harness_.Validation_Findings(), "");
  harness_.Forget_Findings();
}

}  // namespace
