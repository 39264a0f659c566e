// The desktop Camera tab's folder line: a typed folder gets its '/', a
// missing one is made only on "Yes", and one that cannot be made is said
// and leaves the camera folder as it was.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/model/model_ui.h"
#include "tests/core/model/fake_variables.h"
#include "tests/testkit/answering_ui.h"
#include "tests/widgets/tools_fixture.h"
#include "vr/modes/common/edit_config.h"
#include "vr/modes/volume/volume_camera.h"
#include "vr/modes/volume/volume_config_camera.h"
#include "vr/modes/volume/volume_state.h"
#include "widgets/buttons.h"
#include "widgets/texts.h"
#include "widgets/valuators.h"

namespace {

// Checks how a folder name typed for the camera is accepted or refused, first by calling the
// handler directly and then through the tab's own widgets. Each test gets a fresh temporary
// directory as the current camera folder and a scripted dialog that records every question and
// gives the answers queued beforehand, so answers must be set before the call that asks. The
// derived fixture adds a headless window and sends clicks, keys and the wheel to the tab.
// Settings, camera folder, dialog and mouse handler are global, so set-up resets them and
// tear-down detaches what points into the fixture.
class Volume_Config_Camera : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vorlan_camera_tab_XXXXXX";
    // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
    // array.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    // The closing '/' matches the form Folder() returns, which lets the tests compare the two
    // strings directly.
    dir_ = std::string(pattern) + "/";
    volume_vr::Set = volume_vr::Settings{};
    ASSERT_TRUE(volume_camera::Folder_Set(dir_.c_str()));
    Model_Ui_Install(&ui_);
  }
  void TearDown() override {
    // The installed pointer refers to a member of this fixture, so it is withdrawn before the
    // fixture is destroyed.
    Model_Ui_Install(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  testkit::Answering_Ui ui_;
  std::string dir_;
};

TEST_F(Volume_Config_Camera, AMissingFolderIsMadeOnlyOnYes) {
  const std::string wanted = dir_ + "shots";
  ui_.answers = {0};  // "No"
  volume_config_camera::Typed(wanted.c_str());
  ASSERT_EQ(ui_.asked.size(), 1u);
  EXPECT_EQ(ui_.asked[0].title, "Querry");
  EXPECT_EQ(ui_.asked[0].caption, "Invalid Directory");
  // The path was typed without a closing '/', yet the question quotes it with one: the slash is
  // added before asking.
  EXPECT_NE(ui_.asked[0].text.find("\"" + wanted + "/\""), std::string::npos) << ui_.asked[0].text;
  EXPECT_FALSE(std::filesystem::exists(wanted));
  EXPECT_EQ(volume_camera::Folder(), dir_);

  ui_.answers = {1};  // "Yes"
  volume_config_camera::Typed(wanted.c_str());
  EXPECT_TRUE(std::filesystem::is_directory(wanted));
  EXPECT_EQ(volume_camera::Folder(), wanted + "/");

  // A folder that exists is taken without a question.
  volume_config_camera::Typed(dir_.c_str());
  // The record runs on through the test: one question for "No", one for "Yes", and none added
  // here.
  EXPECT_EQ(ui_.asked.size(), 2u);
  EXPECT_EQ(volume_camera::Folder(), dir_);
}

TEST_F(Volume_Config_Camera, AFolderThatCannotBeMadeIsSaidAndTheOldOneKept) {
  // A regular file stands where a parent directory is needed, so creating "plain/shots/" must
  // fail. The temporary stream closes at the end of the statement, before the path is tried.
  std::ofstream(dir_ + "plain") << "x";
  // The first answer agrees to create the folder, the second closes the error message that
  // follows.
  ui_.answers = {1, 0};
  volume_config_camera::Typed((dir_ + "plain/shots/").c_str());
  ASSERT_EQ(ui_.asked.size(), 2u);
  EXPECT_EQ(ui_.asked[1].title, "ERROR!");
  EXPECT_EQ(ui_.asked[1].caption, "ERROR Creating Directory");
  EXPECT_EQ(volume_camera::Folder(), dir_);
}

// The tab itself on a headless window, driven by synthetic mouse input
// and keys as the dialog hands them on.
constexpr int Cam_Desk_W = 600, Cam_Desk_H = 700;

// The base set-up runs first because the folder line must show the temporary directory. Tear-down
// goes in reverse: handler, window, then the base.
class Volume_Config_Camera_Tab : public Volume_Config_Camera {
 protected:
  void SetUp() override {
    Volume_Config_Camera::SetUp();
    fake_.Add("$INTERFACE_SIZE", &interface_size_);
    ASSERT_EQ(Win_Init("headless"), 1);
    Win_Class cls;
    cls.name = "EDIT_CONFIG_CAMERA";
    cls.proc = wtest::Panel_Proc;
    ASSERT_EQ(Win_Register_Class(cls), 1);
    win_ = Win_Create_Window("EDIT_CONFIG_CAMERA", "camera", WS_POPUP | WS_VISIBLE, 0, 0, 0, Cam_Desk_W, Cam_Desk_H,
                             nullptr, 0, nullptr);
    ASSERT_NE(win_, nullptr);
    Pump();
    // The handler is global and captures this fixture, so TearDown has to clear it. Presses go to
    // click, other events to motion.
    wtest::Handler() = [this](int event) {
      if ((event & Mouse_Event_Mask) == Mouse_Press)
        (void)Edit_Config_Camera().click(win_, event, 0, 0);
      else
        (void)Edit_Config_Camera().motion(win_, event, 0, 0);
    };
    ASSERT_EQ(Edit_Config_Camera().layout(win_, 10, 40, Cam_Desk_W - 20, 600, Colors()), 1);
    ASSERT_EQ(Edit_Config_Camera().enter(), 1);
    ASSERT_EQ(Edit_Config_Camera().draw(win_), 1);
  }
  void TearDown() override {
    wtest::Handler() = nullptr;
    Win_Shutdown();
    Volume_Config_Camera::TearDown();
  }
  void Pump() {
    Win_Msg msg;
    while (Win_Peek_Message(&msg, nullptr, 0, 0, PM_REMOVE)) Win_Dispatch_Message(&msg);
  }
  void Click(const Tools& t) {
    // Widgets count y from the bottom, synthetic mouse input from the top. With Y 40 and H 20 the
    // centre is 50, giving 700 - 1 - 50 = 649.
    const int x = t.X + t.W / 2, y = Cam_Desk_H - 1 - (t.Y + t.H / 2);
    Win_Synth_Mouse_Move(win_, x, y);
    Win_Synth_Mouse_Button(win_, Win_Button::Left, true, x, y);
    Win_Synth_Mouse_Button(win_, Win_Button::Left, false, x, y);
    Pump();
    (void)Edit_Config_Camera().draw(win_);
  }

  coretest::Fake_Variables fake_;
  std::uint8_t interface_size_ = 2;
  Win_Handle win_ = nullptr;
};

TEST_F(Volume_Config_Camera_Tab, ControlsChangeTheCameraSettings) {
  // The view points at the live widgets, so values read through it later reflect the clicks.
  const volume_config_camera::View v = volume_config_camera::Now();
  ASSERT_NE(v.format, nullptr);
  EXPECT_STREQ(v.format[2].Name, "PNG");
  EXPECT_STREQ(v.camera[1].Name, "Enable");
  EXPECT_EQ(v.size[1].Value, 1);
  EXPECT_EQ(v.format[0].X, 10 + 150) << "the labels' column for interface size 2";
  EXPECT_STREQ(v.folder_line->Input_Line, dir_.c_str()) << "the line shows the camera folder";

  Click(v.format[2]);
  EXPECT_EQ(volume_vr::Set.camera_format, 2);
  Click(v.size[3]);
  EXPECT_EQ(volume_vr::Set.camera_width, 3072);
  EXPECT_EQ(volume_vr::Set.camera_height, 2048);
  EXPECT_EQ(v.size[3].Value, 1);
  EXPECT_EQ(v.size[1].Value, 0);
  Click(v.show[1]);
  EXPECT_EQ(volume_vr::Set.camera_flags & volume_vr::Camera_Tools, 0);
  // The camera is taken up first, so that finding it out of the hand afterwards shows that
  // switching off put it down.
  volume_camera::Take();
  Click(v.camera[0]);
  EXPECT_EQ(volume_vr::Set.camera_flags & volume_vr::Camera_On, 0);
  EXPECT_FALSE(volume_camera::In_Hand()) << "switched off, the camera is put down";
  Click(v.camera[1]);
  EXPECT_NE(volume_vr::Set.camera_flags & volume_vr::Camera_On, 0);

  // The wheel over the zoom.
  const float fov = volume_vr::Set.camera_fov;
  const int zx = v.zoom->X + v.zoom->W / 2, zy = Cam_Desk_H - 1 - (v.zoom->Y + v.zoom->H / 2);
  Win_Synth_Mouse_Move(win_, zx, zy);
  Pump();
  EXPECT_EQ(Edit_Config_Camera().scroll(win_, -3, zx, zy), 1);
  EXPECT_NE(volume_vr::Set.camera_fov, fov);
}

TEST_F(Volume_Config_Camera_Tab, AFolderTypedAndEnteredIsAskedAbout) {
  const volume_config_camera::View v = volume_config_camera::Now();
  Click(*v.folder_line);
  const std::string wanted = dir_ + "typed";
  // Sends one backspace more than the folder has characters, so the new path does not follow
  // remains of the old.
  for (std::size_t i = 0; i <= dir_.size(); ++i) (void)Edit_Config_Camera().key(win_, 8, 0, 0);
  for (char c : wanted) (void)Edit_Config_Camera().key(win_, static_cast<unsigned char>(c), 0, 0);
  ui_.answers = {1};
  EXPECT_EQ(Edit_Config_Camera().key(win_, 13, 0, 0), 1);
  ASSERT_EQ(ui_.asked.size(), 1u);
  EXPECT_EQ(ui_.asked[0].caption, "Invalid Directory");
  EXPECT_EQ(volume_camera::Folder(), wanted + "/");
  EXPECT_STREQ(v.folder_line->Input_Line, (wanted + "/").c_str());
}

}  // namespace
