// The general windows on the headless layer: creation rectangles from the
// fixed metrics, docked <-> floating by restyling the same windows, the
// module panels and the refused close requests.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/view/vorlan_window.h"
#include "core/services/progress_strip.h"
#include "host/windows/general_windows.h"
#include "host/windows/menu_bar.h"
#include "host/startup/startup.h"
#include "host/windows/text_window.h"
#include "host/windows/window_placement.h"
#include "host/windows/window_set.h"
#include "host/input/input_routing.h"
#include "platform/canvas/canvas_bracket.h"
#include "platform/canvas/canvas_draw.h"
#include "platform/window/win_keys.h"
#include "platform/window/win_surface.h"
#include "host_test_support.h"
#include "tests/testkit/capture_sink.h"

namespace {

// Takes a size and stores edges: R(791, 56, 351, 736) has its right edge at 1142 and its bottom at
// 792.
Win_Rect R(int x, int y, int w, int h) { return Win_Rect{x, y, x + w, y + h}; }

// Compares corner and size separately, so a failure tells a moved window from a resized one, and
// the label tells which window it was.
void Expect_Rect(const Win_Rect& got, const Win_Rect& want, const char* what) {
  EXPECT_EQ(got.left, want.left) << what;
  EXPECT_EQ(got.top, want.top) << what;
  EXPECT_EQ(got.Width(), want.Width()) << what;
  EXPECT_EQ(got.Height(), want.Height()) << what;
}

// A failed query is reported without stopping the test, because a function that returns a value
// can not use the ASSERT forms.
Win_Rect Rect_Of(Win_Handle w) {
  Win_Rect r;
  EXPECT_EQ(Win_Get_Window_Rect(w, &r), 1);
  return r;
}

// A headless main window of 1150 x 800 at (0, 0) with the program's own
// procedure and the interface variables at their start values.
class General_Windows : public ::testing::Test {
 protected:
  // The variables are registered before the main window is created, because that window runs the
  // program's own procedure, which writes its position and size into them.
  void SetUp() override {
    vars_.Add("$INTERFACE_FLOATING", &floating_, 0x8010);
    vars_.Add("$INTERFACE_TOOL_WIDTH", &tool_width_, Var_Short);
    vars_.Add("$INTERFACE_TEXT_HEIGHT", &text_height_, Var_Short);
    vars_.Add("$INTERFACE_MENU_HEIGHT", &menu_height_, Var_Short);
    // Registered by the address of the pointer, so a test changes the current window by assigning
    // cur_ptr_.
    vars_.Add("$WINDOW_CUR", &cur_ptr_, 0x2000);
    for (auto& [name, value] : window_vars_) vars_.Add(name.c_str(), &value, Var_Int);
    ASSERT_EQ(Win_Init("headless"), 1);
    Win_Class cls;
    cls.name = "GENERAL TEST MAIN";
    cls.proc = WndProc_Main;
    ASSERT_EQ(Win_Register_Class(cls), 1);
    // Stored in the program's global handle, which the code under test and the tests both use.
    hwnd = Win_Create_Window("GENERAL TEST MAIN", "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 1150, 800,
                             nullptr, 0, nullptr);
    ASSERT_NE(hwnd, nullptr);
    cur_ = std::make_unique<Vorlan_Window>();
    cur_ptr_ = cur_.get();
  }
  // The windows are shut down first, while the variables and the current window still exist. The
  // handles, placement and text state kept outside the fixture are then dropped; otherwise the
  // next test would find windows recorded as already made and create none.
  void TearDown() override {
    Win_Shutdown();
    hwnd = nullptr;
    Main_General_Windows_Forget();
    Main_Placement_Reset();
    Main_Text_Reset();
    // Cleared before the object is released, so the registered variable does not point at a
    // deleted window.
    cur_ptr_ = nullptr;
    cur_.reset();
  }
  // A name missing from the table throws here, where the index operator would add it with the
  // value 0.
  int Var(const char* name) { return window_vars_.at(name); }

  hosttest::Fake_Vars vars_;
  std::uint8_t floating_ = 0;
  // With a tool width of 350 the right column starts at 792, one further than the 791 of the
  // geometry test, where the width is 351; both end at 1142.
  std::int16_t tool_width_ = 350, text_height_ = 150, menu_height_ = 26;
  std::unique_ptr<Vorlan_Window> cur_;
  Vorlan_Window* cur_ptr_ = nullptr;
  // The variables hold the addresses of these values. A map keeps its entries in place, so the
  // addresses stay good as long as the fixture lives.
  std::map<std::string, std::int32_t> window_vars_{
      {"$WINDOW_MAIN_POS_X", 0}, {"$WINDOW_MAIN_POS_Y", 0}, {"$WINDOW_MAIN_DIM_X", 0}, {"$WINDOW_MAIN_DIM_Y", 0},
      {"$WINDOW_TEXT_POS_X", 0}, {"$WINDOW_TEXT_POS_Y", 0}, {"$WINDOW_TEXT_DIM_X", 0}, {"$WINDOW_MODE_POS_X", 0},
      {"$WINDOW_MODE_POS_Y", 0}, {"$WINDOW_MODE_DIM_X", 0}, {"$WINDOW_TOOL_POS_X", 0}, {"$WINDOW_TOOL_POS_Y", 0},
      {"$WINDOW_TOOL_DIM_X", 0}};
};

// Open drop-downs take Escape first: typed in the console (the Modes
// drop-down stays open over it after a choice), the key closes the
// drop-down, and the console does not take it as a request to close it.
TEST_F(General_Windows, EscapeInTheConsoleClosesAnOpenDropDownFirst) {
  ASSERT_EQ(Main_Create_Window_RGB(hwnd, nullptr), 1);
  // Opened after the windows are created, so it holds only what the key presses report.
  testkit::Capture_Sink sink;
  Main_Menu_Open(3);
  ASSERT_EQ(Main_Menu_Open_Index(), 3);
  // Sends the key press and then the character it produces, as a real Escape would. Sent messages
  // are handled at once but posted ones wait in the queue, so the queue is emptied before anything
  // is checked; a close request posted by the console would otherwise be missed.
  const auto escape = [] {
    Win_Send_Message(Main_Windows.text, WM_KEYDOWN, VK_ESCAPE, 0);
    Win_Send_Message(Main_Windows.text, WM_CHAR, 27, 0);
    Win_Msg posted;
    while (Win_Peek_Message(&posted, nullptr, 0, 0, PM_REMOVE)) (void)Win_Dispatch_Message(&posted);
  };
  escape();
  // An index of -1 means that no drop-down is open.
  EXPECT_EQ(Main_Menu_Open_Index(), -1) << "the drop-down stayed open";
  EXPECT_FALSE(sink.contains(Level_Report, "Sorry, you can not close the text window!"));
  // With no drop-down open the console answers as it always did.
  escape();
  // The same keys now reach the console's own handling, which shows that the silence before came
  // from the open drop-down and not from a console that ignores Escape.
  EXPECT_TRUE(sink.contains(Level_Report, "Sorry, you can not close the text window!"));
}

}  // namespace

// Needs no fixture: the rectangles are computed from the main window's rectangle and the sizes
// passed in, and no window is created.
TEST(General_Geometry, CreationRectanglesFromFixedMetrics) {
  // With the tool width at 0 the control windows are 351 wide.
  General_Geometry g = Main_General_Geometry(R(0, 0, 1150, 800), 0, 0, false);
  EXPECT_EQ(g.w, 351);
  EXPECT_EQ(g.m, 26);
  // The menu bar's 1134 is the main window's 1150 less 16 for the frame. Docked, the control
  // column takes 351 of it and leaves 783 for the image area.
  Expect_Rect(g.ima, R(0, 26, 783, 736), "image area docked");
  Expect_Rect(g.mode, R(791, 755, 351, 32), "mode");
  Expect_Rect(g.tool, R(791, 755, 351, 32), "tool");
  Expect_Rect(g.text, R(791, 56, 351, 736), "text");
  Expect_Rect(g.prog, R(0, 0, 351, 10), "progress strip");
  Expect_Rect(g.menu, R(0, 0, 1134, 26), "menu bar");
  Expect_Rect(g.submenu, R(8, 52, 40, 40), "drop-downs");
  // Floating, the column no longer takes room, so the image area gets 1133, one less than the menu
  // bar's width. Its corner and height do not change.
  Expect_Rect(Main_General_Geometry(R(0, 0, 1150, 800), 0, 0, true).ima, R(0, 26, 1133, 736), "image area floating");
}

TEST_F(General_Windows, CreatedOnceWithTitlesAndDockedStyle) {
  ASSERT_EQ(Main_Create_Window_RGB(hwnd, nullptr), 1);
  // A copy of the handles, to compare with after the second creation call.
  Main_General_Windows created = Main_Windows;
  ASSERT_NE(Main_Windows.text, nullptr);
  EXPECT_EQ(Win_Get_Text(Main_Windows.text), "Vorlan-5 Text Feedback");
  EXPECT_EQ(Win_Get_Text(Main_Windows.mode), "Vorlan-5 Mode Controls");
  EXPECT_EQ(Win_Get_Text(Main_Windows.tool), "Vorlan-5 Tool Controls");
  EXPECT_EQ(Win_Get_Class_Name(Main_Windows.ima), "IMA");
  EXPECT_EQ(Win_Get_Id(Main_Windows.ima), 100);
  EXPECT_EQ(Win_Get_Id(Main_Windows.menu), 1100);
  ASSERT_NE(Window_Progress, nullptr);
  // The progress strip lives inside the text window, and the progress service must point at that
  // same window to draw in it.
  EXPECT_EQ(Win_Get_Parent(Window_Progress), Main_Windows.text);
  EXPECT_EQ(Progress_Vorlan.window, Window_Progress);
  // Docked windows carry no caption; the float message adds it later.
  EXPECT_EQ(Win_Get_Style(Main_Windows.text) & WS_CAPTION, 0u);
  ASSERT_EQ(Main_Create_Window_RGB(hwnd, nullptr), 1);  // nothing is made twice
  EXPECT_EQ(Main_Windows.text, created.text);
  EXPECT_EQ(Main_Windows.submenu[3], created.submenu[3]);
}

TEST_F(General_Windows, DockedFloatingDockedRestylesTheSameWindows) {
  ASSERT_EQ(Main_Create_Window_RGB(hwnd, nullptr), 1);
  // Kept so that the later checks prove that the same windows were restyled and not replaced.
  const Main_General_Windows made = Main_Windows;
  Win_Rect client;
  ASSERT_EQ(Win_Get_Client_Rect(hwnd, &client), 1);
  ASSERT_EQ(Main_Place_Windows(hwnd, client.Width(), client.Height()), 1);
  // No module (index 0xFFFF) and no tool: the text window takes the column.
  Expect_Rect(Rect_Of(made.text), R(792, 56, 350, 736), "text docked");
  // Parked means height 0: the mode window keeps its place in the column but covers nothing of the
  // text window.
  Expect_Rect(Rect_Of(made.mode), R(792, 755, 350, 0), "mode parked");
  Win_Rect ima;
  ASSERT_EQ(Win_Get_Window_Rect(made.ima, &ima), 1);
  // The column's 350 and one pixel of separation come off the client width: 1134 - 350 - 1 = 783.
  EXPECT_EQ(ima.Width(), client.Width() - 350 - 1);

  // The message carries no state of its own, so the variable must be set before it is sent; the
  // procedure handles it before the call returns.
  floating_ = 1;
  Win_Send_Message(hwnd, WM_VORLAN_FLOAT, 0, 0);
  EXPECT_EQ(Main_Windows.text, made.text);
  EXPECT_EQ(Main_Windows.mode, made.mode);
  EXPECT_EQ(Main_Windows.tool, made.tool);
  for (Win_Handle w : {made.text, made.mode, made.tool}) {
    // Compared with the whole mask, because a caption style can be made of several bits and one of
    // them alone is not a caption.
    EXPECT_EQ(Win_Get_Style(w) & WS_CAPTION, WS_CAPTION);
    EXPECT_NE(Win_Get_Ex_Style(w) & WS_EX_TOOLWINDOW, 0u);
  }
  // The floating windows are stacked upwards from the tool window with gaps of 2: the tool starts
  // at 755, the mode window covers 721 to 753, and the text window covers 61 to 719.
  Expect_Rect(Rect_Of(made.tool), R(792, 755, 350, 32), "tool floating");
  Expect_Rect(Rect_Of(made.mode), R(792, 721, 350, 32), "mode floating");
  Expect_Rect(Rect_Of(made.text), R(792, 61, 350, 658), "text floating");
  Win_Rect text_client;
  ASSERT_EQ(Win_Get_Client_Rect(made.text, &text_client), 1);
  // The variable holds the outer width: the client width plus 16 for the frame.
  EXPECT_EQ(Var("$WINDOW_TEXT_DIM_X"), text_client.Width() + 2 * 4 + 8);

  floating_ = 0;
  Win_Send_Message(hwnd, WM_VORLAN_FLOAT, 0, 0);
  EXPECT_EQ(Main_Windows.text, made.text);
  EXPECT_EQ(Win_Get_Style(made.text) & WS_CAPTION, 0u);
  EXPECT_EQ(Win_Get_Ex_Style(made.text) & WS_EX_TOOLWINDOW, 0u);
  // The rectangle equals the first docked one, so going to floating and back does not make the
  // layout drift.
  Expect_Rect(Rect_Of(made.text), R(792, 56, 350, 736), "text docked again");
}

TEST_F(General_Windows, NoCurrentWindowMovesNothing) {
  ASSERT_EQ(Main_Create_Window_RGB(hwnd, nullptr), 1);
  // Taken before both attempts, so the last check covers the two refusals together.
  const Win_Rect before = Rect_Of(Main_Windows.text);
  cur_ptr_ = nullptr;
  EXPECT_EQ(Main_Tool_Place(), 0);
  cur_ptr_ = cur_.get();
  // The second refusal has a current window, but its module word is 0xFF0000; the placement
  // answers 0 here too.
  cur_->Module_Set(0xFF0000);
  EXPECT_EQ(Main_Tool_Place(), 0);
  Expect_Rect(Rect_Of(Main_Windows.text), before, "unmoved");
}

TEST_F(General_Windows, MainWindowVariablesFollowMovesAndSizes) {
  // No placement function is called: the move itself must bring the variables up to date through
  // the main window's procedure.
  ASSERT_EQ(Win_Move_Window(hwnd, 100, 50, 1000, 700, 1), 1);
  Win_Point origin;
  ASSERT_EQ(Win_Client_To_Screen(hwnd, &origin), 1);
  Win_Rect client;
  ASSERT_EQ(Win_Get_Client_Rect(hwnd, &client), 1);
  // The variables describe the outer window, so the frame is added back to the client area: 8 to
  // the left and 24 above for the position, 16 across and 24 down for the size. They start at 0,
  // so values left unwritten would not match.
  EXPECT_EQ(Var("$WINDOW_MAIN_POS_X"), origin.x - 4 - 4);
  EXPECT_EQ(Var("$WINDOW_MAIN_POS_Y"), origin.y - 4 - 16 - 4);
  EXPECT_EQ(Var("$WINDOW_MAIN_DIM_X"), client.Width() + 2 * 4 + 8);
  EXPECT_EQ(Var("$WINDOW_MAIN_DIM_Y"), client.Height() + 16 + 4 + 4);
}

TEST_F(General_Windows, PanelsForModulesWithControls) {
  hosttest::Fake_Module tool(Category_Tool);  // no Ctrl_Register: no panel
  tool.functions().Register = [](int) -> const char* { return "Plain tool"; };
  hosttest::Fake_Module mode(6);
  mode.functions().Register = [](int) -> const char* { return "Mode"; };
  // The answer of Ctrl_Register is the panel's height; the width of 350 comes from the tool width
  // variable.
  mode.functions().Ctrl_Register = [](int*) { return 120; };
  ASSERT_EQ(Main_Create_Window_RGB(hwnd, nullptr), 1);
  // Runs after the windows are created, because a panel is made as a child of the mode or tool
  // window.
  ASSERT_EQ(Main_Initialisation_C(nullptr), 1);
  EXPECT_EQ(Main_Windows.tool_panel_nb, 0);
  // Stops the test on null, since the next line indexes the panel list of this category.
  ASSERT_NE(Main_Windows.mode_panels[6], nullptr);
  Win_Handle panel = Main_Windows.mode_panels[6][0];
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(Win_Get_Parent(panel), Main_Windows.mode);
  // A new panel starts hidden and disabled, so having been created does not make it take part in
  // the interface.
  EXPECT_FALSE(Win_Is_Visible(panel));
  EXPECT_FALSE(Win_Is_Enabled(panel));
  Win_Rect r;
  ASSERT_EQ(Win_Get_Client_Rect(panel, &r), 1);
  EXPECT_EQ(r.Width(), 350);
  EXPECT_EQ(r.Height(), 120);
  EXPECT_EQ(Vorlan_Module_Cur, 0x0008FFFFu);
}

// Each tool's Ctrl_Create receives its own panel window, in creation order
// (a tool and a user tool: the two categories that get tool panels).
Win_Handle Created_A = nullptr, Created_B = nullptr;

TEST_F(General_Windows, EachToolPanelIsCreatedForItsOwnTool) {
  // The lookup is global and leads from a panel window to its module, so it is set before the
  // panels are made and put back to an empty one at the end.
  Main_Panel_Lookup_Set(Main_Window_Panels());
  // Cleared so that handles from an earlier run can not pass for new ones.
  Created_A = Created_B = nullptr;
  hosttest::Fake_Module a(Category_Tool);
  a.functions().Register = [](int) -> const char* { return "Tool A"; };
  a.functions().Ctrl_Register = [](int*) { return 40; };
  a.functions().Ctrl_Create = [](Win_Handle w, int, int) {
    Created_A = w;
    return 1;
  };
  hosttest::Fake_Module b(Category_User_Tool);
  b.functions().Register = [](int) -> const char* { return "Tool B"; };
  b.functions().Ctrl_Register = [](int*) { return 50; };
  b.functions().Ctrl_Create = [](Win_Handle w, int, int) {
    Created_B = w;
    return 1;
  };
  ASSERT_EQ(Main_Create_Window_RGB(hwnd, nullptr), 1);
  ASSERT_EQ(Main_Initialisation_C(nullptr), 1);
  ASSERT_EQ(Main_Windows.tool_panel_nb, 2);
  EXPECT_EQ(Created_A, Main_Windows.tool_panels[0]);
  EXPECT_EQ(Created_B, Main_Windows.tool_panels[1]);
  // Two null handles would also compare equal above, so this shows that the second tool's create
  // call really received a window.
  EXPECT_NE(Created_B, nullptr);
  Main_Panel_Lookup_Set(Main_Panel_Lookup{});
}

// What a panel draws while it handles a click is on screen when the click
// is done, without waiting for a paint.
TEST_F(General_Windows, WhatAPanelDrawsOnAClickIsShown) {
  Main_Panel_Lookup_Set(Main_Window_Panels());
  hosttest::Fake_Module a(Category_Tool);
  a.functions().Register = [](int) -> const char* { return "Tool A"; };
  a.functions().Ctrl_Register = [](int*) { return 40; };
  // Draws on the panel's canvas inside a bracket and gives up with 0 if the bracket did not open.
  // The square is 8 by 8, which is where the 64 pixels expected below come from.
  a.functions().Ctrl_Click = [](Win_Handle w, int, int, int) {
    Canvas_Bracket bracket(Win_Canvas(w));
    if (!bracket.ok()) return 0;
    Canvas_Brush brush;
    brush.color = Canvas_Rgb(255, 0, 0);
    (void)Canvas_Fill_Rect(Canvas_Current(), 0, 0, 8, 8, brush);
    return 1;
  };
  ASSERT_EQ(Main_Create_Window_RGB(hwnd, nullptr), 1);
  ASSERT_EQ(Main_Initialisation_C(nullptr), 1);
  ASSERT_EQ(Main_Windows.tool_panel_nb, 1);
  Win_Handle panel = Main_Windows.tool_panels[0];
  // Shown pixels of another colour than the panel's grey background.
  const auto drawing_shown = [&] {
    std::vector<std::uint32_t> shown;
    int width = 0, height = 0;
    if (Win_Read_Shown_Pixels(panel, &shown, &width, &height) != 1) return 0;
    return static_cast<int>(std::count_if(shown.begin(), shown.end(),
                                          [](std::uint32_t p) { return (p & 0xFFFFFFu) != 0xC0C0C0u; }));
  };
  // The panel must show nothing but its background first, or the count after the click would prove
  // nothing.
  EXPECT_EQ(drawing_shown(), 0);
  // Sent and not posted, so the click is fully handled on return. No message loop runs before the
  // pixels are read, so a drawing that waited for a paint message would not be there yet.
  Win_Send_Message(panel, WM_LBUTTONDOWN, 0, 0);
  EXPECT_EQ(drawing_shown(), 64);
  Main_Panel_Lookup_Set(Main_Panel_Lookup{});
}

TEST_F(General_Windows, CloseRequestsAreRefused) {
  ASSERT_EQ(Main_Create_Window_RGB(hwnd, nullptr), 1);
  // Opened after creation, so the reports found below come from the close requests.
  testkit::Capture_Sink sink;
  Win_Send_Message(Main_Windows.mode, WM_CLOSE, 0, 0);
  Win_Send_Message(Main_Windows.tool, WM_CLOSE, 0, 0);
  Win_Send_Message(Main_Windows.text, WM_CLOSE, 0, 0);
  EXPECT_TRUE(sink.contains(Level_Report, "Sorry, you can not close the mode window!"));
  EXPECT_TRUE(sink.contains(Level_Report, "Sorry, you can not close the tool window!"));
  EXPECT_TRUE(sink.contains(Level_Report, "Sorry, you can not close the text window!"));
  // The report alone does not prove a refusal; the windows must also still exist after the message
  // is handled.
  EXPECT_TRUE(Win_Is_Window(Main_Windows.mode));
  EXPECT_TRUE(Win_Is_Window(Main_Windows.text));
}
