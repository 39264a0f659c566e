// Keys typed for the console by hand: the real program on its own X server
// with a small demo series in the four-window layout `make run` uses. What
// is typed while the console's input line shows the caret reaches it, even
// when the pointer had only just entered the console and the program was too
// busy to see that first, and even when a drop-down of the menu bar holds
// the focus over the console; a one-letter shortcut that does run says so in
// the console; and a report longer than a console line (the reslice stage's
// warning, written from its worker thread) is shown to its last line.
// Screenshots and the program's output are kept in the build folder
// (test-artefacts/console_keys/, a folder a test).
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/plugins/end_to_end/demo_test.h"
#include "tests/plugins/end_to_end/x11_session.h"

namespace {

using x11_session::Picture;

constexpr char Keys_Layout[] = "window: split 395 372\n";
constexpr phantom::Size Keys_Series{64, 64, 8};

struct Keys_Box {
  int x = 0, y = 0, w = 0, h = 0;
};

class Console_Keys_X11 : public x11_session::Demo_Test {
 protected:
  Keys_Box Geometry(Window w) {
    Keys_Box b;
    EXPECT_TRUE(session_.Geometry(w, &b.x, &b.y, &b.w, &b.h));
    return b;
  }
  Window Focus() { return session_.Focus(); }
  // The pointer over window 1's picture until that window has the keyboard.
  bool Pointer_Over_Window_1() {
    const Keys_Box b = Geometry(inner_);
    session_.Move(b.x + b.w / 2, b.y + b.h / 2);
    return x11_session::Wait_For([&] { return Focus() == inner_; }, 60);
  }
  bool Reported(const std::string& text, std::size_t from) {
    return x11_session::Wait_For([&] { return Text().find(text, from) != std::string::npos; }, 60);
  }
  void Keep_Screen(const char* name) {
    EXPECT_TRUE(session_.Grab(DefaultRootWindow(session_.display())).Save_Png(Artefacts() + name + ".png"));
  }
  // The demo in folder console_keys/`folder`, its volume built: input that
  // comes while it is built is dropped.
  void Start(const std::string& folder) {
    Start_Demo("console_keys/" + folder, Keys_Layout, Keys_Series);
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(x11_session::Wait_Volume_Built(Log_Path())) << Log();
  }
  // The line "echo: <words>" typed since `from` ran whole in the console,
  // and none of its letters as a shortcut; the screen kept as `name`.
  void Expect_Echoed(const std::string& words, std::size_t from, const char* name) {
    EXPECT_TRUE(Reported("REPORT:  " + words, from)) << Log();
    EXPECT_EQ(Text().find("Key \"", from), std::string::npos) << "a typed letter ran as a shortcut\n" << Log();
    Keep_Screen(name);
  }
};

// The console's lines: below the progress strip, right of the vertical bar,
// above the horizontal bar and the input line.
Picture Console_Lines(const Picture& console) {
  Picture area;
  area.width = console.width - 30;
  area.height = console.height - 70;
  for (int row = 18; row < 18 + area.height; ++row)
    for (int col = 26; col < 26 + area.width; ++col) area.pixels.push_back(console.At(col, row));
  return area;
}

// How far the lines moved up from `before` to `after`, in pixels: the
// smallest shift under which every row both show is the same and at least
// `ink_rows` of them hold text (a stretch of empty rows matches anything);
// -1 when none does.
int Lines_Moved_Up(const Picture& before, const Picture& after, int ink_rows) {
  const std::uint32_t background = before.At(before.width - 1, 0);
  for (int d = 1; d < before.height; ++d) {
    bool same = true;
    int inked = 0;
    for (int y = 0; same && y + d < before.height; ++y) {
      bool ink = false;
      for (int x = 0; same && x < before.width; ++x) {
        same = after.At(x, y) == before.At(x, y + d);
        ink = ink || after.At(x, y) != background;
      }
      inked += ink;
    }
    if (same && inked >= ink_rows) return d;
  }
  return -1;
}

// The program stopped (SIGSTOP) stands for one busy drawing a headset's
// frames: the pointer's move onto the console and the keys typed after it
// wait together, and are seen together when it goes on.
TEST_F(Console_Keys_X11, ALineTypedJustAfterThePointerEntersTheConsoleGoesThere) {
  Start("after_the_move");
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(Pointer_Over_Window_1()) << Log();
  const Window text = session_.Find("Vorlan-5 Text Feedback", 10);
  ASSERT_NE(text, Window{0});
  const Keys_Box console = Geometry(text);
  const std::size_t from = Text().size();
  ASSERT_TRUE(session_.Signal(SIGSTOP));
  session_.Move(console.x + console.w / 2, console.y + console.h / 2);
  session_.Type("echo: as seen after the move", true);
  session_.Sync();
  ASSERT_TRUE(session_.Signal(SIGCONT));
  Expect_Echoed("as seen after the move", from, "typed_after_the_move");
}

// A drop-down opened from the console keeps the focus it took, over the
// console, while the input line still shows the caret.
TEST_F(Console_Keys_X11, ALineTypedOverAnOpenDropDownGoesToTheConsole) {
  Start("over_the_drop_down");
  if (IsSkipped() || HasFatalFailure()) return;
  const Window text = x11_session::Console_Focused(session_);
  ASSERT_NE(text, Window{0}) << Log();
  const Window main = Top_Level(frame_);
  Keys_Box bar;
  ASSERT_NE(x11_session::Menu_Bar(session_, main, &bar.x, &bar.y, &bar.w, &bar.h), Window{0}) << Log();
  // Modes, the last of the bar's four buttons.
  session_.Click(bar.x + bar.w * 7 / 8, bar.y + bar.h / 2);
  Window menu = 0;
  ASSERT_TRUE(x11_session::Wait_For(
      [&] {
        const std::vector<Window> menus = x11_session::Drop_Downs(session_, main);
        return menus.size() == 1 && (menu = menus[0]) != 0;
      },
      60))
      << Log();
  // Over the part of the drop-down that covers the console, or its middle.
  const Keys_Box m = Geometry(menu), c = Geometry(text);
  const int left = std::max(m.x, c.x), right = std::min(m.x + m.w, c.x + c.w);
  const int top = std::max(m.y, c.y), bottom = std::min(m.y + m.h, c.y + c.h);
  if (left < right && top < bottom) {
    session_.Move((left + right) / 2, (top + bottom) / 2);
  } else {
    session_.Move(m.x + m.w / 2, m.y + m.h / 2);
  }
  const std::size_t from = Text().size();
  // "a" and "s" are the threshold's shortcuts, "e" and "r" the brush's.
  session_.Type("echo: as seen over the menu", true);
  Expect_Echoed("as seen over the menu", from, "typed_over_the_drop_down");
}

TEST_F(Console_Keys_X11, AShortcutThatRunsLeavesItsLineInTheConsole) {
  Start("shortcut");
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(Pointer_Over_Window_1()) << Log();
  const std::size_t from = Text().size();
  session_.Key("s", true);
  session_.Key("s", false);
  EXPECT_TRUE(Reported("REPORT:  Key \"s\": Threshold: inc 1.0", from)) << Log();
  Keep_Screen("shortcut");
}

// The reslice stage's warning about a series above the voxel budget is a
// report of twelve lines written from the stage's worker thread; the last
// says what the limit is and where it is raised. Each of its lines shows.
TEST_F(Console_Keys_X11, ALongReportFromAWorkerIsShownToItsLastLine) {
  constexpr phantom::Size series{64, 64, 2};
  folder_ = "console_keys/long_report";
  if (xvfb_.display().empty() || !session_.Open())
    GTEST_SKIP() << (xvfb_.display().empty() ? xvfb_.why() : session_.why());
  std::filesystem::create_directories(Artefacts());
  // A budget of one voxel per Gb: every series is above it.
  home_ = x11_session::Demo_Home(dir_.dir(), std::string("reslice: voxel 1\n") + Keys_Layout, series, false);
  ASSERT_FALSE(home_.empty());
  ASSERT_NO_FATAL_FAILURE(Start_Program());
  const Window text = x11_session::Console_Focused(session_);
  ASSERT_NE(text, Window{0}) << Log();
  // A first line typed and its echo, once shown: the program is up and
  // drawing. A second one adds two rows, which tell the rows' height.
  Picture start;
  session_.Type("echo: one", true);
  ASSERT_TRUE(x11_session::Wait_For([&] { return Logged("REPORT:  one"); }, 60)) << Log();
  ASSERT_TRUE(session_.Wait_Stable(text, [](const Picture&) { return true; }, 60, &start, 1.0)) << Log();
  session_.Type("echo: two", true);
  Picture echoed;
  int two_rows = -1;
  EXPECT_TRUE(session_.Wait_Stable(
      text, [&](const Picture& p) { return (two_rows = Lines_Moved_Up(Console_Lines(start), Console_Lines(p), 2)) > 0; },
      60, &echoed, 1.0))
      << Log();
  EXPECT_TRUE(start.Save_Png(Artefacts() + "report_start.png"));
  EXPECT_TRUE(echoed.Save_Png(Artefacts() + "report_echoed.png"));
  ASSERT_GT(two_rows, 0);
  ASSERT_EQ(two_rows % 2, 0) << two_rows;
  const int row = two_rows / 2;

  // The read: its line, one line a slice and the script's two lines, then
  // the warning, each of its twelve lines at least one row.
  const int rows = 1 + series.nz + 2 + 12;
  session_.Type("read: script \"" + dir_.dir() + "series/demo.scp\"", true);
  Picture warned;
  int moved = -1;
  EXPECT_TRUE(session_.Wait_Stable(
      text,
      [&](const Picture& p) { return (moved = Lines_Moved_Up(Console_Lines(echoed), Console_Lines(p), 2)) >= rows * row; },
      120, &warned, 1.0))
      << "the lines moved up by " << moved << " pixels, rows of " << row << "\n"
      << Log();
  EXPECT_TRUE(warned.Save_Png(Artefacts() + "report_warned.png"));
}

}  // namespace
