// Every widget of the kit on one panel, shown by the X11 backend under an
// Xvfb of the test's own, and a pop-up over it. The screenshots are kept
// as PNG files in the build folder for people to look at; they are not
// compared pixel by pixel (glyphs depend on the installed fonts).
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/testkit/xvfb.h"
#include "platform/canvas/canvas_png.h"
#include "platform/os/os_system.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_surface.h"
#include "platform/window/win_synth.h"
#include "platform/window/win_window.h"
#include "widgets/boxes.h"
#include "widgets/buttons.h"
#include "widgets/popup.h"
#include "widgets/sliders.h"
#include "widgets/texts.h"
#include "widgets/valuators.h"

namespace {

using testkit::Xvfb_Server;

// The build folder: the test programs live in its "tests" folder.
std::string Build_Dir() {
  // readlink writes no terminating zero, so the string below is built from the returned length. If
  // the link can't be read, the current folder is used.
  char path[PATH_MAX] = {};
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string exe(path, static_cast<std::size_t>(n));
  // Two cuts at the last slash: /b/tests/prog becomes /b/tests and then /b.
  std::string dir = exe.substr(0, exe.rfind('/'));
  return dir.substr(0, dir.rfind('/'));
}

// The widgets are plain members, so they live and die together. Build fills them in, and Draw_All
// may run only after that.
struct Panel {
  Boxs group, sunken, doubled;
  Labels label;
  Buttons push, toggled, light;
  Valuators linear, logarithmic, locked;
  Sliders across, upright;
  Texts console;
};

// Set once the panel is built and cleared before it is freed: Panel_Proc draws only while this is
// not null, so a paint outside that span can't reach unfinished or freed widgets.
Panel* g_panel = nullptr;
// Raised after a paint has ended, so a value above 0 means a whole panel was drawn.
int g_paints = 0;

// For each widget the fields are set first and Init is called last. Y counts from the bottom of
// the window: the group at 250 to 470 is above the console at 10 to 240.
void Build(Panel& p, Win_Handle w) {
  p.group.X = 10; p.group.Y = 250; p.group.W = 300; p.group.H = 220;
  p.group.Flags = Tools_Raised;
  p.group.Name = "Boxes and labels";
  p.group.Init(w);
  p.label.X = 20; p.label.Y = 360; p.label.W = 280; p.label.H = 24;
  p.label.Name = "A label in white";
  p.label.Init(w);
  p.sunken.X = 20; p.sunken.Y = 270; p.sunken.W = 130; p.sunken.H = 70;
  p.sunken.Name = "Sunken";
  p.sunken.Init(w);
  p.doubled.X = 165; p.doubled.Y = 270; p.doubled.W = 135; p.doubled.H = 70;
  p.doubled.Flags = Tools_Double_Frame | Tools_Raised;
  p.doubled.Name = "Double";
  p.doubled.Set_Color(120, 160, 200);
  p.doubled.Init(w);

  p.push.X = 330; p.push.Y = 435; p.push.W = 130; p.push.H = 25;
  p.push.Name = "Push";
  p.push.Init(w);
  p.toggled.X = 470; p.toggled.Y = 435; p.toggled.W = 130; p.toggled.H = 25;
  p.toggled.Name = "Pressed";
  p.toggled.Value = 1;
  p.toggled.Init(w);
  p.light.X = 330; p.light.Y = 400; p.light.W = 130; p.light.H = 25;
  p.light.Name = "With light";
  p.light.Flags = Buttons_State_Light;
  p.light.Value = 1;
  p.light.Init(w);

  p.linear.X = 330; p.linear.Y = 355; p.linear.W = 290; p.linear.H = VAL_DIM;
  p.linear.Name = "Linear";
  p.linear.Format = "%.2f";
  p.linear.Number_W = NUM_DIM;
  p.linear.Range_Start = 0; p.linear.Range_End = 100; p.linear.Value = 42;
  p.linear.Init(w);
  p.logarithmic = Valuators();
  p.logarithmic.X = 330; p.logarithmic.Y = 320; p.logarithmic.W = 290; p.logarithmic.H = VAL_DIM;
  p.logarithmic.Name = "Log10";
  p.logarithmic.Flags = Valuators_Log10;
  // On a base 10 scale this range covers three decades, and 10 lies one decade in. Both ends have
  // to be above 0 for a logarithm.
  p.logarithmic.Range_Start = 1; p.logarithmic.Range_End = 1000; p.logarithmic.Value = 10;
  p.logarithmic.Init(w);
  p.locked.X = 330; p.locked.Y = 285; p.locked.W = 290; p.locked.H = VAL_DIM;
  p.locked.Name = "Locked";
  p.locked.Range_Start = 0; p.locked.Range_End = 1; p.locked.Value = 0.7f;
  p.locked.Lock(1);
  p.locked.Init(w);

  p.across.X = 330; p.across.Y = 255; p.across.W = 290; p.across.H = VAL_SMALL;
  p.across.Range_Start = 0; p.across.Range_End = 100; p.across.Value = 30;
  p.across.Larg_Adjust(20, 100);
  p.across.Init(w);
  p.upright.X = 10; p.upright.Y = 10; p.upright.W = VAL_SMALL; p.upright.H = 230;
  p.upright.Flags = Tools_Vertical;
  p.upright.Range_Start = 0; p.upright.Range_End = 50; p.upright.Value = 40;
  p.upright.Init(w);

  p.console.X = 40; p.console.Y = 10; p.console.W = 580; p.console.H = 230;
  p.console.Name = "Console";
  p.console.Flags = Texts_Bar_V | Texts_Bar_H;
  p.console.Init(w);
  for (int i = 0; i < 20; ++i) p.console.Write("line %d of the log", i);
  // The literals are split because a hex escape takes in each hex digit that follows: the b of
  // "blue" or the E of "ERROR" would otherwise become part of the code. The compiler joins the
  // pieces without a gap.
  p.console.Write("plain black text, then \x01" "blue \x04" "red \x06" "green \x05" "yellow \x03" "white");
  p.console.Write("\xF1\x04" "ERROR:\x02 bold label and bold text");
  p.console.Write("\xF2" "oblique\xF0 normal\tafter a tab");
  p.console.Read("typed command");
}

// The group encloses the label and the two other boxes, so it is drawn before them and can't cover
// them.
void Draw_All(Panel& p) {
  p.group.Draw();
  p.label.Draw();
  p.sunken.Draw();
  p.doubled.Draw();
  p.push.Draw();
  p.toggled.Draw();
  p.light.Draw();
  p.linear.Draw();
  p.logarithmic.Draw();
  p.locked.Draw();
  p.across.Draw();
  p.upright.Draw();
  p.console.Draw();
}

// These two carry the result and the target path between the test and Panel_Proc, which has no
// other way to receive them. The path must be set before the timer starts.
bool g_popup_shot = false;
std::string g_popup_png;

// The timer branch is how the test acts while PopUp_Querry blocks it: the pop-up's modal loop
// dispatches this window's ticks too. A tick that finds no pop-up does nothing and leaves the work
// to a later one.
Win_Result Panel_Proc(Win_Handle w, unsigned m, Win_WParam wp, Win_LParam lp) {
  if (m == WM_PAINT && g_panel != nullptr) {
    Win_Begin_Paint(w);
    Draw_All(*g_panel);
    Win_End_Paint(w);
    ++g_paints;
    return 0;
  }
  if (m == WM_TIMER) {
    Win_Handle dlg = PopUp_Window();
    if (dlg == nullptr) return 0;
    // Pending painting is carried out now, so the pixels read next show the finished pop-up.
    Win_Update_Window(dlg);
    std::vector<std::uint32_t> px;
    int sw = 0, sh = 0;
    // The close message below is posted whether or not the picture was taken. Without it the modal
    // loop would go on, and a failed shot is reported through g_popup_shot instead.
    if (Win_Read_Shown_Pixels(dlg, &px, &sw, &sh) && sw > 0 && sh > 0) {
      g_popup_shot = Canvas_Write_Png_Pixels(px.data(), px.size(), sw, sh, g_popup_png.c_str()) == 1;
    }
    (void)Win_Post_Message(dlg, WM_CLOSE, 0, 0);
    return 0;
  }
  return Win_Default_Proc(w, m, wp, lp);
}

// Each round empties the queue and then waits for more, for 300 rounds at most, so a condition
// that never comes true fails the test rather than hanging it. `done` is called several times and
// must give the same answer when asked again.
template <class F>
bool Pump_Until(F done) {
  Win_Msg msg;
  for (int quiet = 0; quiet < 300 && !done(); ++quiet) {
    while (Win_Peek_Message(&msg, nullptr, 0, 0, PM_REMOVE)) Win_Dispatch_Message(&msg);
    // Asked again after the queue is drained, so that a condition just met costs no further wait.
    if (!done()) Win_Wait_Message(100);
  }
  return done();
}

TEST(Widgets_X11, PanelOfEveryWidgetAndAPopUp) {
  // The shell returns non-zero when Xvfb can't be found, and the test is then skipped, not failed.
  if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed";
  // The order matters: the server must run before DISPLAY can name it, and DISPLAY must be set
  // before Win_Init connects. The server object lasts until the test returns, beyond Win_Shutdown.
  Xvfb_Server server("800x600x24");
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  ASSERT_EQ(Os_Env_Set("DISPLAY", server.display().c_str()), 1);
  ASSERT_EQ(Win_Init("x11"), 1);
  Win_Class cls;
  cls.name = "PANEL";
  cls.proc = Panel_Proc;
  cls.background = 0x00A0A0A0;
  ASSERT_EQ(Win_Register_Class(cls), 1);
  // A bare WS_POPUP window has no frame, so its client area is the full 640 by 480 that is checked
  // below.
  Win_Handle w = Win_Create_Window("PANEL", "widgets", WS_POPUP, 0, 0, 0, 640, 480, nullptr, 0, nullptr);
  ASSERT_NE(w, nullptr);
  auto panel = std::make_unique<Panel>();
  Build(*panel, w);
  // The panel is published before the window is shown, so the first paint already has something to
  // draw.
  g_panel = panel.get();
  g_paints = 0;
  Win_Show_Window(w, SW_SHOW);
  Win_Set_Active_Window(w);
  ASSERT_TRUE(Pump_Until([] { return g_paints > 0; }));

  std::vector<std::uint32_t> shown;
  int sw = 0, sh = 0;
  ASSERT_EQ(Win_Read_Shown_Pixels(w, &shown, &sw, &sh), 1);
  ASSERT_EQ(sw, 640);
  ASSERT_EQ(sh, 480);
  // Something was drawn: many colours, the console's green among them.
  std::set<std::uint32_t> colours(shown.begin(), shown.end());
  EXPECT_GT(colours.size(), 20u);
  // The whole pixel word has to match. Red and blue are both 0 here, so their order in the word
  // makes no difference.
  EXPECT_TRUE(colours.count(0x00A000u)) << "no green console text on screen";
  const std::string dir = Build_Dir();
  const std::string panel_png = dir + "/widgets_panel_x11.png";
  ASSERT_EQ(Canvas_Write_Png_Pixels(shown.data(), shown.size(), sw, sh, panel_png.c_str()), 1);
  // The word struct is needed because a function named stat hides the type.
  struct stat st{};
  ASSERT_EQ(stat(panel_png.c_str(), &st), 0);
  EXPECT_GT(st.st_size, 1000);

  // A pop-up over the panel, photographed from inside its modal loop.
  g_popup_png = dir + "/widgets_popup_x11.png";
  g_popup_shot = false;
  // Started before the pop-up opens, since the next call doesn't return until the pop-up is
  // closed.
  ASSERT_NE(Win_Set_Timer(w, 7, 50), 0u);
  const char* const choices[] = {"OK", "Cancel", nullptr};
  // The answer is -1 because the pop-up is ended by WM_CLOSE and not by one of its buttons.
  EXPECT_EQ(PopUp_Querry("Warning!", "Pop-up", "A warning pop-up over the panel.\nIts buttons: OK and Cancel.",
                         choices, 360, 180),
            -1);
  Win_Kill_Timer(w, 7);
  EXPECT_TRUE(g_popup_shot);
  // The order is deliberate: first the window procedure loses the panel, then the widgets go while
  // the window layer still runs, and the layer ends last.
  g_panel = nullptr;
  panel.reset();
  Win_Shutdown();
}

}  // namespace
