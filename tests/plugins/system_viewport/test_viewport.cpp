// The window layout module: its variables, the four image windows it makes
// in a headless image area, the split layout, the "Window" lines and the
// lines it saves to restore them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/model/class_ids.h"
#include "core/view/vorlan_window.h"
#include "core/model/module_tables.h"
#include "plugin_api/plugin_contract.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_window.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"
#include "tests/plugins/plugin_harness.h"

namespace {

// Loads the interface and layout modules, gives them a headless main window with an image area,
// then drives the layout with script lines and resize calls. SetUp finds the module, and Area must
// run before a test uses W or Frame, because the windows behind $WINDOW_PT do not exist until
// then. Results are read from the module's variables, the window objects and the actual window
// rectangles, while Saved captures the script lines the module writes. Both window classes use
// this procedure, which leaves every message to the default handling.
Win_Result Plain_Proc(Win_Handle w, unsigned m, Win_WParam wp, Win_LParam lp) {
  return Win_Default_Proc(w, m, wp, lp);
}

class Viewport_Test : public plugin_test::Plugin_Test {
 protected:
  void SetUp() override {
    Plugin_Test::SetUp();
    // The layout depends on cursor and space sizes that are interface variables, so that module is
    // loaded too.
    Add(Category_System, "system_ui");
    Add(Category_System, "system_viewport");
    Start();
    for (int i = 0; i < Module_Vorlan_Nb[Category_System]; ++i)
      if (std::strcmp(Module_Vorlan_Pt[Category_System][i]->Register(0), "Windows") == 0)
        m_ = Module_Vorlan_Pt[Category_System][i];
    ASSERT_NE(m_, nullptr);
  }
  void TearDown() override {
    Plugin_Test::TearDown();  // Exit destroys the windows first
    if (windows_) {
      Win_Shutdown();
      hwnd = nullptr;
    }
  }
  // A headless main window with an 800 x 600 image area, created and sized
  // the way the host does it.
  void Area(int width = 800, int height = 600) {
    ASSERT_EQ(Win_Init("headless"), 1);
    // Set right after Win_Init so that TearDown shuts the window layer down even when a later
    // ASSERT leaves this function early.
    windows_ = true;
    for (const char* name : {"VIEWPORT TEST MAIN", "IMA"}) {
      Win_Class cls;
      cls.name = name;
      cls.proc = Plain_Proc;
      ASSERT_EQ(Win_Register_Class(cls), 1);
    }
    hwnd = Win_Create_Window("VIEWPORT TEST MAIN", "main", WS_OVERLAPPEDWINDOW, 0, 0, 0, 1000, 800, nullptr, 0,
                             nullptr);
    area_ = Win_Create_Window("IMA", "", WS_CHILD | WS_VISIBLE, 0, 0, 0, width, height, hwnd, 100, nullptr);
    ASSERT_NE(area_, nullptr);
    ASSERT_EQ(m_->Ima_Create(area_, nullptr, width, height), 1);
    ASSERT_EQ(m_->Ima_Resize(area_, nullptr, width, height), 1);
  }
  // Ids count from 1 and the pointer table from 0. After Area the valid ids are 1 to 4.
  Vorlan_Window* W(int id) { return Var<Vorlan_Window*>("$WINDOW_PT")[id - 1]; }
  int Int(const char* name) { return *Var<int>(name); }
  // The frame window of window `id` in area coordinates.
  Win_Rect Frame(int id) {
    // Both rectangles share one coordinate origin, so subtracting the area's corner gives a
    // position that does not depend on where the main window sits.
    Win_Rect own, area;
    EXPECT_TRUE(Win_Get_Window_Rect(W(id)->Window_Handle, &own));
    EXPECT_TRUE(Win_Get_Window_Rect(area_, &area));
    return Win_Rect{own.left - area.left, own.top - area.top, own.right - area.left, own.bottom - area.top};
  }
  std::string Saved() {
    const std::string path = tree_dir() + "saved.txt";
    FILE* f = std::fopen(path.c_str(), "w");
    EXPECT_NE(f, nullptr);
    // Kept in a member because the function already returns the text. The file is closed before it
    // is read back, since buffered output might otherwise be missing.
    saved_result_ = m_->Script_Save(f);
    std::fclose(f);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string tree_dir() { return scratch_.dir(); }

  Module_Functions* m_ = nullptr;
  Win_Handle area_ = nullptr;
  bool windows_ = false;
  int saved_result_ = 0;
  testkit::Temp_Dir scratch_;
};

TEST_F(Viewport_Test, VariablesAtLoad) {
  const char* const names[] = {
      "$WINDOW_LIST",        "$WINDOW_MAX",        "$WINDOW_NB",         "$WINDOW_CUR",        "$WINDOW_OVR",
      "$WINDOW_PT",          "$WINDOW_SPLIT_MODE", "$WINDOW_SPLIT_VERT", "$WINDOW_SPLIT_HORIZ", "$WINDOW_IMA_DIM_X",
      "$WINDOW_IMA_DIM_Y",   "$WINDOW_MAIN_POS_X", "$WINDOW_MAIN_POS_Y", "$WINDOW_MAIN_DIM_X", "$WINDOW_MAIN_DIM_Y",
      "$WINDOW_TEXT_POS_X",  "$WINDOW_TEXT_POS_Y", "$WINDOW_TEXT_DIM_X", "$WINDOW_TEXT_DIM_Y", "$WINDOW_TOOL_POS_X",
      "$WINDOW_TOOL_POS_Y",  "$WINDOW_TOOL_DIM_X", "$WINDOW_TOOL_DIM_Y", "$WINDOW_MODE_POS_X", "$WINDOW_MODE_POS_Y",
      "$WINDOW_MODE_DIM_X",  "$WINDOW_MODE_DIM_Y",
  };
  char** registered = nullptr;
  ASSERT_EQ(m_->Variable_Register(&registered), 27);
  for (int i = 0; i < 27; ++i) EXPECT_STREQ(registered[i], names[i]);
  EXPECT_EQ(Int("$WINDOW_MAX"), 10);
  // Area has not run here, so there are no windows and no current one.
  EXPECT_EQ(Int("$WINDOW_NB"), 0);
  EXPECT_EQ(*Var<Vorlan_Window*>("$WINDOW_CUR"), nullptr);
  EXPECT_EQ(m_->Variable_Get("$WINDOW_OTHER", nullptr, nullptr, nullptr), nullptr);
}

TEST_F(Viewport_Test, FirstResizeGivesWindowOneTheArea) {
  Area();
  ASSERT_EQ(Int("$WINDOW_NB"), 4);
  const std::uint16_t modes[] = {WINDOW_MODE_3D, WINDOW_MODE_ONE, WINDOW_MODE_ONE, WINDOW_MODE_ONE};
  for (int id = 1; id <= 4; ++id) {
    EXPECT_EQ(Var<int>("$WINDOW_LIST")[id - 1], id);
    EXPECT_EQ(W(id)->Class_A_Get(), modes[id - 1]);
    EXPECT_EQ(W(id)->Class_B_Get(), id - 1);
    EXPECT_EQ(Win_Get_Id(W(id)->Window_Handle), 100 + id);
    EXPECT_EQ(Win_Get_Parent(W(id)->Draw_Handle), W(id)->Window_Handle);
  }
  EXPECT_EQ(*Var<Vorlan_Window*>("$WINDOW_CUR"), W(1));
  // The horizontal split is stored from the opposite edge: 600 - 1 - 0 = 599. Window 1 starts 4
  // pixels past both splits, which leaves 800 - 4 = 796 by 600 - 4 = 596.
  EXPECT_EQ(Int("$WINDOW_SPLIT_HORIZ"), 599);
  EXPECT_EQ(Int("$WINDOW_SPLIT_VERT"), 0);
  const Win_Rect one = Frame(1);
  EXPECT_EQ(one.left, 4);
  EXPECT_EQ(one.top, 4);
  EXPECT_EQ(one.Width(), 796);
  EXPECT_EQ(one.Height(), 596);
  EXPECT_EQ(Saved(), "");
  EXPECT_EQ(saved_result_, -1);
  // A later create call does nothing.
  Vorlan_Window* first = W(1);
  EXPECT_EQ(m_->Ima_Create(area_, nullptr, 800, 600), 1);
  EXPECT_EQ(W(1), first);
}

TEST_F(Viewport_Test, SplitLineLaysOutFourWindows) {
  Area();
  ASSERT_EQ(Line("window: split 300 200"), 1);
  // The 200 from the line is stored as 600 - 1 - 200 = 399, yet the saved line below must show 200
  // again.
  EXPECT_EQ(Int("$WINDOW_SPLIT_HORIZ"), 399);
  struct Expect {
    int id, left, top, width, height;
  };
  // A frame starts 4 pixels past a split and stops 3 before it: 300 + 4 = 304 leaves 800 - 304 =
  // 496, and the other side is 300 - 3 = 297 wide. Heights follow from 200 in the same way. Window
  // 1 is bottom right, 2 bottom left, 3 top right and 4 top left.
  const Expect cases[] = {
      {1, 304, 204, 496, 396}, {2, 0, 204, 297, 396}, {3, 304, 0, 496, 197}, {4, 0, 0, 297, 197}};
  for (const Expect& e : cases) {
    SCOPED_TRACE(e.id);
    const Win_Rect r = Frame(e.id);
    EXPECT_EQ(r.left, e.left);
    EXPECT_EQ(r.top, e.top);
    EXPECT_EQ(r.Width(), e.width);
    EXPECT_EQ(r.Height(), e.height);
  }
  EXPECT_EQ(Saved(), "; window: split horiz vert\nwindow: split 300 200\n\n");
  // The proportions hold when the area doubles.
  ASSERT_EQ(m_->Ima_Resize(area_, nullptr, 1600, 1200), 1);
  EXPECT_EQ(Int("$WINDOW_SPLIT_VERT"), 600);
  // Two thirds of 1200, as 400 is of 600. Doubling the stored 399 would give 798.
  EXPECT_EQ(Int("$WINDOW_SPLIT_HORIZ"), 800);
}

TEST_F(Viewport_Test, ModeToggleLeaves3DAlone) {
  Area();
  // Window 2 starts in WINDOW_MODE_ONE, so the first toggle moves it to WINDOW_MODE_ALL.
  ASSERT_EQ(Line("window: 2 mode toggle"), 1);
  EXPECT_EQ(W(2)->Class_A_Get(), WINDOW_MODE_ALL);
  ASSERT_EQ(Line("window: * mode toggle"), 1);
  // With no frame to show one at a time the model keeps window 2 on all.
  EXPECT_EQ(W(1)->Class_A_Get(), WINDOW_MODE_3D);
  EXPECT_EQ(W(3)->Class_A_Get(), WINDOW_MODE_ALL);
  ASSERT_EQ(Line("window: 3 mode 3d"), 1);
  EXPECT_EQ(W(3)->Class_A_Get(), WINDOW_MODE_3D);
}

TEST_F(Viewport_Test, CurrentWindowByTemplate) {
  Area();
  ASSERT_EQ(Line("window: 3 current"), 1);
  EXPECT_EQ(*Var<Vorlan_Window*>("$WINDOW_CUR"), W(3));
  // Window 3 is made current first because it is not the default, so a line that fell back to
  // window 1 would show up. The return value is ignored; what counts is that the current window
  // stays put.
  for (const char* line : {"window: 0 current", "window: cur current", "window: * current"}) {
    SCOPED_TRACE(line);
    (void)Line(line);
    EXPECT_EQ(*Var<Vorlan_Window*>("$WINDOW_CUR"), W(3));
  }
}

TEST_F(Viewport_Test, SavedStateReadsBack) {
  Area();
  ASSERT_EQ(Line("window: 3 current"), 1);
  ASSERT_EQ(Line("window: 2 state on"), 1);
  ASSERT_EQ(Line("window: 4 mode all"), 1);
  const std::string text = Saved();
  EXPECT_EQ(saved_result_, 1);
  EXPECT_NE(text.find("; --- Define the current windows ---\n; window: id state (on|off)\n"
                      "window: 1 state on\nwindow: 2 state on\nwindow: 3 state off\nwindow: 4 state off\n\n"),
            std::string::npos);
  EXPECT_NE(text.find("window: 4 mode all\n"), std::string::npos);
  EXPECT_NE(text.find("; window: current id\nwindow: 3 current\n"), std::string::npos);

  // Moves the current window, a mode and a state away from what was saved, so the checks at the
  // end can pass only if the replayed lines restore them.
  ASSERT_EQ(Line("window: 1 current"), 1);
  ASSERT_EQ(Line("window: 4 mode 3D"), 1);
  ASSERT_EQ(Line("window: 2 state off"), 1);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line[0] != ';') {
      EXPECT_EQ(Line(line), 1) << line;
    }
  EXPECT_EQ(*Var<Vorlan_Window*>("$WINDOW_CUR"), W(3));
  EXPECT_EQ(W(4)->Class_A_Get(), WINDOW_MODE_ALL);
  EXPECT_EQ(W(2)->State, 1);
}

TEST_F(Viewport_Test, SmallFrameHidesTheWindow) {
  Area();
  // $INTERFACE_CURSOR_DIM 16 and $INTERFACE_SPACE_DIM 6 give 42 pixels.
  struct Size_Case {
    int width, height;
    std::uint8_t shown;
  };
  // One pixel short in either direction hides the window, while exactly 42 by 42 shows it. The
  // checks after the loop use the width 300 of the last row, so that row has to stay last.
  const Size_Case cases[] = {{41, 200, 0}, {200, 41, 0}, {42, 42, 1}, {300, 200, 1}};
  Vorlan_Window* w = W(2);
  for (const Size_Case& c : cases) {
    SCOPED_TRACE(c.width * 1000 + c.height);
    ASSERT_EQ(m_->Ima_Resize(w->Window_Handle, w, c.width, c.height), 1);
    // The window is marked with the same bit that Update_A is then asked to handle, once per case,
    // after the new size is in place.
    w->Update_A |= 0x10000;
    ASSERT_EQ(m_->Update_A(0x10000), 1);
    EXPECT_EQ(w->State, c.shown);
  }
  EXPECT_EQ(w->Image_Box.W, 300 - 16 - 16);
  EXPECT_EQ(w->Scroll_V.X, 300 - 16 - 7);
}

TEST_F(Viewport_Test, BadLinesAreReported) {
  Area();
  const char* const bad[] = {"window: split 300", "window: main 1 2 3", "window: 2 color 1 2",
                             "window: 2 unknown", "window: nothing"};
  for (const char* line : bad) {
    SCOPED_TRACE(line);
    EXPECT_EQ(Line(line), 0);
  }
  // Looked for once after the loop, so it shows that at least one of these lines was reported this
  // way. The split stays at 599 because "split 300" lacks its second number.
  EXPECT_TRUE(Said(Level_Thread, "bad number of arguments"));
  EXPECT_EQ(Int("$WINDOW_SPLIT_HORIZ"), 599);
}

TEST_F(Viewport_Test, ColourWrapsAndMainPlace) {
  Area();
  // Colour parts keep their low 8 bits: 300 - 256 = 44 and -1 becomes 255, while 128 fits as it
  // is.
  ASSERT_EQ(Line("window: 1 color 300 -1 128"), 1);
  EXPECT_EQ(W(1)->Image_Box.Color.R, 44);
  EXPECT_EQ(W(1)->Image_Box.Color.G, 255);
  EXPECT_EQ(W(1)->Image_Box.Color.B, 128);
  ASSERT_EQ(Line("window: main 10 20 640 480"), 1);
  EXPECT_EQ(Int("$WINDOW_MAIN_DIM_X"), 640);
  EXPECT_EQ(Int("$WINDOW_MAIN_DIM_Y"), 480);
  ASSERT_EQ(Line("window: config free"), 1);
  EXPECT_EQ(Int("$WINDOW_SPLIT_MODE"), 5);
}

}  // namespace
