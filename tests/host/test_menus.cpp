// The drop-down menus on the headless layer: File groups by sort key, the
// stacking order of open tools and its "main: tool" replay, the Modes groups
// and the "main: N module" lines, the Undo/Redo buttons.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "core/view/vorlan_window.h"
#include "host/windows/general_windows.h"
#include "host/windows/menu_bar.h"
#include "host/windows/menu_file.h"
#include "host/windows/menu_modes.h"
#include "host/windows/menu_tools.h"
#include "host/plugins/plugin_host.h"
#include "host/startup/host_hooks.h"
#include "host/startup/startup.h"
#include "host/windows/window_placement.h"
#include "host_test_support.h"
#include "menu_fakes.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"
#include "widgets/buttons.h"
#include "widgets/tools.h"

namespace {

using menutest::Calls;
using menutest::Plugins;

// Builds the host's menus on the headless window layer and checks them through their query
// functions, button geometry and recorded calls. The fixture lends the size variables, three
// windows and a drop-down. A test that needs plugins adds them, changes their fake answers,
// installs them and only then runs the menu's build function, because the build works from the
// installed records. Clicks, selections and script lines follow, and Calls keeps what the fake
// plugins were asked to do, in order.
Win_Result Plain_Proc(Win_Handle w, unsigned m, Win_WParam wp, Win_LParam lp) { return Win_Default_Proc(w, m, wp, lp); }

// Client point (device, y down) of the middle of a widget laid out y up.
Win_Point Middle(Win_Handle window, const Tools& widget) {
  Win_Rect r;
  (void)Win_Get_Client_Rect(window, &r);
  // Widgets count y upwards from the bottom, client points downwards from the top. In a client 600
  // high, a button at Y 13 with H 25 has its middle at 13 + 12 = 25, which becomes 600 - 1 - 25 =
  // 574.
  return Win_Point{widget.X + widget.W / 2, r.Height() - 1 - (widget.Y + widget.H / 2)};
}

// Sets the global cursor in screen coordinates, for click functions that take no point of their
// own. It returns void because ASSERT_EQ can only be used in a function that does.
void Point_At(Win_Handle window, const Tools& widget) {
  Win_Point p = Middle(window, widget);
  ASSERT_EQ(Win_Client_To_Screen(window, &p), 1);
  ZCursor_X = p.x;
  ZCursor_Y = p.y;
}

std::string Read_Text(std::FILE* f) {
  // The stream has just been written, so its position is at the end. C also requires a reposition
  // or flush between writing and reading the same stream.
  std::rewind(f);
  std::string s;
  char buf[256];
  while (std::fgets(buf, sizeof buf, f)) s += buf;
  return s;
}

class Menus : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(main_.ok());
    // The menus read their sizes from these variables, so the pixel numbers expected in the tests
    // follow from the fixture's values: changing space_ or big_ shifts them.
    vars_.Add("$INTERFACE_SPACE_DIM", &space_, Var_Short);
    vars_.Add("$INTERFACE_BUTTON_DIM_BIG", &big_, Var_Short);
    vars_.Add("$INTERFACE_BUTTON_DIM_SML", &small_, Var_Short);
    vars_.Add("$INTERFACE_BORDER_DIM", &border_, Var_Short);
    vars_.Add("$INTERFACE_MENU_HEIGHT", &menu_h_, Var_Short);
    vars_.Add("$WINDOW_NB", &window_nb_, Var_Int);
    // The array itself is passed here, so the variable is the list of window pointers. $WINDOW_CUR
    // below gets the address of one pointer instead, which lets a test switch the current window
    // by assigning window_cur_.
    vars_.Add("$WINDOW_PT", windows_, Var_Pointer);
    vars_.Add("$WINDOW_CUR", &window_cur_, Var_Pointer);
    Win_Class cls;
    cls.name = "MENU TEST";
    cls.proc = Plain_Proc;
    ASSERT_EQ(Win_Register_Class(cls), 1);
    drop_ = Win_Create_Window("MENU TEST", "", WS_VISIBLE, 0, 10, 10, 300, 600, hwnd, 0, nullptr);
    ASSERT_NE(drop_, nullptr);
    for (int i = 0; i < 3; ++i) {
      // owned_ keeps the windows alive and windows_ only lends their raw pointers. Three of its
      // ten slots are filled, matching window_nb_.
      owned_[i] = std::make_unique<Vorlan_Window>();
      windows_[i] = owned_[i].get();
    }
    window_cur_ = windows_[0];
    Main_Mode_Titles_Reset();
  }
  // The menus and the current module word are global and would carry over into the next test. They
  // are reset while the fixture's plugins, windows and variables still exist, since members are
  // destroyed after TearDown.
  void TearDown() override {
    Main_Menu_Release();
    Main_General_Windows_Forget();
    Vorlan_Module_Cur = Module_Cur_None;
  }

  hosttest::Fake_Vars vars_;
  hosttest::Headless_Main main_;
  Plugins plugins_;
  std::int16_t space_ = 6, big_ = 25, small_ = 18, border_ = 3, menu_h_ = 26;
  std::int32_t window_nb_ = 3;
  Vorlan_Window* windows_[10] = {};
  Vorlan_Window* window_cur_ = nullptr;
  std::unique_ptr<Vorlan_Window> owned_[3];
  Win_Handle drop_ = nullptr;
};

// ---- Menu bar -------------------------------------------------------------

TEST_F(Menus, BarButtonsSplitTheWidthAndAClickOpensOneDropDownAtATime) {
  Win_Handle bar = Win_Create_Window("MENU TEST", "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 403, 26, hwnd, 0, nullptr);
  ASSERT_NE(bar, nullptr);
  Main_Windows.menu = bar;
  Win_Handle drops[4];
  for (int i = 0; i < 4; ++i) {
    // The drop-downs start hidden and disabled, so a click on the bar has to both show and enable
    // the one it opens.
    drops[i] = Win_Create_Window("MENU TEST", "", WS_DISABLED, 0, 0, 0, 40, 40, hwnd, 0, nullptr);
    Main_Windows.submenu[i] = drops[i];
  }
  Main_Menu_Resize(bar, 403, 26);
  const char* names[] = {"File", "Undo/Redo", "Tools", "Modes"};
  for (int i = 0; i < 4; ++i) {
    Buttons* b = Main_Menu_Bar_Button(i);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->Name, names[i]);
    EXPECT_EQ(b->X, 100 * i);
    // The buttons step by 403 / 4 = 100 and are 99 wide, which leaves one pixel between them. The
    // last one takes the remainder of the division: 403 - 300 - 2 = 101.
    EXPECT_EQ(b->W, i == 3 ? 403 - 300 - 2 : 99);
    EXPECT_EQ(b->Y, 1);
    EXPECT_EQ(b->H, 24);
  }
  // Packs the point as a mouse message does, x in the low 16 bits and y above them. No masking is
  // needed because both are small and positive.
  auto click = [&](int i) {
    Win_Point p = Middle(bar, *Main_Menu_Bar_Button(i));
    (void)WndProc_Menu(bar, WM_LBUTTONDOWN, 0, static_cast<Win_LParam>((p.y << 16) | p.x));
  };
  click(1);
  EXPECT_EQ(Main_Menu_Open_Index(), 1);
  EXPECT_EQ(Main_Menu_Bar_Button(1)->Value, 1);
  EXPECT_TRUE(Win_Is_Visible(drops[1]) && Win_Is_Enabled(drops[1]));
  // Opening another drop-down must undo everything the first click did: the pressed look of button
  // 1, and both the visible and the enabled state of its window.
  click(3);
  EXPECT_EQ(Main_Menu_Open_Index(), 3);
  EXPECT_EQ(Main_Menu_Bar_Button(1)->Value, 0);
  EXPECT_FALSE(Win_Is_Visible(drops[1]));
  EXPECT_FALSE(Win_Is_Enabled(drops[1]));
  EXPECT_TRUE(Win_Is_Visible(drops[3]));
  Main_Menu_Close_All();
  EXPECT_EQ(Main_Menu_Open_Index(), -1);
  EXPECT_FALSE(Win_Is_Visible(drops[3]));
}

// ---- File menu ------------------------------------------------------------

TEST(Menu_File, GroupOfASortKey) {
  // The number picks the group by its hundreds: 100 to 199 is group 0, and so on up to 400 to 499
  // for group 3. Numbers outside that range, negative ones, text, an empty or null key and a
  // number too long for 64 bits all give -1.
  const struct {
    const char* key;
    int group;
  } cases[] = {{"100", 0}, {"101", 0}, {"199", 0}, {"200", 1}, {"203", 1}, {"350", 2}, {"400", 3}, {"499", 3},
               {"99", -1}, {"500", -1}, {"-150", -1}, {"", -1}, {"abc", -1}, {"99999999999999999999", -1},
               {nullptr, -1}};
  for (const auto& c : cases) EXPECT_EQ(Main_Menu_File_Group(c.key), c.group) << (c.key ? c.key : "NULL");
}

TEST_F(Menus, FileGroupsByKeyAndKeysOutsideTheGroupsRefused) {
  // Quit is added before the others and Config after it, so the expected order, 400 before 499,
  // can only come from the keys and not from the order of adding.
  const int quit = plugins_.Add(Category_Menu, "Quit", "499");
  const int open = plugins_.Add(Category_Menu, "Open File", "101");
  const int browse = plugins_.Add(Category_Menu, "Browser", "102");
  const int save = plugins_.Add(Category_Menu, "Save Data", "203");
  const int config = plugins_.Add(Category_Menu, "Config", "400");
  plugins_.Add(Category_Menu, "Too Low", "99");
  plugins_.Add(Category_Menu, "Too High", "500");
  plugins_.Add(Category_Menu, "Word", "abc");
  plugins_.Add(Category_Menu, "No Key");
  plugins_.Install();
  // Must exist before the build, which is where the keys outside the groups are reported.
  testkit::Capture_Sink sink;
  ASSERT_EQ(Main_Menu_File_Build(drop_, 300, 600), 1);

  ASSERT_EQ(Main_Menu_File_Count(0), 2);
  EXPECT_EQ(Main_Menu_File_Entry(0, 0), plugins_.Record(open));
  EXPECT_EQ(Main_Menu_File_Entry(0, 1), plugins_.Record(browse));
  ASSERT_EQ(Main_Menu_File_Count(1), 1);
  EXPECT_EQ(Main_Menu_File_Entry(1, 0), plugins_.Record(save));
  EXPECT_EQ(Main_Menu_File_Count(2), 0);
  EXPECT_EQ(Main_Menu_File_Title(2), nullptr);  // "Geom" is not shown
  ASSERT_EQ(Main_Menu_File_Count(3), 2);
  EXPECT_EQ(Main_Menu_File_Entry(3, 0), plugins_.Record(config));
  EXPECT_EQ(Main_Menu_File_Entry(3, 1), plugins_.Record(quit));
  EXPECT_STREQ(Main_Menu_File_Title(0), "Open Files");
  EXPECT_STREQ(Main_Menu_File_Title(1), "Save Files");
  EXPECT_STREQ(Main_Menu_File_Title(3), "Others");

  // 101 is shown above 102; "Open Files" lies above "Others" (y grows upwards).
  Buttons* b101 = Main_Menu_File_Button(0, 0);
  Buttons* b102 = Main_Menu_File_Button(0, 1);
  Buttons* b499 = Main_Menu_File_Button(3, 1);
  ASSERT_TRUE(b101 && b102 && b499);
  EXPECT_GT(b101->Y, b102->Y);
  EXPECT_GT(b102->Y, b499->Y);
  EXPECT_STREQ(b101->Name, "Open File");
  // Geometry for space 6, big 25: x = 1 + 12, width = 297 - 24, the last
  // entry 9 above its frame.
  EXPECT_EQ(b101->X, 13);
  EXPECT_EQ(b101->W, 273);
  // A shown group takes 24 + 25 for each button + 1, so the sum is 75 + 50 + 75 = 200. Group 2 is
  // empty and adds nothing, not even a heading.
  EXPECT_EQ(Main_Menu_File_Height(), (24 + 2 * 25 + 1) + (24 + 25 + 1) + (24 + 2 * 25 + 1));

  for (const char* name : {"Too Low", "Too High", "Word"})
    EXPECT_TRUE(sink.contains(2, std::string("Menu module ") + name)) << name;
  EXPECT_FALSE(sink.contains(2, "No Key"));  // without Sort it is simply not listed
}

TEST_F(Menus, FileButtonLookFollowsCtrlCreate) {
  const int off = plugins_.Add(Category_Menu, "Off", "101");
  const int red = plugins_.Add(Category_Menu, "Red", "102");
  plugins_.Add(Category_Menu, "On", "103");
  // Add returns the index of the plugin's slot, and the answer is set there before the build asks
  // for it. The third plugin keeps its default answer as the normal look to compare with.
  menutest::Slots[off].create = 0;
  menutest::Slots[red].create = 2;
  plugins_.Install();
  ASSERT_EQ(Main_Menu_File_Build(drop_, 300, 600), 1);
  // The same flag value that the inactive Undo and Redo buttons carry. The answer 2 leaves the
  // flags at 0 and changes only the colour.
  EXPECT_EQ(Main_Menu_File_Button(0, 0)->Flags, 0x23u);
  EXPECT_EQ(Main_Menu_File_Button(0, 1)->Flags, 0u);
  EXPECT_EQ(Main_Menu_File_Button(0, 1)->Color.R, 200);
  EXPECT_EQ(Main_Menu_File_Button(0, 1)->Color.G, 100);
  EXPECT_EQ(Main_Menu_File_Button(0, 2)->Flags, 0u);
}

TEST_F(Menus, FileEntryAnsweringZeroAsksTheMainWindowToClose) {
  const int quit = plugins_.Add(Category_Menu, "Quit", "499");
  plugins_.Add(Category_Menu, "Open", "101");
  menutest::Slots[quit].open_result = 0;
  plugins_.Install();
  // The window procedure is handed only a window, so drop_ has to be entered as drop-down 0, the
  // File menu, for the click to reach the File entries.
  Main_Windows.submenu[0] = drop_;
  ASSERT_EQ(Main_Menu_File_Build(drop_, 300, 600), 1);
  // Quit is the only entry with a key in the 400s, so it is entry 0 of group 3.
  Win_Point p = Middle(drop_, *Main_Menu_File_Button(3, 0));
  (void)WndProc_Menu(drop_, WM_LBUTTONDOWN, 0, static_cast<Win_LParam>((p.y << 16) | p.x));
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0], "Open Quit 0");
  Win_Msg msg;
  // The close request is posted and not sent, so it waits in the queue. The filter takes only
  // WM_CLOSE for the main window, and other waiting messages do not disturb the check.
  EXPECT_EQ(Win_Peek_Message(&msg, hwnd, WM_CLOSE, WM_CLOSE, PM_REMOVE), 1);
  // A click beside every button opens nothing and keeps the program.
  ZCursor_X = ZCursor_Y = -100;
  EXPECT_EQ(Main_Menu_File_Click(), 1);
  EXPECT_EQ(Calls.size(), 1u);
}

// ---- Undo/Redo menu -----------------------------------------------------

TEST_F(Menus, NothingToUndoOrRedoLeavesBothButtonsInactive) {
  ASSERT_EQ(Main_Menu_Undo_Build(drop_, 300, 200), 1);
  Main_Menu_Undo_Draw();
  ASSERT_NE(Main_Menu_Undo_Button(0), nullptr);
  EXPECT_EQ(Main_Menu_Undo_Button(0)->Flags, 0x23u);
  EXPECT_EQ(Main_Menu_Undo_Button(1)->Flags, 0x23u);
  EXPECT_STREQ(Main_Menu_Undo_Button(0)->Name, "Undo");
  EXPECT_STREQ(Main_Menu_Undo_Button(1)->Name, "Redo");
  // r = (297 - 36) / 2 = 130: Undo at 19, Redo at 19 + 131, 12 above the frame.
  EXPECT_EQ(Main_Menu_Undo_Button(0)->X, 19);
  EXPECT_EQ(Main_Menu_Undo_Button(1)->X, 150);
  EXPECT_EQ(Main_Menu_Undo_Button(0)->W, 130);
  EXPECT_EQ(Main_Menu_Undo_Button(0)->Y, 13);
}

// ---- Tools menu -----------------------------------------------------------

TEST(Menu_Tools, GroupByKeyPrefix) {
  // Only the first two characters count, in either case: 0D, 2D, TA and 3D give groups 0 to 3.
  // Everything else falls into group 4, including a null or empty key, the single character "2",
  // and "Tx", where only the first letter fits.
  const struct {
    const char* key;
    int group;
  } cases[] = {{"0D grid", 0}, {"0d", 0}, {"2D gamma", 1}, {"2d", 1}, {"TAG table", 2}, {"ta", 2},
               {"Tx", 4},      {"3D light", 3}, {"Zoom", 4}, {"", 4},   {nullptr, 4},    {"2", 4}};
  for (const auto& c : cases) EXPECT_EQ(Main_Tool_Group_Of(c.key), c.group) << (c.key ? c.key : "NULL");
}

// Gives a tool's place in the stack: 0 when it is closed, 1 at the top, higher numbers further
// down, and -1 when no tool has the name. The comparison is exact, unlike the parser's, which
// ignores case.
int Order_Of(const char* name) {
  for (int t = 0; t < Tool_Nb; ++t)
    if (Tool_Names[t] && std::string(Tool_Names[t]) == name) return Tool_Order[t];
  return -1;
}

// Passes the name in double quotes, as it stands in a saved line. The parser takes char**, so both
// words are writable buffers that live until the call returns.
int Parse_Tool(const char* name) {
  std::string quoted = std::string("\"") + name + "\"";
  char word[] = "tool";
  char* args[] = {word, quoted.data()};
  return Main_Tool_Parse(2, args);
}

TEST_F(Menus, OpeningABCStacksC1B2A3AndTheSavedLinesRebuildIt) {
  // The keys put A in group 1, B in group 2, C in group 4 and D in group 0, so the stacking order
  // is tested across groups.
  plugins_.Add(Category_Tool, "A", "2D a");
  plugins_.Add(Category_Tool, "B", "ta b");
  plugins_.Add(Category_Tool, "C", "Zoom");
  plugins_.Add(Category_User_Tool, "D", "0D d");
  plugins_.Install();
  ASSERT_EQ(Main_Menu_Tool_Build(), 1);
  ASSERT_EQ(Tool_Nb, 4);
  EXPECT_EQ(Tool_Group_Nb_Of[0], 1u);
  EXPECT_STREQ(Main_Tool_Group_Names(1)[0], "A");
  EXPECT_STREQ(Main_Tool_Group_Names(2)[0], "B");
  EXPECT_STREQ(Main_Tool_Group_Names(4)[0], "C");
  // A group's name list ends with a null pointer, so the slot after the last name must be null.
  EXPECT_EQ(Main_Tool_Group_Names(4)[1], nullptr);

  for (const char* name : {"A", "B", "C"}) EXPECT_EQ(Parse_Tool(name), 1) << name;
  // Each opening puts the new tool at 1 and moves the open ones down: A1, then B1 A2, then C1 B2
  // A3. D was not opened and stays 0.
  EXPECT_EQ(Order_Of("C"), 1);
  EXPECT_EQ(Order_Of("B"), 2);
  EXPECT_EQ(Order_Of("A"), 3);
  EXPECT_EQ(Order_Of("D"), 0);
  EXPECT_EQ(Calls, (std::vector<std::string>{"Open A 0", "Open B 0", "Open C 0"}));

  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Main_Tool_Save(f), 1);
  const std::string saved = Read_Text(f);
  std::fclose(f);
  // The deepest tool is written first. Replaying the lines from top to bottom then opens C last
  // and puts it back on top. D is closed and gets no line.
  EXPECT_EQ(saved, "; main: tool \"tool_name\"\nmain: tool \"A\"\nmain: tool \"B\"\nmain: tool \"C\"\n\n");

  // Closing B lets A move up.
  Main_Tool_Select(2, 0, Main_Tool_Group_Mask(2), 1, Tool_Order);
  // The new mask is 0 and the old one is the group's own, so the differing bit closes B. Only the
  // tools below it move: A goes from 3 to 2 and C stays at 1.
  EXPECT_EQ(Order_Of("C"), 1);
  EXPECT_EQ(Order_Of("A"), 2);
  EXPECT_EQ(Order_Of("B"), 0);
  EXPECT_EQ(Calls.back(), "Close B");

  // Reopening an open tool brings it to the top.
  Main_Tool_Select(1, 0, 0, 1, Tool_Order);  // the group's own mask is unchanged: nothing happens
  EXPECT_EQ(Order_Of("A"), 2);

  // A fresh start replays the saved lines in file order: the same stack.
  ASSERT_EQ(Main_Menu_Tool_Build(), 1);
  for (const char* name : {"A", "B", "C"}) EXPECT_EQ(Parse_Tool(name), 1);
  EXPECT_EQ(Order_Of("C"), 1);
  EXPECT_EQ(Order_Of("B"), 2);
  EXPECT_EQ(Order_Of("A"), 3);

  // A name no tool has changes nothing.
  EXPECT_EQ(Parse_Tool("Nobody"), 0);
  EXPECT_EQ(Order_Of("C"), 1);
  EXPECT_EQ(Order_Of("D"), 0);
}

TEST_F(Menus, ToolLinesReachTheMenuThroughTheMainCommand) {
  plugins_.Add(Category_Tool, "Grid", "0D grid");
  plugins_.Install();
  ASSERT_EQ(Main_Menu_Tool_Build(), 1);
  // The host's own parts in a table of the test's, lent to the script words
  // as the runtime lends its own (the fixture's module tables are not a
  // runtime's to free).
  Host_Hooks hooks;
  Main_Host_Hooks_Install(hooks);
  Main_Plugin_Hooks_Lend(nullptr, &hooks.script);
  char key[] = "main:";
  char w0[] = "tool", w1[] = "\"grid\"";
  char* words[] = {w0, w1};
  char** args = words;
  int nb = 2;
  // The word is "grid" and the tool is "Grid", so this also shows that the name is matched without
  // regard to case.
  EXPECT_GT(Script_Dispatch(key, &nb, &args), 0);
  EXPECT_EQ(Order_Of("Grid"), 1);
  // The lent pointer leads into the local hooks, so it is taken back before they go out of scope.
  Main_Plugin_Hooks_Lend(nullptr, nullptr);
}

TEST_F(Menus, MoreThan63ToolsAreWarnedAndAGroupKeeps63) {
  for (int i = 0; i < 70; ++i) {
    // Being static, the array outlives the loop, and each c_str() stays valid through the install
    // and the build.
    static std::string names[70];
    names[i] = "Tool" + std::to_string(100 + i);
    plugins_.Add(Category_Tool, names[i].c_str(), "Zoom");
  }
  plugins_.Install();
  testkit::Capture_Sink sink;
  ASSERT_EQ(Main_Menu_Tool_Build(), 1);
  EXPECT_TRUE(sink.contains(2, "To many tools!"));
  EXPECT_TRUE(sink.contains(2, "than 63 tools at the same time."));
  EXPECT_EQ(Tool_Nb, 70);
  // All 70 tools are counted in Tool_Nb, but the group lists 63 and leaves seven out. The last one
  // added, Tool169, is among them.
  EXPECT_EQ(Tool_Group_Nb_Of[4], 63u);
  EXPECT_TRUE(sink.contains(2, "Tool Tool169 is not listed"));
  EXPECT_EQ(Main_Tool_Group_Names(4)[63], nullptr);
  // Every bit a mask can carry, and more, opens only the 63 listed tools.
  Main_Tool_Select(4, ~0ull, 0, 70, Tool_Order);
  // The mask has 64 bits and the count passed is 70, yet no more tools are opened than the group
  // lists. A tool that is not listed cannot be opened by its name either.
  EXPECT_EQ(Calls.size(), 63u);
  EXPECT_EQ(Parse_Tool("Tool169"), 0);
  ASSERT_EQ(Main_Menu_Tool_Layout(drop_, 300, 600), 1);  // the check list holds them all
}

// ---- Modes menu -----------------------------------------------------------

TEST_F(Menus, ModeGroupsFromSortTitlesAreBoundedAndAtMostThreeAreAdded) {
  // The title is the part of the key before the comma, here 200 characters, which is cut to
  // Mode_Title_Max.
  const std::string long_key = std::string(200, 'L') + ",x";
  const int paint = plugins_.Add(Category_Mode_2D, "Paint", "Segment,b");
  const int fill = plugins_.Add(Category_Mode_2D, "Fill", "segment,a");
  const int longer = plugins_.Add(Category_Mode_Geom, "Long", long_key.c_str());
  plugins_.Add(Category_Mode_VR, "Third", "Third,x");
  const int fourth = plugins_.Add(Category_User_Mode_VR, "Fourth", "Fourth,x");
  const int plain = plugins_.Add(Category_User_Mode_2D, "Plain");
  plugins_.Install();
  ASSERT_EQ(Main_Menu_Mode_Build(drop_, 300, 600), 1);
  // Groups 7 to 9 are the ones added from titles. "Segment" and "segment" share one group because
  // case is ignored there, and the title keeps the spelling of the entry that sorts first.
  EXPECT_STREQ(Main_Mode_Group_Title(7), "Segment");
  ASSERT_EQ(Main_Mode_Group_Count(7), 2);
  EXPECT_EQ(Main_Mode_Group_Entry(7, 0), plugins_.Record(paint));  // 'S' sorts before 's'
  EXPECT_EQ(Main_Mode_Group_Entry(7, 1), plugins_.Record(fill));
  EXPECT_EQ(std::string(Main_Mode_Group_Title(8)), std::string(Mode_Title_Max, 'L'));
  EXPECT_EQ(Main_Mode_Group_Entry(8, 0), plugins_.Record(longer));
  EXPECT_STREQ(Main_Mode_Group_Title(9), "Third");
  // No slot is left for a fourth title: the category's own group.
  EXPECT_EQ(Main_Module_Group(plugins_.Record(fourth)), 5);
  EXPECT_EQ(Main_Module_Group(plugins_.Record(plain)), 2);
  EXPECT_STREQ(Main_Module_Group_Name(plugins_.Record(plain)), "Mode 2D");
  EXPECT_STREQ(Main_Mode_Button_Name(5, 0), "Fourth");
  EXPECT_STREQ(Main_Mode_Button_Name(2, 0), "Plain");
  EXPECT_STREQ(Main_Mode_Button_Name(7, 1), "Fill");
}

// The addresses of these three functions tie a level of the tree to a class, so the tables below
// must hold the same pointers.
int Insert_Study() { return 1; }
int Insert_Series() { return 2; }
int Insert_Acq() { return 3; }

TEST_F(Menus, ClassLevelsOfThe2DTreeAndASecondUseOfOneClass) {
  const int study = plugins_.Add(Category_Class_2D, "Study", "a");
  const int series = plugins_.Add(Category_Class_2D, "Series", "b");
  const int acq = plugins_.Add(Category_Class_2D, "Acquisition", "c");
  plugins_.Install();
  // inserts and ctrls run in parallel: the same index in both means the same class. tree holds one
  // insert function for each level, and through it a level leads to the class's Ctrl_Register and
  // so to its plugin record.
  void* inserts[3] = {reinterpret_cast<void*>(&Insert_Study), reinterpret_cast<void*>(&Insert_Series),
                      reinterpret_cast<void*>(&Insert_Acq)};
  void* ctrls[3] = {reinterpret_cast<void*>(plugins_.Record(study)->Ctrl_Register),
                    reinterpret_cast<void*>(plugins_.Record(series)->Ctrl_Register),
                    reinterpret_cast<void*>(plugins_.Record(acq)->Ctrl_Register)};
  void* tree[3] = {inserts[0], inserts[1], inserts[2]};
  // The variables hold pointers to the tables, so they are given the address of a pointer and not
  // the table itself.
  void* tree_pt = tree;
  void* insert_pt = inserts;
  void* ctrl_pt = ctrls;
  std::int32_t tree_nb = 3, class_nb = 3;
  vars_.Add("$DB_2D_TREE_PT", &tree_pt, Var_Pointer);
  vars_.Add("$DB_2D_TREE_NB", &tree_nb, Var_Int);
  vars_.Add("$DB_2D_CLASS_NB", &class_nb, Var_Int | Var_Unsigned);
  vars_.Add("$DB_2D_CLASS_INSERT", &insert_pt, Var_Pointer);
  vars_.Add("$DB_2D_CLASS_CTRL_REGISTER", &ctrl_pt, Var_Pointer);

  ASSERT_EQ(Main_Menu_Mode_Build(drop_, 300, 600), 1);
  ASSERT_EQ(Main_Mode_Group_Count(3), 3);
  // Each class is used at one level, so each entry is the first use of its class.
  for (int e = 0; e < 3; ++e) EXPECT_EQ(Main_Mode_Group_Id(3, e), 1);
  EXPECT_STREQ(Main_Mode_Button_Name(3, 0), "Study 1");
  EXPECT_STREQ(Main_Mode_Group_Title(3), "Class 2D");

  // The series class used at two levels: "Series 1" and "Series 2";
  // choosing the second opens it with id byte 1 in the current window.
  tree[2] = inserts[1];
  // The table was changed in place, so the build has to run again to see it. The acquisition class
  // is no longer at any level and drops out, which keeps the count at 3.
  ASSERT_EQ(Main_Menu_Mode_Build(drop_, 300, 600), 1);
  ASSERT_EQ(Main_Mode_Group_Count(3), 3);
  EXPECT_STREQ(Main_Mode_Button_Name(3, 1), "Series 1");
  EXPECT_STREQ(Main_Mode_Button_Name(3, 2), "Series 2");
  // The group counts uses from 1 while the module word holds the id from 0, so use 2 is opened as
  // id 1.
  ASSERT_EQ(Main_Mode_Group_Id(3, 2), 2);
  Calls.clear();
  window_cur_ = windows_[0];
  Main_Menu_Mode_Draw();
  // Starts from a word that names no module, so the word checked after the click must have been
  // set by it.
  Vorlan_Module_Cur = Module_Cur_Make(Category_Mode_Geom, 0xFFFF, 0);
  {
    // Entry 2 is the lowest button of the only group: 9 above its frame.
    Tools probe;
    // Stands in for the menu's own button, with the geometry worked out by hand: X = 1 + 12, W =
    // 297 - 24 and Y = 1 + 9 = 10.
    probe.X = 13;
    probe.W = 273;
    probe.Y = static_cast<short>(1 + 0 * 25 + 9);
    probe.H = 25;
    Point_At(drop_, probe);
  }
  EXPECT_EQ(Main_Menu_Mode_Click(), 1);
  // The middle value is the module's index within its category, and Series is the second 2D class.
  // The last value is the id byte.
  EXPECT_EQ(Vorlan_Module_Cur, Module_Cur_Make(Category_Class_2D, 1, 1));
  EXPECT_EQ(windows_[0]->Module_Get(), Module_Cur_Make(Category_Class_2D, 1, 1));
  EXPECT_NE(std::find(Calls.begin(), Calls.end(), "Open Series 1"), Calls.end());
}

// Takes the words by value so that the parser gets writable text. The pointers go into these
// strings, so the vector must not change once args is filled.
int Parse_Module(std::vector<std::string> words) {
  std::vector<char*> args;
  for (std::string& w : words) args.push_back(w.data());
  return Main_Module_Parse(static_cast<int>(args.size()), args.data());
}

TEST_F(Menus, ModuleLinesChooseWindowsAndIdsAndRoundTrip) {
  plugins_.Add(Category_Mode_2D, "Paint", "p");
  const int study = plugins_.Add(Category_Class_2D, "Study", "s");
  plugins_.Install();
  const std::uint32_t none = Module_Cur_Make(Category_Mode_Geom, 0xFFFF, 0);
  // All windows begin with the same word, so one that a command leaves alone can be told apart.
  for (int i = 0; i < 3; ++i) windows_[i]->Module_Set(none);
  Vorlan_Module_Cur = none;

  // The template 2 makes the module current in window 2 only.
  EXPECT_EQ(Parse_Module({"2", "module", "\"paint\""}), 1);
  // Window numbers in a line count from 1, so 2 means windows_[1].
  EXPECT_EQ(windows_[1]->Module_Get(), Module_Cur_Make(Category_Mode_2D, 0, 0));
  EXPECT_EQ(windows_[0]->Module_Get(), none);
  EXPECT_EQ(windows_[2]->Module_Get(), none);

  // Without a template and with the id 3: id byte 2 in the current window.
  Calls.clear();
  EXPECT_EQ(Parse_Module({"module", "\"Study\"", "3"}), 1);
  const std::uint32_t study_3 = Module_Cur_Make(Category_Class_2D, 0, 2);
  // No template means the current window, which SetUp made windows_[0]. The id in the line counts
  // from 1, so 3 is stored as 2.
  EXPECT_EQ(windows_[0]->Module_Get(), study_3);
  EXPECT_EQ(Vorlan_Module_Cur, study_3);
  EXPECT_NE(std::find(Calls.begin(), Calls.end(), "Open Study 2"), Calls.end());
  (void)study;

  // Saved with window numbers from 1 and the id + 1.
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Main_Module_Save(f), 1);
  const std::string saved = Read_Text(f);
  std::fclose(f);
  EXPECT_NE(saved.find("; main: t_window module \"module_name\" [module_id]\n"), std::string::npos);
  EXPECT_NE(saved.find("main: 1 module \"Study\" 3\n"), std::string::npos) << saved;
  // Window 2 held Paint after the first command. The expected line shows that choosing Study
  // without a template replaced it there too.
  EXPECT_NE(saved.find("main: 2 module \"Study\" 3\n"), std::string::npos) << saved;

  // Replaying the saved lines on fresh windows restores the same words.
  std::uint32_t before[3];
  for (int i = 0; i < 3; ++i) before[i] = windows_[i]->Module_Get();
  for (int i = 0; i < 3; ++i) windows_[i]->Module_Set(none);
  Vorlan_Module_Cur = none;
  std::size_t at = 0;
  while ((at = saved.find("main: ", at)) != std::string::npos) {
    // The explaining line reads "; main: ...", so its "main: " follows a space. In a real line it
    // follows a line break or starts the text.
    if (at > 0 && saved[at - 1] == ' ') {  // the comment line
      at += 6;
      continue;
    }
    std::size_t end = saved.find('\n', at);
    std::vector<std::string> words;
    std::string line = saved.substr(at + 6, end - at - 6);
    // Splits at each space and leaves the quotes on the words. This works because the module names
    // here contain no spaces.
    for (std::size_t p = 0, q; p < line.size(); p = q + 1) {
      q = line.find(' ', p);
      if (q == std::string::npos) q = line.size();
      words.push_back(line.substr(p, q - p));
    }
    EXPECT_EQ(Parse_Module(words), 1) << line;
    at = end;
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(windows_[i]->Module_Get(), before[i]) << i;
}

TEST_F(Menus, UnknownModuleNameIsWarnedAndChangesNothing) {
  plugins_.Add(Category_Mode_2D, "Paint", "p");
  plugins_.Install();
  windows_[0]->Module_Set(0x0008FFFF);
  testkit::Capture_Sink sink;
  // An unknown name still answers 1: the line counts as handled and only a warning is given. Here
  // 0 means too few arguments, whereas the tool line answers 0 for an unknown name.
  EXPECT_EQ(Parse_Module({"module", "\"Nobody\""}), 1);
  EXPECT_TRUE(sink.contains(2, "Unable to find Module Nobody!"));
  EXPECT_EQ(windows_[0]->Module_Get(), 0x0008FFFFu);
  EXPECT_EQ(Parse_Module({"module"}), 0);  // too few arguments
}

}  // namespace
