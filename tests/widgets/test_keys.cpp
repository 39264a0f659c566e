// The keyboard parsers, driven by the window layer's own key messages (a
// headless layer, keys typed with synthetic input), plus the input state.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/win_input.h"
#include "platform/window/win_keys.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_synth.h"
#include "platform/window/win_window.h"
#include "widgets/input_state.h"
#include "widgets/keys.h"

namespace {

// X key symbols of the keys the tables use.
constexpr std::uint32_t XK_Shift = 0xffe1, XK_Ctrl = 0xffe3, XK_Alt = 0xffe9;
constexpr std::uint32_t XK_Return = 0xff0d, XK_KP_Enter = 0xff8d, XK_Escape = 0xff1b, XK_Right = 0xff53;
constexpr std::uint32_t XK_Print = 0xff61, XK_F5 = 0xffc2, XK_F4 = 0xffc1, XK_BackSpace = 0xff08;
// The digit symbols are what the keypad sends with Num Lock on. With it off the same keys send the
// symbols such as Begin, Home and Up, so both states can be tested without toggling Num Lock.
constexpr std::uint32_t XK_KP_5 = 0xffb5, XK_KP_7 = 0xffb7, XK_KP_8 = 0xffb8, XK_KP_Begin = 0xff9d;
constexpr std::uint32_t XK_KP_Home = 0xff95, XK_KP_Up = 0xff97, XK_KP_Insert = 0xff9e, XK_KP_Delete = 0xff9f;
constexpr std::uint32_t XK_KP_Multiply = 0xffaa, XK_KP_Divide = 0xffaf, XK_KP_Decimal = 0xffae;
constexpr std::uint32_t XK_Home = 0xff50, XK_Delete = 0xffff;

using Parser = Key_Code (*)(Win_Handle, unsigned, Win_WParam, Win_LParam);

// Fixture that opens a focused window on the headless layer and feeds it synthetic keys. A key
// passes from Win_Synth_Key into the message queue, and Run takes it out and hands it to whichever
// parser is under test. The layer's key state moves only as messages are taken, so a test must
// call Run before it relies on a modifier being down or up.
class Keys : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Win_Init("headless"), 1);
    Win_Class cls;
    cls.name = "KEYS";
    cls.proc = Win_Default_Proc;
    ASSERT_EQ(Win_Register_Class(cls), 1);
    window_ = Win_Create_Window("KEYS", "keys", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 10, 10, 200, 100, nullptr, 0,
                                nullptr);
    ASSERT_NE(window_, nullptr);
    // Synthetic keys go to the window with the focus, so without this the queue would hold no key
    // messages for it.
    Win_Set_Focus(window_);
    Run(Parse_Keyboard);  // start every test with no swallowed character pending
  }
  // Shutting the layer down lets the next SetUp initialise it afresh, with no key left held.
  void TearDown() override { Win_Shutdown(); }

  // Takes every queued message (the layer's key state follows each one
  // taken) and parses the key messages; WM_CLOSE is counted, not parsed.
  std::vector<Key_Code> Run(Parser parse) {
    std::vector<Key_Code> codes;
    Win_Msg msg;
    // Peeking does not wait, so the loop ends as soon as the queue is empty.
    while (Win_Peek_Message(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // Escape makes the parser ask for a close through the queue; counting the message here keeps
      // it out of the codes.
      if (msg.message == WM_CLOSE) {
        ++closes_;
        continue;
      }
      // The range covers key-down, key-up and character messages, including the system ones sent
      // while Alt is held. Others are removed and ignored.
      if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) {
        // Zeros are kept too, so the length of the list shows how many messages a key produced.
        codes.push_back(parse(msg.window, msg.message, msg.wparam, msg.lparam));
      }
    }
    return codes;
  }

  // Holds the modifiers, presses and releases `key`, and answers the codes
  // of the key's own messages (key-down, its character if any, key-up).
  std::vector<Key_Code> Type(Parser parse, const std::vector<std::uint32_t>& held, std::uint32_t key) {
    for (std::uint32_t m : held) EXPECT_EQ(Win_Synth_Key(m, true), 1);
    // Takes the modifiers' key-downs first, which puts them into the key state and keeps their
    // codes out of the result.
    Run(parse);
    EXPECT_EQ(Win_Synth_Key(key, true), 1);
    EXPECT_EQ(Win_Synth_Key(key, false), 1);
    // Must run before the modifiers are released, so that the answer covers the key's own messages
    // only.
    std::vector<Key_Code> codes = Run(parse);
    for (auto it = held.rbegin(); it != held.rend(); ++it) EXPECT_EQ(Win_Synth_Key(*it, false), 1);
    Run(parse);
    return codes;
  }

  Win_Handle window_ = nullptr;
  // Runs on through the whole test, so a second close is expected as 2.
  int closes_ = 0;
};

struct Case {
  // Printed when the case fails.
  const char* what;
  std::vector<std::uint32_t> held;
  std::uint32_t key;
  std::vector<Key_Code> codes;  // one per message of the key, in order
};

TEST_F(Keys, ParseKeyboardTable) {
  // A code is a low byte plus flag bits: Shift adds 0x100, Ctrl 0x200 and Alt 0x400.
  // Ctrl+Shift+Right is 0x800 + 0x200 + 0x100 + 0x27 = 0xB27, and Alt+keypad 7 is 0x1000 + 0x400 +
  // 0x67 = 0x1467. Three codes mean the key also sent a character message, two mean it did not.
  // Printable characters arrive without modifier bits, as Shift has already shaped them.
  const std::vector<Case> cases = {
      {"a: nothing from the key-down, the character after", {}, 'a', {0, 0x61, 0}},
      {"Shift+a", {XK_Shift}, 'a', {0x100, 0x41, 0}},
      {"Shift+1: the digit from the key-down, the shifted character after", {XK_Shift}, '1', {0x131, '!', 0}},
      {"Shift+/ gives ?", {XK_Shift}, '/', {0x100, '?', 0}},
      {"Ctrl+A, its control character dropped", {XK_Ctrl}, 'a', {0x241, 0, 0}},
      {"5 from the key-down only", {}, '5', {0x35, 0, 0}},
      {"keypad 5 with Num Lock on", {}, XK_KP_5, {0x2065, 0, 0}},
      {"keypad 5 with Num Lock off (scan word 0x4C)", {}, XK_KP_Begin, {0x1065, 0}},
      {"keypad Home with Num Lock off is keypad 7", {}, XK_KP_Home, {0x1067, 0}},
      {"keypad Up with Num Lock off is keypad 8", {}, XK_KP_Up, {0x1068, 0}},
      {"keypad Insert with Num Lock off is keypad 0", {}, XK_KP_Insert, {0x1060, 0}},
      {"keypad Delete", {}, XK_KP_Delete, {0x102E, 0}},
      {"keypad multiply, its character dropped", {}, XK_KP_Multiply, {0x106A, 0, 0}},
      {"keypad divide (extended)", {}, XK_KP_Divide, {0x106F, 0, 0}},
      {"keypad decimal point", {}, XK_KP_Decimal, {0x106E, 0, 0}},
      {"Alt+keypad 7", {XK_Alt}, XK_KP_7, {0x1467, 0, 0}},
      {"Alt+keypad Home", {XK_Alt}, XK_KP_Home, {0x1467, 0}},
      {"Alt+keypad multiply", {XK_Alt}, XK_KP_Multiply, {0x146A, 0, 0}},
      {"Alt+keypad divide (scan word 0x2135)", {XK_Alt}, XK_KP_Divide, {0x146F, 0, 0}},
      {"Alt+Enter", {XK_Alt}, XK_Return, {0x40D, 0, 0}},
      {"Alt+keypad Enter", {XK_Alt}, XK_KP_Enter, {0x140D, 0, 0}},
      {"Alt+F4", {XK_Alt}, XK_F4, {0xC73, 0}},
      {"Alt+Home", {XK_Alt}, XK_Home, {0xC24, 0}},
      {"Alt+x", {XK_Alt}, 'x', {0x458, 0, 0}},
      {"keypad Enter", {}, XK_KP_Enter, {0x100D, 0, 0}},
      {"main Enter", {}, XK_Return, {0x0D, 0, 0}},
      {"Backspace", {}, XK_BackSpace, {0x08, 0, 0}},
      {"Ctrl+Right arrow", {XK_Ctrl}, XK_Right, {0xA27, 0}},
      {"Delete of the navigation block", {}, XK_Delete, {0x82E, 0}},
      {"F5", {}, XK_F5, {0x874, 0}},
      {"Print Screen reports on release", {}, XK_Print, {0, 0x82A}},
      {"Shift+Print Screen", {XK_Shift}, XK_Print, {0x100, 0x92A}},
      {"Ctrl+Shift+Right", {XK_Ctrl, XK_Shift}, XK_Right, {0xB27, 0}},
  };
  for (const Case& c : cases) {
    // The cases share one window and one parser state, so a character mark left over from one case
    // would show up as a wrong code in the next.
    EXPECT_EQ(Type(Parse_Keyboard, c.held, c.key), c.codes) << c.what;
  }
  // Alt+F4 is among the cases: it comes back as a code and must not ask for a close.
  EXPECT_EQ(closes_, 0);
}

TEST_F(Keys, ModifierKeysAloneAndTheirOwnCodes) {
  EXPECT_EQ(Win_Synth_Key(XK_Shift, true), 1);
  // A modifier pressed alone reports its bare key code, without its own flag bit.
  EXPECT_EQ(Run(Parse_Keyboard), (std::vector<Key_Code>{0x10}));
  EXPECT_EQ(Win_Synth_Key(XK_Ctrl, true), 1);
  EXPECT_EQ(Run(Parse_Keyboard), (std::vector<Key_Code>{0x11}));  // Shift is down, yet no modifier bits
  EXPECT_EQ(Win_Synth_Key(XK_Ctrl, false), 1);
  EXPECT_EQ(Win_Synth_Key(XK_Shift, false), 1);
  // Two releases give two messages, and each answers 0.
  EXPECT_EQ(Run(Parse_Keyboard), (std::vector<Key_Code>{0, 0}));
  EXPECT_EQ(Win_Synth_Key(XK_Alt, true), 1);
  EXPECT_EQ(Run(Parse_Keyboard), (std::vector<Key_Code>{0x12}));
  EXPECT_EQ(Win_Synth_Key(XK_Alt, false), 1);
  Run(Parse_Keyboard);
}

TEST_F(Keys, EscapeClosesTheWindowAndReportsNothing) {
  // The three zeros stand for the key-down, the character and the key-up; the close request is
  // seen only through the count.
  EXPECT_EQ(Type(Parse_Keyboard, {}, XK_Escape), (std::vector<Key_Code>{0, 0, 0}));
  EXPECT_EQ(closes_, 1);
  EXPECT_EQ(Type(Parse_Dialog, {}, XK_Escape), (std::vector<Key_Code>{0, 0, 0}));
  EXPECT_EQ(closes_, 2);
}

TEST_F(Keys, KeyThatTypesNothingDoesNotEatTheNextCharacter) {
  // Ctrl+5 and keypad Delete mark their character as taken, but none comes.
  EXPECT_EQ(Type(Parse_Keyboard, {XK_Ctrl}, '5'), (std::vector<Key_Code>{0x235, 0}));
  // If the mark from Ctrl+5 were still pending, the character would be swallowed and the middle
  // code would be 0.
  EXPECT_EQ(Type(Parse_Keyboard, {}, 'b'), (std::vector<Key_Code>{0, 'b', 0}));
  // Two codes only: this key sends no character message that could use up the mark.
  EXPECT_EQ(Type(Parse_Keyboard, {}, XK_KP_Delete), (std::vector<Key_Code>{0x102E, 0}));
  EXPECT_EQ(Type(Parse_Keyboard, {}, 'c'), (std::vector<Key_Code>{0, 'c', 0}));
}

TEST_F(Keys, MessagesByHand) {
  // The low word is the repeat count, 1, and the next byte is the scan code, so shifting right by
  // 16 leaves 0x4C.
  const Win_LParam first_press_scan_4c = 0x4C0001;
  EXPECT_EQ(Parse_Keyboard(window_, WM_KEYDOWN, 0x0C, first_press_scan_4c), 0x1065);
  // A repeat carries the previous-state bit in its scan word: no longer 0x4C.
  EXPECT_EQ(Parse_Keyboard(window_, WM_KEYDOWN, 0x0C, first_press_scan_4c | (1 << 30)), 0);
  // Print Screen is reported on its release; the release of an ordinary key, as on the next line,
  // gives 0.
  EXPECT_EQ(Parse_Keyboard(window_, WM_KEYUP, 0x2A, 0), 0x82A);
  EXPECT_EQ(Parse_Keyboard(window_, WM_KEYUP, 0x41, 0), 0);
  EXPECT_EQ(Parse_Keyboard(window_, WM_SYSKEYDOWN, 0x6C, 0), 0x0D);
  // The same key gets no 0x800 bit from a system key-down, but does from a plain one.
  EXPECT_EQ(Parse_Keyboard(window_, WM_SYSKEYDOWN, 0x91, 0), 0x91);
  EXPECT_EQ(Parse_Keyboard(window_, WM_KEYDOWN, 0x91, 0), 0x891);
  // Without a key state or scan code to say otherwise, the digit code 0x67 counts as keypad 7 with
  // Num Lock on.
  EXPECT_EQ(Parse_Keyboard(window_, WM_KEYDOWN, 0x67, 0), 0x2067);
  EXPECT_EQ(Parse_Keyboard(window_, WM_KEYDOWN, 0x12, WIN_KEY_EXTENDED), 0);  // other extended key
  EXPECT_EQ(Parse_Keyboard(window_, WM_SYSKEYUP, 0x2C, 0), 0);
  // The message kind is checked first, so a parameter that looks like a letter is not taken for
  // one.
  EXPECT_EQ(Parse_Keyboard(window_, WM_MOUSEMOVE, 0x41, 0), 0);
  // A character beyond one byte would collide with the flag bits.
  EXPECT_EQ(Parse_Keyboard(window_, WM_CHAR, 0x141, 0), 0);
  // 0xE9 fits in the low byte and passes unchanged, whereas 0x141 would read as Shift's 0x100 plus
  // 0x41.
  EXPECT_EQ(Parse_Keyboard(window_, WM_CHAR, 0xE9, 0), 0xE9);
}

TEST_F(Keys, ParseDialogTable) {
  // The dialog parser gives the finished character at the key-down and 0 for the character
  // message, the reverse of Parse_Keyboard for letters. Ctrl still adds 0x200, so Ctrl+a is 0x200
  // + 0x61 = 0x261, but an arrow key drops it and stays 0x827. Keypad digits come back as plain
  // digits.
  const std::vector<Case> cases = {
      {"a", {}, 'a', {'a', 0, 0}},
      {"Shift+a", {XK_Shift}, 'a', {0x10, 'A', 0, 0}},  // the Shift key itself is "any other key"
      {"Ctrl+a", {XK_Ctrl}, 'a', {0x211, 0x261, 0, 0}},
      {"Shift+8 on a US layout", {XK_Shift}, '8', {0x10, '*', 0, 0}},
      {"Shift+keypad 8 stays a digit", {XK_Shift}, XK_KP_8, {0x10, '8', 0, 0}},
      {"keypad 5", {}, XK_KP_5, {'5', 0, 0}},
      {"=", {}, '=', {'=', 0, 0}},
      {"Shift+=", {XK_Shift}, '=', {0x10, '+', 0, 0}},
      {"-", {}, '-', {'-', 0, 0}},
      {"Shift+-", {XK_Shift}, '-', {0x10, '_', 0, 0}},
      {"backslash", {}, '\\', {'\\', 0, 0}},
      {"Shift+backslash", {XK_Shift}, '\\', {0x10, '|', 0, 0}},
      {"Ctrl+Right has no modifier bits", {XK_Ctrl}, XK_Right, {0x211, 0x827, 0}},
      {"keypad Home with Num Lock off", {}, XK_KP_Home, {0x824, 0}},
      {"F5 is any other key", {}, XK_F5, {0x74, 0}},
  };
  for (const Case& c : cases) {
    // The held modifiers' own key-downs are parsed too here: they are part of the result.
    for (std::uint32_t m : c.held) EXPECT_EQ(Win_Synth_Key(m, true), 1);
    // The key is queued behind the modifiers that have not been taken yet. That works because the
    // key state follows the messages in order, so each modifier is down by the time the key is
    // parsed.
    EXPECT_EQ(Win_Synth_Key(c.key, true), 1);
    EXPECT_EQ(Win_Synth_Key(c.key, false), 1);
    std::vector<Key_Code> codes = Run(Parse_Dialog);
    for (std::uint32_t m : c.held) EXPECT_EQ(Win_Synth_Key(m, false), 1);
    // Takes the modifiers' releases, so that they neither join the compared codes nor leak into
    // the next case.
    Run(Parse_Dialog);
    EXPECT_EQ(codes, c.codes) << c.what;
  }
}

TEST_F(Keys, ParseDialogShiftedDigitRow) {
  // Indexed by the digit, so it starts with the shifted 0: entry 0 is ')' and entry 2 is '@'.
  const std::string shifted = ")!@#$%^&*(";
  EXPECT_EQ(Win_Synth_Key(XK_Shift, true), 1);
  // Drops Shift's own code; Shift then stays down for all ten digits.
  Run(Parse_Dialog);
  for (int d = 0; d < 10; ++d) {
    EXPECT_EQ(Win_Synth_Key('0' + d, true), 1);
    EXPECT_EQ(Win_Synth_Key('0' + d, false), 1);
    EXPECT_EQ(Run(Parse_Dialog), (std::vector<Key_Code>{static_cast<unsigned char>(shifted[d]), 0, 0})) << d;
  }
  EXPECT_EQ(Win_Synth_Key(XK_Shift, false), 1);
  Run(Parse_Dialog);
  for (int d = 0; d < 10; ++d) {
    // The main row and the keypad give the same character: for d = 7, both 0x37 and 0x67 answer
    // '7'.
    EXPECT_EQ(Parse_Dialog(window_, WM_KEYDOWN, 0x30 + d, 0), '0' + d);
    EXPECT_EQ(Parse_Dialog(window_, WM_KEYDOWN, 0x60 + d, 0), '0' + d);
  }
}

TEST_F(Keys, GetkeyReportsTheModifiersAsOfTheMessage) {
  EXPECT_EQ(Win_Synth_Key(XK_Ctrl, true), 1);
  EXPECT_EQ(getkey(0x20), 0);  // the key-down is not taken yet
  Run(Parse_Keyboard);
  // The general, left and right Ctrl codes all answer, although only the left key was pressed, and
  // 0x20 follows Ctrl as well.
  for (int code : {0x11, 0xA2, 0xA3, 0x20}) EXPECT_EQ(getkey(code), 0x80) << code;
  // Shift, Alt and a letter code stay 0 while only Ctrl is down.
  for (int code : {0x10, 0x40, 0x12, 0x41}) EXPECT_EQ(getkey(code), 0) << code;
  EXPECT_EQ(Win_Synth_Key(XK_Ctrl, false), 1);
  Run(Parse_Keyboard);
  EXPECT_EQ(getkey(0x11), 0);
  // Shift pressed and released twice: the toggle bit is not reported.
  for (int i = 0; i < 3; ++i) {
    // The toggle bit flips at every press, so over three rounds the release is checked with it
    // both set and clear; the answer must be exactly 0 each time.
    EXPECT_EQ(Win_Synth_Key(XK_Shift, true), 1);
    Run(Parse_Keyboard);
    EXPECT_EQ(getkey(0xA0), 0x80);
    EXPECT_EQ(Win_Synth_Key(XK_Shift, false), 1);
    Run(Parse_Keyboard);
    EXPECT_EQ(getkey(0xA1), 0);
  }
}

TEST_F(Keys, GetbuttonAndTheButtonMask) {
  EXPECT_EQ(getbutton(1), 0);
  // The right button is number 2 and the middle one number 4; number 3 is neither and stays 0.
  ASSERT_EQ(Win_Synth_Mouse_Button(window_, Win_Button::Right, true, 5, 5), 1);
  EXPECT_EQ(getbutton(2), 1);  // asynchronous: before the message is taken
  EXPECT_EQ(getbutton(1), 0);
  EXPECT_EQ(getbutton(3), 0);
  ASSERT_EQ(Win_Synth_Mouse_Button(window_, Win_Button::Middle, true, 5, 5), 1);
  EXPECT_EQ(getbutton(4), 1);

  // Sets the whole mask, giving the steps below a known start whatever was there before.
  STATE_MASK(0);
  // Bits do not follow the button numbers: button 1 sets 0x1, button 3 sets 0x2 and button 2 sets
  // 0x4. So 1 and 3 together make 0x3.
  BUTTON_PRESS(1);
  BUTTON_PRESS(3);
  EXPECT_EQ(Button_State_Mask(), 0x3);
  BUTTON_PRESS(2);
  // A number that is not a known button leaves the mask as it is.
  BUTTON_PRESS(7);
  EXPECT_EQ(Button_State_Mask(), 0x7);
  BUTTON_RELEASE(1);
  EXPECT_EQ(Button_State_Mask(), 0x6);
  // Replaces the mask instead of adding to it: the 0x6 from before is gone.
  STATE_MASK(0x40);
  EXPECT_EQ(Button_State_Mask(), 0x40);
}

}  // namespace
