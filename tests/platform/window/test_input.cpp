// Input: double clicks, wheel, capture, keys as virtual-key codes with
// their lparam, key state, drops, cursors and the clipboard.
#include "platform/window/win_keys.h"
#include "platform/window/win_metrics.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_synth.h"
#include "window_fixture.h"

namespace {

using wintest::Headless;

// The clock is set by hand, so the gap between presses is exact. The second press comes exactly
// WIN_DOUBLE_CLICK_MS later and one pixel to the right and still pairs, so the time limit itself
// counts as within.
TEST_F(Headless, SecondPressWithinTheDoubleClickTimeBecomesADoubleClick) {
  Win_Clock_Set_Manual(5000);
  Win_Handle w = Make();
  Drain();
  Win_Synth_Mouse_Button(w, Win_Button::Left, true, 10, 10);
  Win_Synth_Mouse_Button(w, Win_Button::Left, false, 10, 10);
  Win_Clock_Advance(WIN_DOUBLE_CLICK_MS);
  Win_Synth_Mouse_Button(w, Win_Button::Left, true, 11, 10);
  Win_Synth_Mouse_Button(w, Win_Button::Left, false, 11, 10);
  // A third press starts a new pair.
  Win_Synth_Mouse_Button(w, Win_Button::Left, true, 11, 10);
  std::vector<Win_Msg> got = Drain(w);
  // The double click takes the place of the second button-down instead of following it. That pair
  // is then used up, so the third press is a plain down although no time has passed.
  EXPECT_EQ(Kinds(got), (std::vector<unsigned>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP,
                                               WM_LBUTTONDOWN}));
  // wparam tells which buttons are held once the event has happened: the left flag on the press,
  // nothing on the release.
  EXPECT_EQ(got[0].wparam, MK_LBUTTON);
  EXPECT_EQ(got[1].wparam, 0u);
  EXPECT_EQ(Win_Get_X(got[2].lparam), 11);
}

TEST_F(Headless, NoDoubleClickWhenLateFarAnotherButtonOrClassWithout) {
  Win_Clock_Set_Manual(0);
  Win_Handle w = Make();
  // Only the name and the procedure are filled in, so this class does not ask for double clicks; a
  // quick second press in its window stays a plain button-down.
  Win_Class plain;
  plain.name = "PLAIN";
  plain.proc = Win_Default_Proc;
  ASSERT_EQ(Win_Register_Class(plain), 1);
  Win_Handle p = Win_Create_Window("PLAIN", "", WS_POPUP | WS_VISIBLE, 0, 0, 0, 50, 50, nullptr, 0, nullptr);
  // The first click of a row is the left button at 5, 5; the fields describe the second press.
  // Distance is exclusive where time is inclusive: a press WIN_DOUBLE_CLICK_BOX pixels away is
  // already too far, while one needs WIN_DOUBLE_CLICK_MS + 1 to be too late.
  struct Case {
    Win_Handle window;
    Win_Button second;
    unsigned wait_ms;
    int x2;
    unsigned expected;
  } cases[] = {
      {w, Win_Button::Left, WIN_DOUBLE_CLICK_MS + 1, 5, WM_LBUTTONDOWN},
      {w, Win_Button::Left, 10, 5 + WIN_DOUBLE_CLICK_BOX, WM_LBUTTONDOWN},
      {w, Win_Button::Right, 10, 5, WM_RBUTTONDOWN},
      {p, Win_Button::Left, 10, 5, WM_LBUTTONDOWN},
      {w, Win_Button::Right, 10, 5, WM_RBUTTONDOWN},
  };
  for (const Case& c : cases) {
    // Keeps the rows apart. Without the wait, the second press of the first row, left at 5, 5 in
    // w, could pair with the first press of the next row at the same place.
    Win_Clock_Advance(10000);
    Drain();
    Win_Synth_Mouse_Button(c.window, Win_Button::Left, true, 5, 5);
    Win_Synth_Mouse_Button(c.window, Win_Button::Left, false, 5, 5);
    Win_Clock_Advance(c.wait_ms);
    Win_Synth_Mouse_Button(c.window, c.second, true, c.x2, 5);
    // WM_MOUSEFIRST is the value of WM_MOUSEMOVE, so starting one above it leaves moves out. What
    // remains is down, up and the second press, which makes got[2] the message in question.
    std::vector<Win_Msg> got = Drain(c.window, WM_MOUSEFIRST + 1, WM_MOUSELAST);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2].message, c.expected);
    // Lets the button go so that no row starts with one held; the Drain at the top of the next row
    // throws this release away.
    Win_Synth_Mouse_Button(c.window, c.second, false, c.x2, 5);
  }
  // Right double click.
  Win_Clock_Advance(10000);
  Drain();
  // The clock stands still between the two clicks, so the right button pairs with itself by the
  // same rule as the left.
  for (int i = 0; i < 2; ++i) {
    Win_Synth_Mouse_Button(w, Win_Button::Right, true, 5, 5);
    Win_Synth_Mouse_Button(w, Win_Button::Right, false, 5, 5);
  }
  EXPECT_EQ(Kinds(Drain(w, WM_MOUSEFIRST + 1, WM_MOUSELAST)),
            (std::vector<unsigned>{WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_RBUTTONUP}));
}

TEST_F(Headless, WheelComesInStepsOf120WithTheScreenPosition) {
  Win_Handle w = Make("w", WS_POPUP | WS_VISIBLE, nullptr, 100, 50, 200, 200);
  Drain();
  // The wheel call takes no position and reports where the pointer is, so the move has to come
  // first. Client 7, 8 in a frameless window at 100, 50 is 107, 58 on the screen.
  Win_Synth_Mouse_Move(w, 7, 8);
  Win_Synth_Wheel(w, WHEEL_DELTA);
  Win_Synth_Wheel(w, -2 * WHEEL_DELTA);
  std::vector<Win_Msg> got = Drain(w, WM_MOUSEWHEEL, WM_MOUSEWHEEL);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(Win_Wheel_Delta(got[0].wparam), 120);
  // Two steps in one turn stay one message of -240, and the sign survives being packed into the
  // unsigned wparam.
  EXPECT_EQ(Win_Wheel_Delta(got[1].wparam), -240);
  EXPECT_EQ(Win_Get_X(got[0].lparam), 107);
  EXPECT_EQ(Win_Get_Y(got[0].lparam), 58);
}

TEST_F(Headless, CaptureSendsMouseMessagesToTheCapturingWindowInItsCoordinates) {
  Win_Handle a = Make("a", WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 100, 100);
  Win_Handle b = Make("b", WS_POPUP | WS_VISIBLE, nullptr, 200, 0, 100, 100);
  Drain();
  // Setting the capture returns the window that held it before, here none.
  EXPECT_EQ(Win_Set_Capture(a), nullptr);
  // Client x 5 in b is 205 on the screen, since b starts at 200. The capturing window a starts at
  // 0, so it is told 205, a point outside its own 100 pixels.
  Win_Synth_Mouse_Move(b, 5, 6);
  ASSERT_EQ(Win_Release_Capture(), 1);
  Win_Synth_Mouse_Move(b, 5, 6);
  std::vector<Win_Msg> got = Drain(nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE);
  // Both moves are to the same place and wait in the queue together, yet neither is merged away;
  // only the capture differs between them.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].window, a);
  EXPECT_EQ(Win_Get_X(got[0].lparam), 205);
  EXPECT_EQ(got[1].window, b);
  EXPECT_EQ(Win_Get_X(got[1].lparam), 5);
  Win_Point p;
  // The pointer position is in screen coordinates, whichever window got the move.
  ASSERT_EQ(Win_Get_Cursor_Pos(&p), 1);
  EXPECT_EQ(p.x, 205);
}

TEST_F(Headless, DisabledWindowsGetNoInput) {
  Win_Handle w = Make();
  Drain();
  Win_Enable_Window(w, 0);
  Win_Synth_Mouse_Button(w, Win_Button::Left, true, 1, 1);
  Win_Synth_Key('a', true);
  // Draining without a window covers all of them, so the input was dropped and not passed on to
  // some other window.
  EXPECT_TRUE(Drain().empty());
  EXPECT_EQ(Win_Key_Down_Now(VK_LBUTTON), 1);  // the state still follows the device
}

// keysym, vk, side code, scan, extended
struct Key_Row {
  std::uint32_t keysym;
  // vk is the code without sides and side tells left from right: both Shift keys give vk 0x10, but
  // 0xA0 and 0xA1 as side. Keys that have no sides repeat vk.
  unsigned vk, side, scan;
  bool ext;
};

// Keysyms of one key must meet in one code: '*' gives the key '8', and letters of either case give
// the capital. Elsewhere only the extended bit separates two keys: 0xff95 and 0xff50 both give vk
// 0x24 and scan 0x47, the first without it and the second with it.
TEST(Window_Keys, KeysymsGiveVirtualKeysScanCodesAndTheExtendedBit) {
  const Key_Row rows[] = {
      {'a', 'A', 'A', 0x1E, false},       {'Z', 'Z', 'Z', 0x2C, false},
      {'q', 'Q', 'Q', 0x10, false},       {'m', 'M', 'M', 0x32, false},
      {'0', '0', '0', 0x0B, false},       {'1', '1', '1', 0x02, false},
      {'9', '9', '9', 0x0A, false},       {'*', '8', '8', 0x09, false},
      {0xffbe, 0x70, 0x70, 0x3B, false},  {0xffc7, 0x79, 0x79, 0x44, false},
      {0xffc8, 0x7A, 0x7A, 0x57, false},  {0xffc9, 0x7B, 0x7B, 0x58, false},
      {0xff51, 0x25, 0x25, 0x4B, true},   {0xff52, 0x26, 0x26, 0x48, true},
      {0xff53, 0x27, 0x27, 0x4D, true},   {0xff54, 0x28, 0x28, 0x50, true},
      {0xffe1, 0x10, 0xA0, 0x2A, false},  {0xffe2, 0x10, 0xA1, 0x36, false},
      {0xffe3, 0x11, 0xA2, 0x1D, false},  {0xffe4, 0x11, 0xA3, 0x1D, true},
      {0xffe9, 0x12, 0xA4, 0x38, false},  {0xffea, 0x12, 0xA5, 0x38, true},
      {0xffb0, 0x60, 0x60, 0x52, false},  {0xffb5, 0x65, 0x65, 0x4C, false},
      {0xffb9, 0x69, 0x69, 0x49, false},  {0xff95, 0x24, 0x24, 0x47, false},
      {0xff9d, 0x0C, 0x0C, 0x4C, false},  {0xff9f, 0x2E, 0x2E, 0x53, false},
      {0xffaa, 0x6A, 0x6A, 0x37, false},  {0xffab, 0x6B, 0x6B, 0x4E, false},
      {0xffad, 0x6D, 0x6D, 0x4A, false},  {0xffae, 0x6E, 0x6E, 0x53, false},
      {0xffaf, 0x6F, 0x6F, 0x35, true},   {0xff8d, 0x0D, 0x0D, 0x1C, true},
      {0xff0d, 0x0D, 0x0D, 0x1C, false},  {0xff50, 0x24, 0x24, 0x47, true},
      {0xffff, 0x2E, 0x2E, 0x53, true},   {0xff1b, 0x1B, 0x1B, 0x01, false},
      {0xff61, 0x2C, 0x2C, 0x37, true},   {0xff14, 0x91, 0x91, 0x46, false},
      {'=', 0xBB, 0xBB, 0x0D, false},     {'\\', 0xDC, 0xDC, 0x2B, false},
  };
  for (const Key_Row& r : rows) {
    // Names the row in a failure, which would otherwise show only the two codes that differ.
    SCOPED_TRACE(::testing::Message() << std::hex << "keysym 0x" << r.keysym);
    Win_Key k = Win_Key_From_Keysym(r.keysym);
    EXPECT_EQ(k.vk, r.vk);
    EXPECT_EQ(k.vk_side, r.side);
    EXPECT_EQ(k.scan, r.scan);
    EXPECT_EQ(k.extended, r.ext);
  }
  // A keysym the table does not know gives vk 0 and no substitute key.
  EXPECT_EQ(Win_Key_From_Keysym(0x12345).vk, 0u);
}

TEST(Window_Keys, CharactersOfAUsLayout) {
  // The two flags are Shift and Ctrl, in that order. Ctrl turns a letter into its control code,
  // the letter's place in the alphabet, so 'a' gives 1.
  EXPECT_EQ(Win_Key_Char('a', false, false), 'a');
  EXPECT_EQ(Win_Key_Char('a', true, false), 'A');
  EXPECT_EQ(Win_Key_Char('a', false, true), 1u);
  EXPECT_EQ(Win_Key_Char('8', true, false), '*');
  EXPECT_EQ(Win_Key_Char('=', true, false), '+');
  EXPECT_EQ(Win_Key_Char(0xffb8, true, false), '8');  // keypad 8 ignores Shift
  EXPECT_EQ(Win_Key_Char(0xff1b, false, false), 27u);
  // 0 means that the key types no character, though it still has a virtual key (0x25 in the rows
  // above).
  EXPECT_EQ(Win_Key_Char(0xff51, false, false), 0u);
}

TEST_F(Headless, KeyMessagesCarryTheScanWordAndGoToTheFocus) {
  Win_Handle w = Make();
  Drain();
  ASSERT_EQ(Win_Get_Focus(), w);
  Win_Synth_Key('a', true);
  Win_Synth_Key('a', false);
  Win_Synth_Key(0xff8d, true);  // keypad Enter
  Win_Synth_Key(0xffe9, true);  // Alt down
  Win_Synth_Key(0xffb7, true);  // keypad 7
  std::vector<Win_Msg> got = Drain(w);
  // A release brings no character. Alt going down is itself a WM_SYSKEYDOWN without a character,
  // and while it is held the next key arrives as the SYS pair, WM_SYSKEYDOWN and WM_SYSCHAR.
  ASSERT_EQ(Kinds(got), (std::vector<unsigned>{WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_KEYDOWN, WM_CHAR, WM_SYSKEYDOWN,
                                               WM_SYSKEYDOWN, WM_SYSCHAR}));
  EXPECT_EQ(got[0].wparam, 0x41u);
  EXPECT_EQ(got[0].lparam >> 16, 0x1E);
  EXPECT_EQ(got[1].wparam, 'a');
  // 0xC01E is scan 0x1E with the two top bits, 0x8000 and 0x4000, set. The cast to 32 unsigned
  // bits comes before the shift, because the top bit would otherwise make the value negative.
  EXPECT_EQ(static_cast<std::uint32_t>(got[2].lparam) >> 16, 0xC01Eu);  // released, previously down
  EXPECT_EQ(got[3].wparam, 0x0Du);
  // 0x11C is the extended bit 0x100 plus scan 0x1C, which tells this Enter from the main one with
  // the same vk and scan.
  EXPECT_EQ((got[3].lparam >> 16) & 0xFFFF, 0x11C);  // extended
  EXPECT_EQ(got[6].wparam, 0x67u);
  // 0x2047 is the Alt bit 0x2000 plus scan 0x47. The extended bit is clear, as the key is on the
  // keypad.
  EXPECT_EQ((got[6].lparam >> 16) & 0xFFFF, 0x2047);  // the scan word with Alt held
  // Alt was never released, so it still reads as down, both as the plain code and as the left one.
  EXPECT_EQ(Win_Key_Down_Now(VK_MENU), 1);
  EXPECT_EQ(Win_Key_Down_Now(VK_LMENU), 1);
  EXPECT_EQ(Win_Key_Down_Now(VK_RMENU), 0);
  EXPECT_EQ(Win_Key_State(VK_MENU) & 0x80, 0x80);  // taken from the queue
}

// A key goes to the window that has the focus when its message is taken:
// a pointer's move queued before it gives the focus to the window the user
// went on to type in, however late the program handles the two.
TEST_F(Headless, KeysGoToTheFocusAsItIsWhenTheyAreTaken) {
  Win_Handle was = Make("was");
  Win_Handle now = Make("now");
  (void)Win_Set_Focus(was);
  Drain();
  Win_Synth_Key('a', true);
  (void)Win_Set_Focus(now);
  // The old window is drained first on purpose: a key bound to the focus at the time of typing
  // would turn up here.
  EXPECT_TRUE(Drain(was).empty());
  EXPECT_EQ(Kinds(Drain(now)), (std::vector<unsigned>{WM_KEYDOWN, WM_CHAR}));
}

// A press in another window, arriving while keys typed before it still
// wait, activates that window only when the press is taken: the keys reach
// the window they were typed in.
TEST_F(Headless, AClickAfterTypingLeavesTheTypedKeysWhereTheyWereTyped) {
  Win_Handle typed_in = Make("typed in");
  Win_Handle clicked = Make("clicked");
  (void)Win_Set_Active_Window(typed_in);
  ASSERT_EQ(Win_Get_Focus(), typed_in);
  Drain();
  Win_Synth_Key(0xff0d, true);  // Return
  Win_Synth_Mouse_Button(clicked, Win_Button::Left, true, 5, 5);
  EXPECT_EQ(Win_Get_Active_Window(), typed_in);  // not yet taken
  std::vector<Win_Msg> got = Drain();
  // The Return key gives two messages, its down and its character; the press comes third. Taking
  // that press is what moves activation and focus to the clicked window.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].window, typed_in);
  EXPECT_EQ(got[0].message, unsigned{WM_KEYDOWN});
  EXPECT_EQ(got[1].window, typed_in);
  EXPECT_EQ(got[2].window, clicked);
  EXPECT_EQ(Win_Get_Active_Window(), clicked);
  EXPECT_EQ(Win_Get_Focus(), clicked);
}

// While a box's modal loop runs, the rest of the program takes no input,
// whether the box has an owner or not: a press on the main window behind it
// (or its child) is dropped, and so are moves, the wheel, keys aimed at a
// window behind it and drops; the box and a window it owns still take
// theirs. After the loop every window takes input again.
TEST_F(Headless, WhileABoxRunsOnlyItAndWhatItOwnsTakeInput) {
  Win_Handle main = Make("main");
  Win_Handle child = Make("child", WS_CHILD | WS_VISIBLE, main, 5, 5, 50, 50);
  // The main window accepts files, so the refused drop further down is due to the running box and
  // not to a missing style.
  ASSERT_EQ(Win_Set_Style(main, Win_Get_Style(main), Win_Get_Ex_Style(main) | WS_EX_ACCEPTFILES), 1);
  for (Win_Handle owner : {Win_Handle{nullptr}, main}) {
    SCOPED_TRACE(owner == nullptr ? "a box of no owner" : "a box owned by the main window");
    Win_Handle box = Make("box", WS_POPUP | WS_VISIBLE, owner, 400, 400, 100, 60);
    Win_Handle owned = Make("owned", WS_POPUP | WS_VISIBLE, box, 420, 420, 20, 20);
    (void)Win_Set_Focus(child);
    Drain();
    std::vector<Win_Msg> during;
    // The callback is the loop's end condition. It does all its work in the first call and returns
    // true, and the loop answers 1 for an ordinary end.
    EXPECT_EQ(Win_Modal_Loop_Of(box,
                                [&] {
                                  for (Win_Handle w : {main, child}) {
                                    Win_Synth_Mouse_Button(w, Win_Button::Left, true, 5, 5);
                                    Win_Synth_Mouse_Button(w, Win_Button::Left, false, 5, 5);
                                    Win_Synth_Mouse_Move(w, 6, 6);
                                    Win_Synth_Wheel(w, WHEEL_DELTA);
                                  }
                                  Win_Synth_Key('a', true);  // the focus is behind the box
                                  EXPECT_EQ(Win_Synth_Drop_Files(main, {"/a"}, 5, 5), 0);
                                  Win_Synth_Mouse_Button(box, Win_Button::Left, true, 5, 5);
                                  Win_Synth_Mouse_Button(owned, Win_Button::Left, true, 5, 5);
                                  // The queue has to be emptied here, while the box still holds
                                  // the input back; after the loop the other windows take input
                                  // again.
                                  during = Drain();
                                  return true;
                                }),
              1);
    ASSERT_EQ(during.size(), 2u) << "input behind the box came through";
    EXPECT_EQ(during[0].window, box);
    EXPECT_EQ(during[1].window, owned);
    Win_Synth_Mouse_Button(main, Win_Button::Left, true, 5, 5);
    Win_Synth_Mouse_Button(main, Win_Button::Left, false, 5, 5);
    EXPECT_EQ(Kinds(Drain(main)), (std::vector<unsigned>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    ASSERT_EQ(Win_Destroy_Window(box), 1);
  }
}

// A key's message says where the pointer was as the key was typed, once
// taken, whatever moved since.
TEST_F(Headless, AKeyKeepsThePointerPlaceItWasTypedAt) {
  Win_Handle w = Make("w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, 10, 20, 300, 200);
  Drain();
  Win_Synth_Mouse_Move(w, 30, 40);
  // Takes the screen position from the move's own message, so the test need not work out the frame
  // of the window.
  const Win_Point typed_at = Drain().back().pt;
  Win_Synth_Key('a', true);
  Win_Synth_Mouse_Move(w, 100, 120);
  Win_Msg msg;
  // Takes just the key. Draining would also take the later move, and Win_Get_Message_Pos answers
  // for the message taken last.
  ASSERT_EQ(Win_Peek_Message(&msg, nullptr, 0, 0, PM_REMOVE), 1);
  ASSERT_EQ(msg.message, unsigned{WM_KEYDOWN});
  EXPECT_EQ(Win_Get_Message_Pos().x, typed_at.x);
  EXPECT_EQ(Win_Get_Message_Pos().y, typed_at.y);
  Drain();
  EXPECT_NE(Win_Get_Message_Pos().x, typed_at.x);
}

// Two views of the keyboard are compared: Win_Key_Down_Now follows the device at once, while
// Win_Key_State changes only when the key's message leaves the queue.
TEST_F(Headless, KeyStateFollowsTheMessagesTaken) {
  Win_Handle w = Make();
  Drain();
  Win_Synth_Key(0xffe4, true);  // right Ctrl
  EXPECT_EQ(Win_Key_Down_Now(VK_CONTROL), 1);
  EXPECT_EQ(Win_Key_State(VK_CONTROL) & 0x80, 0);  // not yet taken
  Drain(w);
  EXPECT_EQ(Win_Key_State(VK_CONTROL) & 0x80, 0x80);
  EXPECT_EQ(Win_Key_State(VK_RCONTROL) & 0x80, 0x80);
  EXPECT_EQ(Win_Key_State(VK_LCONTROL) & 0x80, 0);
  Win_Synth_Key('a', true);
  std::vector<Win_Msg> got = Drain(w);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].wparam, 1u);  // Ctrl+A types the control code
}

TEST_F(Headless, DroppedFilesReachTheAcceptingAncestor) {
  Win_Handle main = Make("main", WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 300, 300);
  Win_Handle child = Make("c", WS_CHILD | WS_VISIBLE, main, 50, 60, 100, 100);
  Drain();
  // Neither the child nor its parent accepts files yet, so the drop is refused with 0 and queues
  // nothing.
  EXPECT_EQ(Win_Synth_Drop_Files(child, {"/tmp/a.dcm"}, 1, 2), 0);
  ASSERT_EQ(Win_Accept_Files(main, 1), 1);
  ASSERT_EQ(Win_Synth_Drop_Files(child, {"/tmp/a.dcm", "/tmp/b folder"}, 1, 2), 1);
  std::vector<Win_Msg> got = Drain(nullptr, WM_DROPFILES, WM_DROPFILES);
  // Two files make one message; its wparam leads to the drop that holds both paths.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].window, main);
  Win_Drop* drop = Win_Drop_From_WParam(got[0].wparam);
  ASSERT_EQ(Win_Drop_Count(drop), 2);
  EXPECT_EQ(Win_Drop_Path(drop, 1), "/tmp/b folder");
  // Paths are numbered from 0, so with two files index 2 is past the end and gives an empty
  // string.
  EXPECT_EQ(Win_Drop_Path(drop, 2), "");
  // The child's x of 50 plus the drop's 1. The point is not relative to the child, where the files
  // landed.
  EXPECT_EQ(Win_Drop_Point(drop).x, 51);
  Win_Drop_Finish(drop);
  EXPECT_EQ(Win_Drop_Count(drop), 0);  // finished drops are known to be gone
  // Finishing the same drop twice must do no harm.
  Win_Drop_Finish(drop);
}

TEST_F(Headless, CursorShapesPositionAndClipboard) {
  // Setting a cursor returns the one it replaces, and a fresh start has the arrow.
  EXPECT_EQ(Win_Set_Cursor(Win_Cursor::Wait), Win_Cursor::Arrow);
  EXPECT_EQ(Win_Set_Cursor(Win_Cursor::Cross), Win_Cursor::Wait);
  EXPECT_EQ(Win_Get_Cursor(), Win_Cursor::Cross);
  ASSERT_EQ(Win_Set_Cursor_Pos(300, 400), 1);
  Win_Point p;
  ASSERT_EQ(Win_Get_Cursor_Pos(&p), 1);
  EXPECT_EQ(p.x, 300);
  EXPECT_EQ(p.y, 400);
  // Filled beforehand to show that a failed read empties the string and does not leave old text in
  // it.
  std::string text = "stale";
  EXPECT_EQ(Win_Clipboard_Get_Text(&text), 0);
  EXPECT_EQ(text, "");
  ASSERT_EQ(Win_Clipboard_Set_Text("Read: image \"x\""), 1);
  ASSERT_EQ(Win_Clipboard_Get_Text(&text), 1);
  EXPECT_EQ(text, "Read: image \"x\"");
  EXPECT_EQ(Win_Pen_Touch_Available(), 0);
  EXPECT_STREQ(WIN_NO_PEN_TOUCH_TEXT, "System does not support pen or touch.");
}

}  // namespace
