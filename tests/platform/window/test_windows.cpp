// Windows: creation messages, geometry from styles, restyling, relations,
// stored values, stacking and destruction.
#include <algorithm>

#include "platform/window/win_metrics.h"
#include "platform/window/win_synth.h"
#include "window_fixture.h"

namespace {

using wintest::Headless;
using wintest::Log;

// Picks one window's messages out of the shared log, in the order they were logged. The log keeps
// growing until it is cleared, so a test that looks at a single step clears it just before that
// step.
std::vector<unsigned> Messages_Of(Win_Handle w) {
  std::vector<unsigned> out;
  for (const auto& s : Log()) {
    if (s.window == w) out.push_back(s.message);
  }
  return out;
}

TEST_F(Headless, CreateSendsCreateSizeMoveAndClientFollowsTheFrame) {
  Win_Handle w = Make("main", WS_OVERLAPPEDWINDOW, nullptr, 10, 20, 300, 200);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Messages_Of(w), (std::vector<unsigned>{WM_CREATE, WM_SIZE, WM_MOVE}));
  Win_Rect client, outer;
  ASSERT_EQ(Win_Get_Client_Rect(w, &client), 1);
  ASSERT_EQ(Win_Get_Window_Rect(w, &outer), 1);
  // The sizing frame is taken off on both sides, but the caption only once, at the top. The client
  // origin checked below moves by the same amounts: one frame to the right, one frame and the
  // caption down.
  EXPECT_EQ(client.Width(), 300 - 2 * WIN_SIZING_FRAME);
  EXPECT_EQ(client.Height(), 200 - 2 * WIN_SIZING_FRAME - WIN_CAPTION_HEIGHT);
  EXPECT_EQ(outer.left, 10);
  // The bottom edge is top plus height, 20 + 200, so it lies one past the last row.
  EXPECT_EQ(outer.bottom, 220);
  Win_Point p{0, 0};
  ASSERT_EQ(Win_Client_To_Screen(w, &p), 1);
  EXPECT_EQ(p.x, 10 + WIN_SIZING_FRAME);
  EXPECT_EQ(p.y, 20 + WIN_SIZING_FRAME + WIN_CAPTION_HEIGHT);
  EXPECT_EQ(Win_Get_Text(w), "main");
  EXPECT_EQ(Win_Get_Class_Name(w), "REC");
}

TEST_F(Headless, CreateRefusedByTheProcedureGivesNull) {
  Win_Class cls;
  cls.name = "REFUSE";
  // Answering -1 to WM_CREATE is how a procedure refuses its window; the caller then gets null.
  cls.proc = [](Win_Handle, unsigned m, Win_WParam, Win_LParam) -> Win_Result { return m == WM_CREATE ? -1 : 0; };
  ASSERT_EQ(Win_Register_Class(cls), 1);
  EXPECT_EQ(Win_Register_Class(cls), 0);  // the name is taken
  EXPECT_EQ(Win_Create_Window("REFUSE", "", 0, 0, 0, 0, 10, 10, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(Win_Create_Window("NO SUCH", "", 0, 0, 0, 0, 10, 10, nullptr, 0, nullptr), nullptr);
  // REC is a registered class, so what fails here is a child window without a parent.
  EXPECT_EQ(Win_Create_Window("REC", "", WS_CHILD, 0, 0, 0, 10, 10, nullptr, 0, nullptr), nullptr);
}

TEST_F(Headless, MoveSendsSizeAndMoveOnlyWhenTheyChange) {
  Win_Handle w = Make("w", WS_POPUP, nullptr, 0, 0, 100, 50);
  Log().clear();
  // The size stays 100 by 50 and only the position changes, so WM_SIZE must not come. The next
  // call does the reverse, and the third changes nothing and sends nothing.
  ASSERT_EQ(Win_Move_Window(w, 5, 6, 100, 50, 0), 1);
  EXPECT_EQ(Messages_Of(w), (std::vector<unsigned>{WM_MOVE}));
  Log().clear();
  ASSERT_EQ(Win_Move_Window(w, 5, 6, 120, 70, 0), 1);
  ASSERT_EQ(Messages_Of(w), (std::vector<unsigned>{WM_SIZE}));
  // The lparam carries the client size, which equals the outer size here because a plain popup has
  // no frame.
  EXPECT_EQ(Log().back().lparam, Win_Make_LParam(120, 70));
  Log().clear();
  ASSERT_EQ(Win_Move_Window(w, 5, 6, 120, 70, 0), 1);
  EXPECT_TRUE(Messages_Of(w).empty());
}

TEST_F(Headless, RestyleDockedToFloatingKeepsTheWindowAndResizesTheClient) {
  Win_Handle main = Make("main");
  const std::uint32_t docked = WS_VISIBLE;
  const std::uint32_t floating = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
  // The style has no WS_CHILD, so main becomes the owner of the window and not its parent, and
  // 400, 100 is a screen position.
  Win_Handle tool = Win_Create_Window("REC", "tool", docked, WS_EX_CLIENTEDGE, 400, 100, 351, 300, main, 7, nullptr);
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(Win_Get_Owner(tool), main);
  Win_Rect before;
  ASSERT_EQ(Win_Get_Client_Rect(tool, &before), 1);
  EXPECT_EQ(before.Width(), 351 - 2 * WIN_EDGE);
  Log().clear();
  ASSERT_EQ(Win_Set_Style(tool, floating, WS_EX_CLIENTEDGE | WS_EX_TOOLWINDOW), 1);
  EXPECT_EQ(Win_Get_Style(tool), floating);
  Win_Rect after, outer;
  ASSERT_EQ(Win_Get_Client_Rect(tool, &after), 1);
  ASSERT_EQ(Win_Get_Window_Rect(tool, &outer), 1);
  EXPECT_EQ(outer.left, 400);
  EXPECT_EQ(outer.Width(), 351);
  // Restyling keeps the outer rectangle, so the new borders come out of the client area. The
  // sizing frame and the client edge add up on each side, and WS_EX_TOOLWINDOW selects the small
  // caption for the height.
  EXPECT_EQ(after.Width(), 351 - 2 * (WIN_SIZING_FRAME + WIN_EDGE));
  EXPECT_EQ(after.Height(), 300 - 2 * (WIN_SIZING_FRAME + WIN_EDGE) - WIN_SMALL_CAPTION_HEIGHT);
  // Looks for WM_SIZE anywhere in the list, since a restyle may send other messages too.
  std::vector<unsigned> seen = Messages_Of(tool);
  EXPECT_NE(std::find(seen.begin(), seen.end(), WM_SIZE), seen.end());
  // And back: the same record, the old client size.
  ASSERT_EQ(Win_Set_Style(tool, docked, WS_EX_CLIENTEDGE), 1);
  ASSERT_EQ(Win_Get_Client_Rect(tool, &after), 1);
  EXPECT_EQ(after.Width(), before.Width());
  EXPECT_EQ(Win_Get_Id(tool), 7);
}

TEST_F(Headless, ChildrenLiveInTheirParentsClientArea) {
  Win_Handle main = Make("main", WS_POPUP | WS_VISIBLE, nullptr, 100, 100, 400, 300);
  Win_Handle a = Make("a", WS_CHILD | WS_VISIBLE, main, 10, 20, 50, 50);
  Win_Handle b = Make("b", WS_CHILD, main, 0, 0, 50, 50);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Win_Get_Parent(a), main);
  EXPECT_EQ(Win_Get_Top_Level(a), main);
  Win_Rect r;
  ASSERT_EQ(Win_Get_Window_Rect(a, &r), 1);
  // Child positions count from the parent's client origin: 100 + 10 and 100 + 20.
  EXPECT_EQ(r.left, 110);
  EXPECT_EQ(r.top, 120);
  EXPECT_EQ(Win_Is_Visible(a), 1);
  EXPECT_EQ(Win_Is_Visible(b), 0);
  Win_Show_Window(main, SW_HIDE);
  // The child was not hidden itself. A window counts as visible only while its parent is visible
  // too.
  EXPECT_EQ(Win_Is_Visible(a), 0);
  // Newest on top; raising reorders.
  Win_Handle kids[4] = {};
  // The call returns the number of children and fills the array from the top down, so kids[0] is
  // the highest.
  ASSERT_EQ(Win_Get_Children(main, kids, 4), 2);
  EXPECT_EQ(kids[0], b);
  ASSERT_EQ(Win_Raise_Window(a), 1);
  Win_Get_Children(main, kids, 4);
  EXPECT_EQ(kids[0], a);
  // Re-parenting keeps the screen position.
  ASSERT_EQ(Win_Set_Parent(a, nullptr), 1);
  ASSERT_EQ(Win_Get_Window_Rect(a, &r), 1);
  // Its stored position was 10 inside main; without a parent it has to become 110 for the window
  // to stay where it was.
  EXPECT_EQ(r.left, 110);
  // b is a child of main, so main cannot go under b.
  EXPECT_EQ(Win_Set_Parent(main, b), 0);  // a loop
  // Destroying the parent takes the children: WM_DESTROY parent first.
  Log().clear();
  ASSERT_EQ(Win_Destroy_Window(main), 1);
  EXPECT_EQ(Win_Is_Window(b), 0);
  // a was taken out of main above, so it outlives main, and only main and b log a message.
  EXPECT_EQ(Win_Is_Window(a), 1);
  ASSERT_EQ(Log().size(), 2u);
  EXPECT_EQ(Log()[0].window, main);
  EXPECT_EQ(Log()[1].window, b);
  EXPECT_EQ(Win_Destroy_Window(main), 0);
}

// Windows a top-level window owns (drop-downs, tool windows, the text
// window) stay above it whichever of them is raised or activated, and
// their own owned windows above them.
TEST_F(Headless, OwnedWindowsStayAboveTheirOwner) {
  Win_Handle main = Make("main");
  Win_Handle other = Make("other");
  Win_Handle drop = Make("drop", WS_POPUP | WS_VISIBLE, main);
  Win_Handle tool = Make("tool", WS_OVERLAPPEDWINDOW | WS_VISIBLE, main);
  // Ownership is two levels deep: dialog belongs to tool, which belongs to main. Raising main
  // therefore has to carry dialog along through tool.
  Win_Handle dialog = Make("dialog", WS_POPUP | WS_VISIBLE, tool);
  auto order = [] {
    Win_Handle all[8] = {};
    const int n = Win_Get_Children(nullptr, all, 8);
    return std::vector<Win_Handle>(all, all + n);
  };
  // The list runs from the top down, so the window found earlier is the higher one.
  auto above = [&](Win_Handle upper, Win_Handle lower) {
    const std::vector<Win_Handle> o = order();
    return std::find(o.begin(), o.end(), upper) < std::find(o.begin(), o.end(), lower);
  };
  for (Win_Handle raised : {main, other, tool, main}) {
    (void)Win_Set_Active_Window(raised);
    (void)Win_Raise_Window(raised);
    EXPECT_TRUE(above(drop, main));
    EXPECT_TRUE(above(tool, main));
    EXPECT_TRUE(above(dialog, tool));
  }
  // Raising the owner brings its owned windows over the other window.
  (void)Win_Raise_Window(main);
  EXPECT_TRUE(above(main, other));
  EXPECT_TRUE(above(drop, other));
  // With main's whole group lifted over it, the unrelated window is left at the very bottom.
  EXPECT_EQ(order().back(), other);
}

// A box whose modal loop runs stays above every other window, owned by its
// owner or not, top-most or not, whichever of them is raised or activated
// (without a window manager nothing else would raise it again); a box
// opened from inside it goes above it; once its loop ends it is stacked as
// any other window.
TEST_F(Headless, AModalBoxStaysOnTopWhileItsLoopRuns) {
  Win_Handle main = Make("main");
  Win_Handle console = Make("console", WS_OVERLAPPEDWINDOW | WS_VISIBLE, main);
  Win_Handle progress = Make("progress");
  // A top-most window is the strongest rival for the first place, so the box has to beat it while
  // its loop runs.
  ASSERT_EQ(Win_Set_Topmost(progress, 1), 1);
  // Returns the two highest windows; if there is only one, it stands for both.
  auto top = [] {
    Win_Handle all[8] = {};
    return Win_Get_Children(nullptr, all, 8) > 1 ? std::make_pair(all[0], all[1]) : std::make_pair(all[0], all[0]);
  };
  for (Win_Handle owner : {Win_Handle{nullptr}, main}) {
    Win_Handle box = Make("box", WS_POPUP | WS_VISIBLE, owner);
    // Declared outside the callback so that the window can still be destroyed after the loop has
    // ended.
    Win_Handle inner = nullptr;
    EXPECT_EQ(Win_Modal_Loop_Of(box,
                                [&] {
                                  for (Win_Handle raised : {main, console, progress, main}) {
                                    (void)Win_Set_Active_Window(raised);
                                    (void)Win_Raise_Window(raised);
                                    EXPECT_EQ(top().first, box);
                                  }
                                  // The owner is console, not the running box, so ownership alone
                                  // would not put this window above the box.
                                  inner = Make("inner", WS_POPUP | WS_VISIBLE, console);
                                  EXPECT_EQ(Win_Modal_Loop_Of(inner,
                                                              [&] {
                                                                (void)Win_Raise_Window(main);
                                                                // The comparison is itself the end condition: the
                                                                // inner loop ends with 1 only once inner is on top
                                                                // with box right below it, even after main was
                                                                // raised.
                                                                return top() == std::make_pair(inner, box);
                                                              }),
                                            1);
                                  return true;
                                }),
              1);
    EXPECT_EQ(Win_Destroy_Window(inner), 1);
    (void)Win_Raise_Window(main);
    // With its loop over, the box has lost its special place and the top-most window is first
    // again.
    EXPECT_EQ(top().first, progress);
    EXPECT_EQ(Win_Destroy_Window(box), 1);
  }
}

// Files are taken by a window whose extended style says so, however the
// style was given.
TEST_F(Headless, AcceptFilesFollowsTheExtendedStyle) {
  Win_Handle w = Make("w");
  Drain();
  EXPECT_EQ(Win_Synth_Drop_Files(w, {"/a"}, 5, 5), 0);
  // Win_Accept_Files is not called here; setting the bit through the style has to be enough, and
  // clearing it the same way has to stop the drops.
  ASSERT_EQ(Win_Set_Style(w, Win_Get_Style(w), Win_Get_Ex_Style(w) | WS_EX_ACCEPTFILES), 1);
  EXPECT_EQ(Win_Synth_Drop_Files(w, {"/a"}, 5, 5), 1);
  const std::vector<Win_Msg> drops = Drain(w, WM_DROPFILES, WM_DROPFILES);
  ASSERT_EQ(drops.size(), 1u);
  // Whoever takes the drop message has to finish the drop, even if its paths are not read.
  Win_Drop_Finish(Win_Drop_From_WParam(drops[0].wparam));
  ASSERT_EQ(Win_Set_Style(w, Win_Get_Style(w), Win_Get_Ex_Style(w) & ~WS_EX_ACCEPTFILES), 1);
  EXPECT_EQ(Win_Synth_Drop_Files(w, {"/a"}, 5, 5), 0);
}

TEST_F(Headless, StoredValuesEnableAndActivation) {
  Win_Handle w = Make("w");
  Win_Handle v = Make("v");
  // The setters return the value they replace, and a new window starts with 0.
  EXPECT_EQ(Win_Set_User_Data(w, 42), 0);
  EXPECT_EQ(Win_Set_User_Data(w, 43), 42);
  EXPECT_EQ(Win_Get_User_Data(w), 43);
  EXPECT_EQ(Win_Set_Id(w, 1100), 0);
  EXPECT_EQ(Win_Get_Id(w), 1100);
  ASSERT_EQ(Win_Set_Text(w, "title"), 1);
  EXPECT_EQ(Win_Get_Text(w), "title");
  EXPECT_EQ(Win_Get_Active_Window(), v);  // shown last
  EXPECT_EQ(Win_Set_Active_Window(w), v);
  EXPECT_EQ(Win_Get_Focus(), w);
  // The answer tells whether the window was disabled before the call: 0 here, and 1 when it is
  // enabled again below.
  EXPECT_EQ(Win_Enable_Window(w, 0), 0);
  EXPECT_EQ(Win_Is_Enabled(w), 0);
  EXPECT_EQ(Win_Get_Focus(), nullptr);  // a disabled window loses the focus
  EXPECT_EQ(Win_Enable_Window(w, 1), 1);
  Win_Show_Window(w, SW_MINIMIZE);
  EXPECT_EQ(Win_Is_Minimized(w), 1);
  // Minimizing is reported as a WM_SIZE whose wparam is SIZE_MINIMIZED, and it is the last message
  // logged.
  EXPECT_EQ(Log().back().message, WM_SIZE);
  EXPECT_EQ(Log().back().wparam, SIZE_MINIMIZED);
}

TEST(Window_Metrics, FixedValuesAndAdjust) {
  EXPECT_EQ(Win_System_Metric(SM_CXSCREEN), 1280);
  EXPECT_EQ(Win_System_Metric(SM_CYSCREEN), 1024);
  EXPECT_EQ(Win_System_Metric(SM_CYSMCAPTION), WIN_SMALL_CAPTION_HEIGHT);
  EXPECT_EQ(Win_System_Metric(SM_DIGITIZER) & 0x80, 0);
  // An unknown index gives 0.
  EXPECT_EQ(Win_System_Metric(9999), 0);
  Win_Rect r{0, 0, 100, 100};
  // Goes from a client rectangle to the window around it, so the edges move outward and left and
  // top turn negative.
  Win_Adjust_Rect(&r, WS_OVERLAPPEDWINDOW, 0);
  EXPECT_EQ(r.left, -WIN_SIZING_FRAME);
  EXPECT_EQ(r.top, -WIN_SIZING_FRAME - WIN_CAPTION_HEIGHT);
}

}  // namespace
