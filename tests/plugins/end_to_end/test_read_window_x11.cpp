// The window during a long read, by hand: the real program reads a series
// of many slices (x11_session::Long_Series) at start-up, one "read: image"
// line a slice.
// The test holds the program (SIGSTOP) during the read to look at the screen
// and click, and lets it go on (SIGCONT):
// - once the third slice is being read, the progress strip runs;
// - a click on the File menu and one in the view made during the read are
//   not dispatched: no drop-down opens, and once the program is idle the
//   same click on File opens it;
// - the pointer moved onto the console during the read, and left there,
//   gives the console the keyboard once the read is over;
// - with window 1 a 2D view, a slice of the series shows in it while the
//   rest is still being read, and once the program is idle the view is the
//   same as after a read without that picture (test-artefacts/read_preview/).
// - once the series is read, the File menu opens while the 3D volume is
//   being built (test-artefacts/read_build/).
// Screenshots go to test-artefacts/read_window/.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/plugins/end_to_end/demo_test.h"
#include "tests/plugins/end_to_end/x11_session.h"

namespace {

using x11_session::Picture;

class Read_Window_X11 : public x11_session::Demo_Test {
 protected:
  // Polls often: the read runs for about a second.
  template <class Ready>
  static bool Soon(Ready ready, double seconds = 120) {
    const double end = x11_session::Deadline(seconds);
    while (!ready()) {
      if (x11_session::Now() >= end) return false;
      x11_session::Sleep(0.005);
    }
    return true;
  }

  bool Read_Whole() const { return x11_session::Wait_Series_Read(Log_Path(), Slices, 0); }

  // The progress strip: the widest short child of the text window.
  Window Strip() {
    const Window text = session_.Find("Vorlan-5 Text Feedback", 30);
    Window strip = 0;
    int widest = 0;
    for (Window c : session_.Children(text)) {
      int x = 0, y = 0, w = 0, h = 0;
      if (session_.Viewable(c) && session_.Geometry(c, &x, &y, &w, &h) && h <= 20 && w > widest) strip = c, widest = w;
    }
    return strip;
  }

  // Starts the program on a series of its own in `dir` (a user folder
  // each, so nothing one run leaves behind reaches the other) with the
  // configuration lines `layout` and the environment settings `env`.
  void Start(const std::string& dir, const std::string& layout, std::vector<std::string> env) {
    std::filesystem::create_directories(dir);
    home_ = x11_session::Demo_Home(dir, layout, x11_session::Long_Series());
    ASSERT_FALSE(home_.empty());
    env.push_back(home_);
    ASSERT_TRUE(session_.Start(std::string(VORLAN_PLUGIN_BIN) + "vorlan_main", {"-t", "1"}, env, Log_Path()))
        << session_.why();
    frame_ = session_.Find("Window 1", 60);
    ASSERT_NE(frame_, Window{0}) << Log();
    ASSERT_TRUE(x11_session::Wait_For([&] { return (inner_ = session_.First_Child(frame_)) != 0; }, 60)) << Log();
  }

  // Once the series is read and the program idle, the view when it stays
  // the same and `ready` holds for it, saved as `name`.png. The idle line
  // comes before the view's last repaint on a loaded machine: the view is
  // waited for, not taken once.
  template <class Ready>
  Picture Idle_View(const char* name, Ready ready) {
    EXPECT_TRUE(x11_session::Wait_Series_Read(Log_Path(), Slices)) << Log();
    Line("echo: idle after the read");
    EXPECT_TRUE(x11_session::Wait_For([&] { return Logged("REPORT:  idle after the read"); }, Idle_Seconds)) << Log();
    return Shown(inner_, name, ready);
  }

  // Starts the program reading the series with the default layout; main_
  // becomes its main window.
  void Start_Series() {
    std::filesystem::create_directories(Artefacts());
    home_ = x11_session::Demo_Home(dir_.dir(), "", x11_session::Long_Series());
    ASSERT_FALSE(home_.empty());
    ASSERT_NO_FATAL_FAILURE(Start_Program());
    main_ = Top_Level(frame_);
    ASSERT_NE(main_, Window{0});
  }

  Window main_ = 0;
  static constexpr int Slices = x11_session::Long_Series().nz;
  // After the read the program builds the series' 3D volume (resliced on
  // the CPU device) before it takes the next typed line: over a
  // minute when the machine is loaded. A wait ends as soon as the line is
  // answered, so only a failing run waits this long.
  static constexpr double Idle_Seconds = 300;
};

TEST_F(Read_Window_X11, TheWindowDropsClicksWhileASeriesIsRead) {
  folder_ = "read_window";
  if (xvfb_.display().empty() || !session_.Open())
    GTEST_SKIP() << (xvfb_.display().empty() ? xvfb_.why() : session_.why());
  ASSERT_NO_FATAL_FAILURE(Start_Series());
  const Window main = main_;

  // The third slice is being read.
  ASSERT_TRUE(Soon([&] { return Logged(phantom::Slice_Name(2)); })) << Log();
  ASSERT_TRUE(session_.Signal(SIGSTOP));
  ASSERT_FALSE(Read_Whole()) << "the read ended before it could be watched";
  EXPECT_TRUE(session_.Grab(DefaultRootWindow(session_.display())).Save_Png(Artefacts() + "screen_during_read.png"));
  const Window strip = Strip();
  ASSERT_NE(strip, Window{0});
  const Picture strip_running = session_.Grab(strip);

  // A click on File and one in the view while the program is held; they
  // reach it when it goes on reading.
  int bar_x = 0, bar_y = 0, bar_w = 0, bar_h = 0;
  ASSERT_NE(x11_session::Menu_Bar(session_, main, &bar_x, &bar_y, &bar_w, &bar_h), Window{0});
  session_.Click(bar_x + bar_w / 8, bar_y + bar_h / 2);
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(session_.Geometry(inner_, &x, &y, &w, &h));
  session_.Click(x + w / 2, y + h / 2);
  // Then onto the console, where the line below types without moving again.
  const Window console = session_.Find("Vorlan-5 Text Feedback", 30);
  ASSERT_TRUE(session_.Geometry(console, &x, &y, &w, &h));
  session_.Move(x + w / 2, y + h / 2);
  ASSERT_TRUE(session_.Signal(SIGCONT));

  // Idle: what was clicked during the read did nothing, and File answers now.
  ASSERT_TRUE(x11_session::Wait_Series_Read(Log_Path(), Slices)) << Log();
  ASSERT_NO_FATAL_FAILURE(Line("echo: idle after the read"));
  ASSERT_TRUE(x11_session::Wait_For([&] { return Logged("REPORT:  idle after the read"); }, Idle_Seconds)) << Log();
  EXPECT_TRUE(x11_session::Drop_Downs(session_, main).empty()) << "a click made during the read was dispatched";
  // The strip's last repaint may come after the idle line on a loaded
  // machine: its change is waited for.
  EXPECT_TRUE(x11_session::Wait_For([&] { return !(session_.Grab(strip) == strip_running); }, 60))
      << "the strip did not run during the read";
  int mx = 0, my = 0, mw = 0, mh = 0;
  EXPECT_NE(x11_session::Open_File_Menu(session_, main, 0, &mx, &my, &mw, &mh), Window{0}) << Log();
  EXPECT_TRUE(session_.Grab(DefaultRootWindow(session_.display())).Save_Png(Artefacts() + "screen_idle.png"));
}

// Once the series is read the program builds its 3D volume, for seconds:
// meanwhile a click on File opens its drop-down. The build is watched in the
// program's reports: its start, and the end of that run.
TEST_F(Read_Window_X11, TheFileMenuOpensWhileTheVolumeIsBuilt) {
  folder_ = "read_build";
  if (xvfb_.display().empty() || !session_.Open())
    GTEST_SKIP() << (xvfb_.display().empty() ? xvfb_.why() : session_.why());
  ASSERT_NO_FATAL_FAILURE(Start_Series());
  const Window main = main_;

  ASSERT_TRUE(x11_session::Wait_Series_Read(Log_Path(), Slices)) << Log();
  const std::string start = x11_session::Volume_Build_Start;
  const std::string end = x11_session::Dispatch_End;
  ASSERT_TRUE(x11_session::Wait_For([&] { return Logged(start); }, Idle_Seconds)) << Log();
  const std::size_t from = Text().find(start);
  int mx = 0, my = 0, mw = 0, mh = 0;
  const Window menu = x11_session::Open_File_Menu(session_, main, 0, &mx, &my, &mw, &mh);
  const bool built = Logged(end, from);
  EXPECT_TRUE(session_.Grab(DefaultRootWindow(session_.display())).Save_Png(Artefacts() + "menu_during_build.png"));
  EXPECT_NE(menu, Window{0}) << Log();
  EXPECT_FALSE(built) << "the File menu opened only once the volume was built";
  EXPECT_TRUE(x11_session::Wait_For([&] { return Logged(end, from); }, Idle_Seconds)) << Log();
}

}  // namespace

namespace {

// Pixels of a slice as the view shows it: grey, brighter than the black
// background; the tree's yellow labels and green frames do not count.
int Grey_Pixels(const Picture& p) {
  int n = 0;
  for (std::uint32_t c : p.pixels) {
    const int r = int(c >> 16) & 0xFF, g = int(c >> 8) & 0xFF, b = int(c) & 0xFF;
    n += r == g && g == b && r > 40;
  }
  return n;
}
bool Slice_In(const Picture& p) { return Grey_Pixels(p) > p.width * p.height / 20; }

// Window 1 in mode one shows a slice while the series is read; once the
// program is idle the view is the same as after the same read with the
// picture switched off, which shows nothing of the series during the read.
TEST_F(Read_Window_X11, ASliceShowsInTheViewWhileTheSeriesIsReadAndTheEndIsAsWithoutIt) {
  folder_ = "read_preview";
  if (xvfb_.display().empty() || !session_.Open())
    GTEST_SKIP() << (xvfb_.display().empty() ? xvfb_.why() : session_.why());
  std::filesystem::create_directories(Artefacts());
  const std::string layout = "window: 1 mode one\n";

  ASSERT_NO_FATAL_FAILURE(Start(dir_.dir() + "plain/", layout, {"VORLAN_READ_PREVIEW=0"}));
  ASSERT_TRUE(Soon([&] { return Logged(phantom::Slice_Name(2)); })) << Log();
  ASSERT_TRUE(session_.Signal(SIGSTOP));
  ASSERT_FALSE(Read_Whole()) << "the read ended before it could be watched";
  const Picture plain_during = session_.Grab(inner_);
  EXPECT_TRUE(plain_during.Save_Png(Artefacts() + "without_during_read.png"));
  EXPECT_FALSE(Slice_In(plain_during)) << "switched off, the picture still showed";
  ASSERT_TRUE(session_.Signal(SIGCONT));
  const Picture plain_idle = Idle_View("without_idle", Slice_In);
  ASSERT_TRUE(Slice_In(plain_idle)) << "no slice in the view after the read";
  session_.Stop();

  ASSERT_NO_FATAL_FAILURE(Start(dir_.dir() + "preview/", layout, {}));
  ASSERT_TRUE(Soon([&] { return Logged(phantom::Slice_Name(2)); })) << Log();
  ASSERT_TRUE(session_.Signal(SIGSTOP));
  ASSERT_FALSE(Read_Whole()) << "the read ended before it could be watched";
  // What the program sent before it was held reaches the server on its own.
  Picture during;
  (void)session_.Wait_Stable(inner_, Slice_In, 10, &during, 0.3);
  EXPECT_TRUE(during.Save_Png(Artefacts() + "with_during_read.png"));
  EXPECT_TRUE(session_.Grab(DefaultRootWindow(session_.display())).Save_Png(Artefacts() + "screen_during_read.png"));
  EXPECT_TRUE(Slice_In(during)) << "no slice in the view during the read";
  ASSERT_TRUE(session_.Signal(SIGCONT));
  const Picture idle = Idle_View("with_idle", [&](const Picture& p) { return p == plain_idle; });
  EXPECT_TRUE(idle == plain_idle) << "the view after the read differs from the one without the picture";
}

}  // namespace
