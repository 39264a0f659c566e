// The text window on the headless layer: typed lines run as script lines and
// their output comes back into the console, the input history, the wheel
// accumulator, the Ctrl + digit trace keys, the layout minimums and the
// progress strip across its top.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "core/services/progress_strip.h"
#include "host/windows/general_windows.h"
#include "host/windows/menu_bar.h"
#include "host/startup/host_runtime.h"
#include "host/windows/text_window.h"
#include "host/windows/window_placement.h"
#include "host_test_support.h"
#include "platform/window/win_input.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_synth.h"
#include "support/utilcore/identity.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"
#include "widgets/tools.h"

namespace {

class Text_Window : public ::testing::Test {
 protected:
  void SetUp() override {
    vars_.Add("$INTERFACE_FLOATING", &floating_, 0x8010);
    vars_.Add("$INTERFACE_TOOL_WIDTH", &tool_width_, Var_Short);
    vars_.Add("$INTERFACE_TEXT_HEIGHT", &text_height_, Var_Short);
    vars_.Add("$WINDOW_CUR", &cur_, 0x2000);
    ASSERT_EQ(Win_Init("headless"), 1);
    Win_Class cls;
    cls.name = "TEXT TEST MAIN";
    cls.proc = WndProc_Main;
    ASSERT_EQ(Win_Register_Class(cls), 1);
    hwnd = Win_Create_Window("TEXT TEST MAIN", "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 1150, 800,
                             nullptr, 0, nullptr);
    ASSERT_NE(hwnd, nullptr);
    Kest_Scratch_Dir_Set(dir_.dir().c_str());
    Main_Log_Sink_Reset();
    runtime_.emplace();
    runtime_->Install_Host_Parts();
    User_Error_Fct = Main_Log_Sink;
    ASSERT_EQ(Main_Create_Window_RGB(hwnd, nullptr), 1);
    text_ = Main_Windows.text;
    ASSERT_NE(text_, nullptr);
    Win_Send_Message(text_, WM_PAINT, 0, 0);
    Pointer_Over_Console(true);
  }
  void TearDown() override {
    User_Error_Fct = nullptr;
    runtime_.reset();
    Main_Text_Console.Cleanup();
    Win_Shutdown();
    hwnd = nullptr;
    Main_General_Windows_Forget();
    Main_Placement_Reset();
    Main_Text_Reset();
    Kest_Scratch_Dir_Set("");
    Flag_Trace = 0;
  }
  // The pointer in the middle of the console, or far outside it.
  void Pointer_Over_Console(bool over) {
    Win_Point p{over ? 100 : -500, over ? 100 : -500};
    if (over) {
      ASSERT_EQ(Win_Client_To_Screen(text_, &p), 1);
    }
    ZCursor_X = p.x;
    ZCursor_Y = p.y;
  }
  void Type(const char* text) {
    for (const char* c = text; *c; ++c) Win_Send_Message(text_, WM_CHAR, static_cast<unsigned char>(*c), 0);
  }
  void Key_Down(unsigned vk) { Win_Send_Message(text_, WM_KEYDOWN, vk, 0); }
  // Enter as the layer delivers it: the key and the character it types.
  void Enter() {
    Key_Down(0x0D);
    Win_Send_Message(text_, WM_CHAR, '\r', 0);
  }
  // Whether some console line contains `fragment`.
  bool Console_Has(const char* fragment) {
    for (int i = 0; i < Texts_Lines_Max; ++i)
      if (Main_Text_Console.Lines && Main_Text_Console.Lines[i] && std::strstr(Main_Text_Console.Lines[i], fragment))
        return true;
    return false;
  }

  hosttest::Fake_Vars vars_;
  testkit::Temp_Dir dir_;
  std::optional<Host_Runtime> runtime_;
  std::uint8_t floating_ = 0;
  std::int16_t tool_width_ = 350, text_height_ = 150;
  void* cur_ = nullptr;
  Win_Handle text_ = nullptr;
};

}  // namespace

TEST_F(Text_Window, ConsoleLayoutFromTheWindow) {
  Win_Rect client;
  ASSERT_EQ(Win_Get_Client_Rect(text_, &client), 1);
  EXPECT_EQ(Main_Text_Console.Window, text_);
  EXPECT_EQ(Main_Text_Console.Flags, 0x38200000u | Texts_Wrap);
  EXPECT_EQ(Main_Text_Console.X, 1);
  EXPECT_EQ(Main_Text_Console.W, client.Width() - 2);
  EXPECT_EQ(Main_Text_Console.H, client.Height() - 14 - 2);
  EXPECT_EQ(Main_Text_Console.Color.R, 150);
  EXPECT_EQ(Main_Text_Console.Color.B, 170);
  EXPECT_EQ(Main_Text_Console.Font_Size, 11);
  // The strip across the top, its bar box inside it.
  Win_Rect strip;
  ASSERT_EQ(Win_Get_Window_Rect(Window_Progress, &strip), 1);
  EXPECT_EQ(strip.Height(), 14);
  EXPECT_EQ(strip.Width(), client.Width());
  EXPECT_EQ(Progress_Vorlan.w, client.Width() - 2);
  EXPECT_EQ(Progress_Vorlan.h, 14 - 2);
}

TEST_F(Text_Window, SizeBelowToolWidthAndTextHeightIsWidenedForTheConsole) {
  Win_Send_Message(text_, WM_SIZE, 0, Win_Make_LParam(100, 50));
  EXPECT_EQ(Main_Text_Console.W, 350 - 2 * 4 - 8 - 2);
  EXPECT_EQ(Main_Text_Console.H, 150 - 14 - 2);
}

TEST_F(Text_Window, TypedLineRunsAndItsOutputIsEchoed) {
  Type("echo: hello world");
  EXPECT_STREQ(Main_Text_Console.Input_Line, "echo: hello world");
  Enter();
  EXPECT_TRUE(Console_Has("hello world"));
  EXPECT_STREQ(Main_Text_Console.Input_Line, "");
  EXPECT_EQ(Main_Text_Console.Input_State & 1, 1);  // the prompt is open again
}

// Each key invalidates the console and its paint comes between keys: the
// line being typed survives it. Keys that come before any paint (typed
// quickly after start-up) open the line.
TEST_F(Text_Window, RepaintBetweenKeysKeepsTheTypedLine) {
  Main_Text_Console.Input_State = 0;  // as before the console's first paint
  Type("echo: x");
  EXPECT_STREQ(Main_Text_Console.Input_Line, "echo: x");
  Enter();
  EXPECT_TRUE(Console_Has("x"));
  for (const char c : std::string("echo: 1+2")) {
    // Digits are taken from the key, everything else from the character.
    if (c >= '0' && c <= '9') Key_Down(static_cast<unsigned char>(c));
    Win_Send_Message(text_, WM_CHAR, static_cast<unsigned char>(c), 0);
    Win_Send_Message(text_, WM_PAINT, 0, 0);
  }
  EXPECT_STREQ(Main_Text_Console.Input_Line, "echo: 1+2");
  Enter();
  EXPECT_TRUE(Console_Has("1+2"));
  Win_Send_Message(text_, WM_PAINT, 0, 0);
  EXPECT_STREQ(Main_Text_Console.Input_Line, "");
  EXPECT_EQ(Main_Text_Console.Input_State & 1, 1);
}

TEST_F(Text_Window, HistoryRecallsEnteredLines) {
  Type("echo: first");
  Enter();
  Type("echo: second");
  Enter();
  Key_Down(0x26);  // Up
  EXPECT_STREQ(Main_Text_Console.Input_Line, "echo: second");
  Key_Down(0x26);
  EXPECT_STREQ(Main_Text_Console.Input_Line, "echo: first");
}

TEST_F(Text_Window, EmptyLineIsNotRunButThePromptComesBack) {
  testkit::Capture_Sink sink;
  Enter();
  for (const auto& m : sink.messages()) EXPECT_EQ(m.text.find("Input Line"), std::string::npos) << m.text;
  EXPECT_EQ(Main_Text_Console.Input_State & 1, 1);
}

TEST_F(Text_Window, TypingWithThePointerOutsideDoesNothing) {
  Pointer_Over_Console(false);
  Type("abc");
  EXPECT_STREQ(Main_Text_Console.Input_Line, "");
}

// Keys typed with the pointer over the console are its own, whichever of the
// host's windows has the keyboard: the main window, the image area, the
// menu bar, a drop-down left open over the console, or the console itself
// before any move over it (the program came up under a pointer at rest).
// No move over the console told it where the pointer is (each move is
// dropped here, as none comes when a window lies over the console or comes
// under a pointer that stays put); the keys say it. Over the image area, or
// over a window that lies on the console, the keys are not the console's.
TEST_F(Text_Window, KeysTypedOverTheConsoleAreItsWhicheverWindowHasTheKeyboard) {
  testkit::Capture_Sink sink;
  Win_Point console{100, 100}, beside{200, 100}, image{30, 300};
  ASSERT_EQ(Win_Client_To_Screen(text_, &console), 1);
  ASSERT_EQ(Win_Client_To_Screen(text_, &beside), 1);
  ASSERT_EQ(Win_Client_To_Screen(hwnd, &image), 1);
  const Win_Handle modes = Main_Windows.submenu[3];
  ASSERT_NE(modes, nullptr);
  Main_Menu_Open(3);
  ASSERT_EQ(Win_Move_Window(modes, console.x - 20, console.y - 20, 40, 40, 1), 1);
  struct Case {
    const char* word;
    Win_Handle keyboard;
    Win_Point pointer;
    bool console_takes;
  } const cases[] = {
      {"main", hwnd, beside, true},
      {"image", Main_Windows.ima, beside, true},
      {"bar", Main_Windows.menu, beside, true},
      {"dropdown", modes, console, true},
      {"itself", text_, beside, true},
      {"elsewhere", Main_Windows.ima, image, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    Pointer_Over_Console(false);
    Win_Point pointer = c.pointer;
    ASSERT_EQ(Win_Screen_To_Client(text_, &pointer), 1);
    ASSERT_EQ(Win_Synth_Mouse_Move(text_, pointer.x, pointer.y), 1);
    (void)Win_Discard_Messages(nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE);
    const std::string line = std::string("echo: typed ") + c.word;
    for (const char ch : line) ASSERT_EQ(Win_Post_Message(c.keyboard, WM_CHAR, static_cast<unsigned char>(ch), 0), 1);
    ASSERT_EQ(Win_Post_Message(c.keyboard, WM_KEYDOWN, 0x0D, 0), 1);
    ASSERT_EQ(Win_Post_Message(c.keyboard, WM_CHAR, '\r', 0), 1);
    Win_Msg msg;
    while (Win_Peek_Message(&msg, nullptr, 0, 0, PM_REMOVE)) (void)Win_Dispatch_Message(&msg);
    EXPECT_EQ(sink.contains(Level_Report, (std::string("typed ") + c.word).c_str()), c.console_takes);
    EXPECT_STREQ(Main_Text_Console.Input_Line, "");
  }
  // A window lying over the console (a floating tool window) hides it from
  // the keys as from the pointer.
  const Win_Handle tools = Main_Windows.tool;
  ASSERT_NE(tools, nullptr);
  ASSERT_EQ(Win_Move_Window(tools, beside.x - 20, beside.y - 20, 40, 40, 1), 1);
  ASSERT_EQ(Win_Raise_Window(tools), 1);
  Win_Point pointer = beside;
  ASSERT_EQ(Win_Screen_To_Client(text_, &pointer), 1);
  ASSERT_EQ(Win_Synth_Mouse_Move(text_, pointer.x, pointer.y), 1);
  (void)Win_Discard_Messages(nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE);
  ASSERT_EQ(Win_Post_Message(hwnd, WM_CHAR, 'x', 0), 1);
  Win_Msg msg;
  while (Win_Peek_Message(&msg, nullptr, 0, 0, PM_REMOVE)) (void)Win_Dispatch_Message(&msg);
  EXPECT_STREQ(Main_Text_Console.Input_Line, "");
}

TEST_F(Text_Window, CtrlDigitChangesTheTraceLevelInsteadOfTyping) {
  testkit::Capture_Sink sink;
  (void)Win_Set_Focus(text_);
  ASSERT_EQ(Win_Synth_Key(0xFFE3, true), 1);  // Control_L
  ASSERT_EQ(Win_Synth_Key(0x0030, true), 1);  // 0
  ASSERT_EQ(Win_Synth_Key(0x0030, false), 1);
  ASSERT_EQ(Win_Synth_Key(0xFFE3, false), 1);
  Win_Msg msg;
  while (Win_Peek_Message(&msg, nullptr, 0, 0, PM_REMOVE)) (void)Win_Dispatch_Message(&msg);
  EXPECT_TRUE(sink.contains(Level_Report, "Trace level: 0"));
  EXPECT_STREQ(Main_Text_Console.Input_Line, "");
}

TEST_F(Text_Window, WheelScrollsAtWholeNotchesAndKeepsTheRest) {
  for (int delta : {40, 40}) Win_Send_Message(text_, WM_MOUSEWHEEL, static_cast<Win_WParam>(delta) << 16, 0);
  EXPECT_EQ(Main_Text_Wheel_Rest(), 80);
  Win_Send_Message(text_, WM_MOUSEWHEEL, static_cast<Win_WParam>(40) << 16, 0);
  EXPECT_EQ(Main_Text_Wheel_Rest(), 0);
  for (int delta : {100, 100}) Win_Send_Message(text_, WM_MOUSEWHEEL, static_cast<Win_WParam>(delta) << 16, 0);
  EXPECT_EQ(Main_Text_Wheel_Rest(), 80);
  Win_Send_Message(text_, WM_MOUSEWHEEL, static_cast<Win_WParam>(static_cast<std::uint16_t>(-200)) << 16, 0);
  EXPECT_EQ(Main_Text_Wheel_Rest(), 0);  // -120: one line back, nothing left
}

