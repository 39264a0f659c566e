// The main window with its general windows on a real X server (an Xvfb of
// the test's own): the menu bar with the File drop-down open, the text
// window with typed lines and their output, and the progress strip. The picture is kept as host_main_window_x11.png in the
// build folder (an artefact to look at, not compared).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "core/model/critical_region.h"
#include "core/services/progress_strip.h"
#include "host/windows/general_windows.h"
#include "host/startup/host_runtime.h"
#include "host/windows/menu_bar.h"
#include "host/windows/menu_file.h"
#include "host/plugins/plugin_host.h"
#include "host/startup/startup.h"
#include "host/windows/text_window.h"
#include "host/windows/window_placement.h"
#include "host_test_support.h"
#include "menu_fakes.h"
#include "platform/canvas/canvas_png.h"
#include "platform/os/os_system.h"
#include "platform/window/win_surface.h"
#include "support/utilcore/messages.h"
#include "tests/testkit/temp_dir.h"
#include "tests/testkit/xvfb.h"
#include "widgets/tools.h"

namespace {

std::string Build_Dir() {
  char path[PATH_MAX] = {};
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string exe(path, static_cast<std::size_t>(n));
  std::string dir = exe.substr(0, exe.rfind('/'));
  return dir.substr(0, dir.rfind('/'));
}

template <class F>
bool Pump_Until(F done, int rounds = 300) {
  Win_Msg msg;
  for (int quiet = 0; quiet < rounds && !done(); ++quiet) {
    while (Win_Peek_Message(&msg, nullptr, 0, 0, PM_REMOVE)) (void)Win_Dispatch_Message(&msg);
    if (!done()) Win_Wait_Message(100);
  }
  return done();
}

// Pastes a window's shown client pixels into the screen picture.
bool Paste(Win_Handle window, std::vector<std::uint32_t>* screen, int sw, int sh) {
  std::vector<std::uint32_t> px;
  int w = 0, h = 0;
  if (!Win_Read_Shown_Pixels(window, &px, &w, &h)) return false;
  Win_Point origin;
  (void)Win_Client_To_Screen(window, &origin);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int X = origin.x + x, Y = origin.y + y;
      if (X >= 0 && Y >= 0 && X < sw && Y < sh) (*screen)[static_cast<std::size_t>(Y) * sw + X] = px[y * w + x];
    }
  return true;
}

}  // namespace

TEST(Main_Window_X11, TextWindowAndProgressStripOnScreen) {
  if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed";
  testkit::Xvfb_Server server("1280x1024x24");
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  ASSERT_EQ(Os_Env_Set("DISPLAY", server.display().c_str()), 1);
  hosttest::Fake_Vars vars;
  std::uint8_t floating = 0;
  std::int16_t tool_width = 350, text_height = 150;
  vars.Add("$INTERFACE_FLOATING", &floating, 0x8010);
  vars.Add("$INTERFACE_TOOL_WIDTH", &tool_width, Var_Short);
  vars.Add("$INTERFACE_TEXT_HEIGHT", &text_height, Var_Short);
  testkit::Temp_Dir dir;
  ASSERT_EQ(Win_Init("x11"), 1);
  // The host's runtime, as start-up holds it: the image area's paint raises a
  // redraw under the core's locks. It ends last, after the fake menu modules
  // below have left the core's tables.
  Host_Runtime runtime;
  Win_Class cls;
  cls.name = "X11 TEST MAIN";
  cls.proc = WndProc_Main;
  cls.background = 0x00808080;
  ASSERT_EQ(Win_Register_Class(cls), 1);
  hwnd = Win_Create_Window("X11 TEST MAIN", "Vorlan", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 1150, 800, nullptr,
                           0, nullptr);
  ASSERT_NE(hwnd, nullptr);
  Kest_Scratch_Dir_Set(dir.dir().c_str());
  Main_Log_Sink_Reset();
  runtime.Install_Host_Parts();
  User_Error_Fct = Main_Log_Sink;
  ASSERT_EQ(Main_Create_Window_RGB(hwnd, nullptr), 1);
  Win_Handle text = Main_Windows.text;
  ASSERT_NE(text, nullptr);

  // The text window's black pixels: frames only at first, then the lines.
  const std::uint32_t console = 0x9696AAu;  // (150, 150, 170)
  auto black = [&] {
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    if (!Win_Read_Shown_Pixels(text, &px, &w, &h) || std::count(px.begin(), px.end(), console) < 1000) return -1L;
    return static_cast<long>(std::count(px.begin(), px.end(), 0u));
  };
  ASSERT_TRUE(Pump_Until([&] { return black() > 0; })) << "the console never showed";
  Pump_Until([] { return false; }, 5);
  const long frames_only = black();

  // A typed line with the pointer over the console, and a run half done.
  Win_Point p{100, 100};
  ASSERT_EQ(Win_Client_To_Screen(text, &p), 1);
  ZCursor_X = p.x;
  ZCursor_Y = p.y;
  for (const char* c = "echo: Hello from the command line"; *c; ++c)
    Win_Send_Message(text, WM_CHAR, static_cast<unsigned char>(*c), 0);
  Win_Send_Message(text, WM_KEYDOWN, 0x0D, 0);
  Win_Send_Message(text, WM_CHAR, '\r', 0);
  Fct_Progress_Start(10);
  Fct_Progress_Inc(4);
  (void)Win_Invalidate(Window_Progress);
  ASSERT_TRUE(Pump_Until([&] { return black() > frames_only + 300; })) << "the typed line and its output never showed";

  // The menu bar and the File menu of four entries, opened.
  menutest::Plugins plugins;
  plugins.Add(Category_Menu, "Open File", "101");
  plugins.Add(Category_Menu, "Browser", "102");
  plugins.Add(Category_Menu, "Save Data", "203");
  plugins.Add(Category_Menu, "Quit", "499");
  plugins.Install();
  Win_Rect client;
  ASSERT_EQ(Win_Get_Client_Rect(hwnd, &client), 1);
  (void)Main_Place_Windows(hwnd, client.Width(), client.Height());
  Main_Menu_Rebuild(1);
  Main_Menu_Open(0);
  ASSERT_NE(Main_Menu_Bar_Button(3), nullptr);
  EXPECT_EQ(Main_Menu_File_Count(0), 2);
  Win_Handle file_menu = Main_Windows.submenu[0];
  ASSERT_NE(file_menu, nullptr);
  (void)Win_Invalidate(Main_Windows.menu);
  (void)Win_Invalidate(file_menu);
  auto colours_of = [](Win_Handle w) {
    std::vector<std::uint32_t> px;
    int pw = 0, ph = 0;
    if (!Win_Read_Shown_Pixels(w, &px, &pw, &ph)) return std::size_t{0};
    return std::set<std::uint32_t>(px.begin(), px.end()).size();
  };
  EXPECT_TRUE(Pump_Until([&] { return colours_of(Main_Windows.menu) > 3 && colours_of(file_menu) > 3; }))
      << "the menu bar or the File menu never showed";

  const int sw = 1280, sh = 1024;
  std::vector<std::uint32_t> screen(static_cast<std::size_t>(sw) * sh, 0);
  for (Win_Handle w : {hwnd, Main_Windows.ima, Main_Windows.menu, text, Window_Progress, file_menu})
    EXPECT_TRUE(Paste(w, &screen, sw, sh));
  std::set<std::uint32_t> colours(screen.begin(), screen.end());
  EXPECT_GT(colours.size(), 4u);
  const std::string png = Build_Dir() + "/host_main_window_x11.png";
  ASSERT_EQ(Canvas_Write_Png_Pixels(screen.data(), screen.size(), sw, sh, png.c_str()), 1);
  struct stat st{};
  ASSERT_EQ(stat(png.c_str(), &st), 0);
  EXPECT_GT(st.st_size, 1000);

  Main_Menu_Release();
  User_Error_Fct = nullptr;
  Main_Text_Console.Cleanup();
  Win_Shutdown();
  hwnd = nullptr;
  Main_General_Windows_Forget();
  Kest_Scratch_Dir_Set("");
}
