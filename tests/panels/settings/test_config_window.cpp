// The configuration window in the headless window layer over fake pages:
// built with one window per tab and per page, switched by its tab strip,
// "Apply & Save" applying every page, writing the user configuration script
// and closing, "Cancel" closing without applying, a folder that cannot be
// written keeping the window open, and the pointer, wheel and keys reaching
// the page under the cursor.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "panels/settings/config_window.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_synth.h"
#include "platform/window/win_window.h"
#include "support/utilcore/identity.h"
#include "tests/panels/settings/config_fakes.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace {

using configtest::Calls;

bool Called(const std::string& call) { return std::find(Calls().begin(), Calls().end(), call) != Calls().end(); }
int Count(const std::string& prefix) {
  return int(std::count_if(Calls().begin(), Calls().end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

class Config_Window_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Win_Init("headless"), 1);
    // The pressed button's release timer runs on the test's clock: a run
    // slowed by a loaded machine would otherwise see it released before it
    // looked.
    Win_Clock_Set_Manual(0);
    ASSERT_EQ(Config_Create(), 1);
    saved_prog = Prog_Name;
    (void)Prog_Name_Set("vorlan_main");
    ASSERT_EQ(Application_Path_Set(dir.dir().c_str()), 1);
    configtest::Pages() = {{"101 BASIC", 60}, {"102 BASIC", 40}, {"201 3D", 50}};
    table.Install();
    ASSERT_EQ(Config_Open(), 1);
    ASSERT_NE(Config_Window(), nullptr);
    Pump();
  }
  void TearDown() override {
    (void)Config_Exit();
    (void)Application_Path_Set(nullptr);
    (void)Prog_Name_Set(saved_prog.c_str());
    Win_Shutdown();
  }

  static void Pump() {
    Win_Msg msg;
    while (Win_Peek_Message(&msg, nullptr, 0, 0, PM_REMOVE)) Win_Dispatch_Message(&msg);
  }
  // A left click on a widget of the top-level window (widgets count y up).
  static void Click(const Tools& widget) {
    Win_Handle w = Config_Window();
    Win_Rect r;
    Win_Get_Client_Rect(w, &r);
    const int x = widget.X + widget.W / 2, y = r.Height() - 1 - (widget.Y + widget.H / 2);
    Win_Synth_Mouse_Move(w, x, y);
    Win_Synth_Mouse_Button(w, Win_Button::Left, true, x, y);
    Win_Synth_Mouse_Button(w, Win_Button::Left, false, x, y);
    Pump();
  }
  // Runs the queue until the pressed button is released (on its timer).
  static void Until_Released(int which) {
    (void)Win_Clock_Advance(CONFIG_RELEASE_MS);
    (void)Win_Modal_Loop([which] { return Config_Window() == nullptr || Config_Button(which).Value == 0; });
  }

  testkit::Temp_Dir dir;
  std::string saved_prog;
  configtest::Config_Table table;
};

TEST_F(Config_Window_Test, EachTabAndPageHasItsWindowAndTheFirstTabIsShown) {
  EXPECT_EQ(Win_Get_Text(Config_Window()), "Vorlanworks Configuration");
  ASSERT_NE(Config_Window_Of(0), nullptr);
  ASSERT_NE(Config_Window_Of(1), nullptr);
  EXPECT_EQ(Config_Window_Of(2), nullptr);
  for (int k : {0, 1, 2}) {
    EXPECT_TRUE(Called("Ctrl_Create " + std::to_string(k)));
    EXPECT_TRUE(Called("Ctrl_Open " + std::to_string(k) + " 0"));
    EXPECT_TRUE(Called("Ctrl_Register " + std::to_string(k) + " colour"));
  }
  EXPECT_EQ(Config_Strip().Count, 2);
  EXPECT_EQ(Config_Current_Tab(), 0);
  EXPECT_TRUE(Called("Ctrl_Show 0") && Called("Ctrl_Show 1") && Called("Ctrl_Hide 2"));
  EXPECT_NE(Win_Is_Visible(Config_Window_Of(0)), 0);
  EXPECT_EQ(Win_Is_Visible(Config_Window_Of(1)), 0);
  // The second page of the first tab sits below the first: 61 high, then
  // the spacing less one.
  Win_Rect first, second;
  ASSERT_NE(Win_Get_Window_Rect(Config_Window_Of(0, 0), &first), 0);
  ASSERT_NE(Win_Get_Window_Rect(Config_Window_Of(0, 1), &second), 0);
  EXPECT_EQ(first.Height(), 61);
  EXPECT_EQ(second.top - first.top, 61 + 6 - 1);

  // The second tab chosen on the strip: its page shown and drawn.
  Calls().clear();
  Click(*Config_Strip().Item[1]);
  EXPECT_EQ(Config_Current_Tab(), 1);
  EXPECT_TRUE(Called("Ctrl_Show 2") && Called("Ctrl_Draw 2"));
  EXPECT_TRUE(Called("Ctrl_Hide 0") && Called("Ctrl_Hide 1"));
  EXPECT_NE(Win_Is_Visible(Config_Window_Of(1)), 0);
  EXPECT_EQ(Win_Is_Visible(Config_Window_Of(0)), 0);
}

TEST_F(Config_Window_Test, ApplyAndSaveAppliesWritesTheUserScriptAndCloses) {
  Calls().clear();
  Click(Config_Button(1));
  EXPECT_EQ(Count("Script_Save"), 6);  // three to apply, three to write
  EXPECT_TRUE(Called("Script_Save 0 apply") && Called("Script_Save 2 file"));
  EXPECT_EQ(Config_Button(1).Value, 1);  // shown pressed until its timer
  Until_Released(1);
  EXPECT_EQ(Config_Window(), nullptr);
  const std::string path = dir.dir() + "vorlan_ini.scp";
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_GT(std::filesystem::file_size(path), 100u);
  // Open again: built anew.
  ASSERT_EQ(Config_Open(), 1);
  EXPECT_NE(Config_Window(), nullptr);
}

TEST_F(Config_Window_Test, CancelClosesWithoutApplyingAndApplyKeepsTheWindow) {
  Calls().clear();
  Click(Config_Button(0));
  EXPECT_EQ(Count("Script_Save"), 3);
  EXPECT_EQ(Count("Script_Save") - Count("Script_Save 0 apply") - Count("Script_Save 1 apply") -
                Count("Script_Save 2 apply"),
            0);
  Until_Released(0);
  EXPECT_NE(Config_Window(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(dir.dir() + "vorlan_ini.scp"));
  Calls().clear();
  Click(Config_Button(2));
  EXPECT_EQ(Config_Window(), nullptr);
  EXPECT_EQ(Count("Script_Save"), 0);
}

TEST_F(Config_Window_Test, AFolderThatCannotBeWrittenKeepsTheWindowOpen) {
  testkit::Capture_Sink sink;
  ASSERT_EQ(Application_Path_Set((dir.dir() + "missing/").c_str()), 1);
  Click(Config_Button(1));
  Until_Released(1);
  EXPECT_NE(Config_Window(), nullptr);
  EXPECT_TRUE(sink.contains(2, "Unable to open file!"));
}

TEST_F(Config_Window_Test, ThePageUnderTheCursorGetsPointerWheelAndKeys) {
  const Win_Handle page = Config_Window_Of(0, 0);
  ASSERT_NE(page, nullptr);
  Calls().clear();
  // Positions reach the page counted from its bottom (61 high).
  Win_Synth_Mouse_Move(page, 10, 5);
  Pump();
  EXPECT_TRUE(Called("Ctrl_Motion 0 0 10,55"));
  EXPECT_TRUE(Called("Ctrl_Leave 1"));  // the other page of the tab
  EXPECT_FALSE(Called("Ctrl_Leave 0"));
  Win_Synth_Mouse_Button(page, Win_Button::Left, true, 10, 5);
  Win_Synth_Mouse_Button(page, Win_Button::Left, false, 10, 5);
  Pump();
  EXPECT_TRUE(Called("Ctrl_Click 0 18"));  // a press with the left button held
  EXPECT_TRUE(Called("Ctrl_Click 0 0"));

  // Half a notch does nothing yet; the second half scrolls one step.
  Win_Synth_Wheel(page, 60);
  Pump();
  EXPECT_EQ(Count("Ctrl_Scroll"), 0);
  Win_Synth_Wheel(page, 60);
  Pump();
  EXPECT_TRUE(Called("Ctrl_Scroll 0 1"));

  // Keys go to the page that last had the cursor; Escape closes the window.
  (void)Win_Set_Active_Window(Config_Window());
  (void)Win_Synth_Key('a', true);
  (void)Win_Synth_Key('a', false);
  Pump();
  EXPECT_EQ(Count("Ctrl_Key 0"), 1);
  (void)Win_Synth_Key(0xFF1B, true);  // Escape
  (void)Win_Synth_Key(0xFF1B, false);
  Pump();
  EXPECT_EQ(Config_Window(), nullptr);
}

}  // namespace
