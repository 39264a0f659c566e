// The X11 backend under an Xvfb of the test's own: a shown window gets
// WM_PAINT, and the display shows exactly the pixels of the canvas, which
// are those a headless canvas gets from the same drawing.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/testkit/xvfb.h"
#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_bracket.h"
#include "platform/canvas/canvas_draw.h"
#include "platform/os/os_system.h"
#include "platform/window/win_dialogs.h"
#include "platform/window/win_input.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_surface.h"
#include "platform/window/win_window.h"

namespace {

using testkit::Xvfb_Server;

int g_paints = 0;

// Paints a fixed picture: a blue background, a red bar, a green line.
void Paint_Picture(Canvas* canvas) {
  Canvas_Bracket bracket(canvas);
  ASSERT_TRUE(bracket.ok());
  int w = Canvas_Width(canvas), h = Canvas_Height(canvas);
  Canvas_Brush blue;
  blue.color = Canvas_Rgb(20, 40, 200);
  Canvas_Fill_Rect(canvas, 0, -1, w, h - 1, blue);
  Canvas_Brush red;
  red.color = Canvas_Rgb(230, 10, 10);
  Canvas_Fill_Rect(canvas, 10, 10, 70, 30, red);
  Canvas_Pen green;
  green.color = Canvas_Rgb(0, 255, 0);
  Canvas_Line(canvas, 0, 0, w, h, green);
}

Win_Result Picture_Proc(Win_Handle w, unsigned m, Win_WParam wp, Win_LParam lp) {
  if (m == WM_PAINT) {
    Win_Begin_Paint(w);
    Paint_Picture(Win_Canvas(w));
    Win_End_Paint(w);
    ++g_paints;
    return 0;
  }
  return Win_Default_Proc(w, m, wp, lp);
}

// Dispatches messages until `done`, giving up after a bounded number of quiet waits.
template <class F>
bool Pump_Until(F done) {
  Win_Msg msg;
  for (int quiet = 0; quiet < 300 && !done(); ++quiet) {
    while (Win_Peek_Message(&msg, nullptr, 0, 0, PM_REMOVE)) Win_Dispatch_Message(&msg);
    if (!done()) Win_Wait_Message(100);
  }
  return done();
}

TEST(Window_X11, ShownWindowPaintsAndTheDisplayShowsTheCanvas) {
  if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed";
  Xvfb_Server server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  std::string old_display = Os_Env_Get("DISPLAY");
  ASSERT_EQ(Os_Env_Set("DISPLAY", server.display().c_str()), 1);
  ASSERT_EQ(Win_Init("x11"), 1);
  EXPECT_STREQ(Win_Backend_Name(), "x11");
  Win_Class cls;
  cls.name = "PICTURE";
  cls.proc = Picture_Proc;
  ASSERT_EQ(Win_Register_Class(cls), 1);
  Win_Handle w = Win_Create_Window("PICTURE", "picture", WS_POPUP | WS_VISIBLE, 0, 30, 40, 120, 80, nullptr, 0,
                                   nullptr);
  ASSERT_NE(w, nullptr);
  g_paints = 0;
  EXPECT_TRUE(Pump_Until([] { return g_paints > 0; }));

  Canvas* reference = Canvas_Create(120, 80);
  ASSERT_NE(reference, nullptr);
  Paint_Picture(reference);
  std::vector<std::uint32_t> expected(120 * 80);
  ASSERT_EQ(Canvas_Read_Pixels(reference, expected.data(), expected.size()), 1);
  Canvas_Destroy(reference);

  std::vector<std::uint32_t> shown;
  int sw = 0, sh = 0;
  ASSERT_EQ(Win_Read_Shown_Pixels(w, &shown, &sw, &sh), 1);
  EXPECT_EQ(sw, 120);
  EXPECT_EQ(sh, 80);
  EXPECT_TRUE(shown == expected) << "the display differs from the canvas";

  // Exposure after a hide and show paints again.
  int before = g_paints;
  Win_Show_Window(w, SW_HIDE);
  Win_Show_Window(w, SW_SHOW);
  EXPECT_TRUE(Pump_Until([&] { return g_paints > before; }));

  // The clipboard round-trips through the CLIPBOARD selection we own.
  ASSERT_EQ(Win_Clipboard_Set_Text("Read: image \"a.dcm\""), 1);
  std::string text;
  ASSERT_EQ(Win_Clipboard_Get_Text(&text), 1);
  EXPECT_EQ(text, "Read: image \"a.dcm\"");

  // A queued answer also stands in for the X11 dialog.
  Win_Dialog_Queue_Box_Answer(IDOK);
  EXPECT_EQ(Win_Message_Box(w, "text", "caption", MB_OKCANCEL), IDOK);

  ASSERT_EQ(Win_Set_Cursor_Pos(50, 60), 1);
  Win_Shutdown();
  Os_Env_Set("DISPLAY", old_display.empty() ? nullptr : old_display.c_str());
}

// The X server goes away under a running layer: no exit from inside Xlib.
// The layer notes the loss, the message loop gets its quit, boxes answer
// as if closed without waiting for anyone, and the layer still shuts down.
TEST(Window_X11, ALostDisplayEndsTheLoopAndAnswersBoxesAsClosed) {
  if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed";
  Xvfb_Server server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  ASSERT_EQ(Win_Init("x11"), 1);
  EXPECT_EQ(Win_Display_Name(), server.display());
  Win_Class cls;
  cls.name = "PICTURE";
  cls.proc = Picture_Proc;
  ASSERT_EQ(Win_Register_Class(cls), 1);
  Win_Handle w = Win_Create_Window("PICTURE", "picture", WS_POPUP | WS_VISIBLE, 0, 30, 40, 120, 80, nullptr, 0,
                                   nullptr);
  ASSERT_NE(w, nullptr);
  g_paints = 0;
  EXPECT_TRUE(Pump_Until([] { return g_paints > 0; }));
  EXPECT_EQ(Win_Display_Lost(), 0);

  server.Kill();
  Win_Msg msg;
  int r = 0;
  while ((r = Win_Get_Message(&msg, nullptr, 0, 0)) > 0) Win_Dispatch_Message(&msg);
  EXPECT_EQ(r, 0) << "the loop ends with its quit";
  EXPECT_EQ(Win_Display_Lost(), 1);
  EXPECT_EQ(Win_Message_Box(w, "Save?", "Query", MB_YESNOCANCEL), IDCANCEL);
  Win_File_Request save;
  save.kind = Win_File_Dialog_Kind::Save;
  EXPECT_FALSE(Win_File_Dialog(w, save).chosen);
  // Drawing and window changes touch no dead connection.
  Win_Show_Window(w, SW_HIDE);
  EXPECT_EQ(Win_Destroy_Window(w), 1);
  Win_Shutdown();
  EXPECT_STREQ(Win_Backend_Name(), "");
}

TEST(Window_X11, WithoutAServerX11DoesNotOpen) {
  std::string old_display = Os_Env_Get("DISPLAY");
  ASSERT_EQ(Os_Env_Set("DISPLAY", ":32767"), 1);
  EXPECT_EQ(Win_Init("x11"), 0);
  // The reason names the display asked for.
  EXPECT_NE(std::string(Win_Init_Why()).find("\":32767\""), std::string::npos) << Win_Init_Why();
  EXPECT_EQ(Win_Init("windows"), 0);
  EXPECT_NE(std::string(Win_Init_Why()).find("\"windows\""), std::string::npos) << Win_Init_Why();
  EXPECT_STREQ(Win_Backend_Name(), "");
  Os_Env_Set("DISPLAY", old_display.empty() ? nullptr : old_display.c_str());
}

TEST(Window_X11, PlatformChoiceFollowsTheEnvironment) {
  std::string old_display = Os_Env_Get("DISPLAY");
  std::string old_platform = Os_Env_Get("VORLAN_PLATFORM");
  Os_Env_Set("VORLAN_PLATFORM", nullptr);
  Os_Env_Set("DISPLAY", nullptr);
  ASSERT_EQ(Win_Init(nullptr), 1);
  EXPECT_STREQ(Win_Backend_Name(), "headless");
  Win_Shutdown();
  Os_Env_Set("VORLAN_PLATFORM", "headless");
  Os_Env_Set("DISPLAY", ":32767");
  ASSERT_EQ(Win_Init(""), 1);
  EXPECT_STREQ(Win_Backend_Name(), "headless");
  Win_Shutdown();
  Os_Env_Set("VORLAN_PLATFORM", old_platform.empty() ? nullptr : old_platform.c_str());
  Os_Env_Set("DISPLAY", old_display.empty() ? nullptr : old_display.c_str());
}

}  // namespace
