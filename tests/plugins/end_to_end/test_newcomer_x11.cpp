// The workstation as a new user meets it, by hand: the real program on its
// own X server without a window manager, driven through XTest and a drag
// source of the test's own. A file dragged from a file manager opens, a line
// typed into the console runs, message boxes answer the mouse and the keys,
// drop-downs and tool windows stay above the main window, SIGTERM ends the
// program as a quit does, and without a display it says so. Screenshots and
// the program's output are kept in the build folder
// (test-artefacts/newcomer/).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/dicomlib/dictionary.h"
#include "tests/plugins/end_to_end/demo_home.h"
#include "tests/plugins/end_to_end/x11_session.h"
#include "tests/testkit/temp_dir.h"
#include "tests/testkit/xvfb.h"
#include "tools/phantom/phantom.h"

namespace {

using x11_session::Picture;

// A small series: enough to see, quick to read on a loaded machine.
constexpr phantom::Size Series_Size{64, 64, 4};

std::string Artefacts() { return std::string(VORLAN_TEST_ARTEFACTS) + "newcomer/"; }

std::string Program() { return std::string(VORLAN_PLUGIN_BIN) + "vorlan_main"; }

// What the ready script's echo line prints.
constexpr const char* Ready_Report = "REPORT:  up and running";

class Newcomer_X11 : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(Artefacts());
    if (xvfb_.display().empty() || !session_.Open()) {
      GTEST_SKIP() << (xvfb_.display().empty() ? xvfb_.why() : session_.why());
    }
    ASSERT_NE(DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_BUILD_DIR), nullptr);
    series_ = dir_.dir() + "series";
    ASSERT_EQ(phantom::Write_Series(nullptr, series_, Series_Size), 1);
    user_ = dir_.dir() + "home/Kestrovane";
    std::filesystem::create_directories(user_);
    ::chmod(user_.c_str(), 0700);
    // The start-up script only tells when the program is up and waiting.
    std::ofstream(dir_.dir() + "ready.scp") << "echo: up and running\n";
    ini_ = "window: 1 mode all\nread: startup \"" + dir_.dir() + "ready.scp\"\n";
  }

  void TearDown() override {
    session_.Stop();
    std::error_code ignored;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::copy_file(Log_Path(), Artefacts() + info->name() + ".log",
                               std::filesystem::copy_options::overwrite_existing, ignored);
  }

  std::string Log_Path() const { return dir_.dir() + "program.log"; }
  std::string Log() const { return x11_session::Read_Text(Log_Path()); }
  std::string Tail() const {
    const std::string text = Log();
    return "program output:\n" + text.substr(text.size() > 4000 ? text.size() - 4000 : 0);
  }
  std::string Slice(int k) const { return series_ + "/" + phantom::Slice_Name(k); }

  // Starts the program with `args`; the user folder's configuration script
  // runs the start-up script, or `startup` in its place.
  bool Start(std::vector<std::string> args = {}, const std::string& startup = "") {
    std::ofstream(user_ + "/vorlan_ini.scp")
        << (startup.empty() ? ini_ : "window: 1 mode all\nread: startup \"" + startup + "\"\n");
    // Trace level 1 reports what the tests wait for; VORLAN_NEWCOMER_TRACE=n
    // asks for more (kept with the artefacts).
    const char* trace = std::getenv("VORLAN_NEWCOMER_TRACE");
    args.insert(args.begin(), {"-t", trace != nullptr && *trace != 0 ? trace : "1"});
    return session_.Start(Program(), args, {"XDG_CONFIG_HOME=" + dir_.dir() + "home"}, Log_Path());
  }

  // Waits until the program's output holds `text` after `from`.
  bool Reported(const std::string& text, double seconds, std::size_t from = 0) {
    return x11_session::Wait_For(
        [&] {
          const std::string log = Log();
          return log.size() > from && log.find(text, from) != std::string::npos;
        },
        seconds);
  }

  // Starts the program and waits for its main window and its start-up
  // script's report (start-up reports "...Done" for several earlier steps
  // too); the image window's first picture goes to `empty_`.
  void Start_And_Wait() {
    ASSERT_TRUE(Start()) << session_.why();
    frame_ = session_.Find("Window 1", 60);
    ASSERT_NE(frame_, Window{0}) << Tail();
    // The frame's drawing window is made just after the frame.
    ASSERT_TRUE(x11_session::Wait_For([&] { return (inner_ = session_.First_Child(frame_)) != 0; }, 60)) << Tail();
    ASSERT_TRUE(Reported(Ready_Report, 120)) << Tail();
    ASSERT_TRUE(session_.Wait_Stable(inner_, [](const Picture&) { return true; }, 60, &empty_, 1.0)) << Tail();
  }

  // The image window once it shows something else than `before` and stopped
  // drawing, saved as `name`.
  bool Shows_Other_Than(const Picture& before, const char* name) {
    Picture p;
    const bool changed = session_.Wait_Stable(
        inner_, [&](const Picture& q) { return !(q == before) && q.Count_Other_Than(0x000000) > 0; }, 90, &p, 1.0);
    EXPECT_TRUE(p.Save_Png(Artefacts() + name + ".png"));
    return changed;
  }

  // The program's top-level window whose name is the main window's class
  // (the one the image windows live in).
  Window Main_Window() { return x11_session::Top_Level(session_, frame_); }

  testkit::Xvfb_Server xvfb_{"1280x1024x24"};
  testkit::Temp_Dir dir_;
  x11_session::Session session_;
  std::string series_, user_, ini_;
  Window frame_ = 0, inner_ = 0;
  Picture empty_;
};

TEST_F(Newcomer_X11, DroppedDicomFileShowsItsStudy) {
  Start_And_Wait();
  const Window main = Main_Window();
  ASSERT_NE(main, Window{0});
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(session_.Geometry(main, &x, &y, &w, &h));
  const std::size_t before = Log().size();
  EXPECT_EQ(session_.Xdnd_Drop(main, x + w / 2, y + h / 2, "file://" + Slice(0) + "\r\n", 60), 1) << Tail();
  EXPECT_TRUE(Reported("Drag&Drop: " + Slice(0), 60, before)) << Tail();
  EXPECT_TRUE(Shows_Other_Than(empty_, "drop_shows_study")) << Tail();
}

TEST_F(Newcomer_X11, LinesTypedIntoTheConsoleRun) {
  Start_And_Wait();
  const Window text = x11_session::Console_Focused(session_);
  ASSERT_NE(text, Window{0});
  // Each line shows in the input line as it is typed, then runs on Enter.
  struct Case {
    std::string line;
    std::string reported;  // what the program's output then holds
  } const cases[] = {
      {"echo: hello from the console", "REPORT:  hello from the console "},
      {"nonsense: 7", "Syntax error"},
      {"read: image \"" + Slice(1) + "\"", "GLI:" + phantom::Slice_Name(1)},
  };
  for (const Case& c : cases) {
    const Picture before_typing = session_.Grab(text);
    session_.Type(c.line, false);
    Picture typed;
    EXPECT_TRUE(session_.Wait_Stable(text, [&](const Picture& p) { return !(p == before_typing); }, 60, &typed))
        << c.line;
    (void)typed.Save_Png(Artefacts() + "console_typed_" + std::to_string(&c - cases) + ".png");
    const std::size_t before = Log().size();
    session_.Type("", true);
    EXPECT_TRUE(Reported(c.reported, 60, before)) << c.line << "\n" << Tail();
  }
  EXPECT_TRUE(Shows_Other_Than(empty_, "console_read_image")) << Tail();
}

// The windows show their first pictures before the start-up script runs,
// with the pointer never over them: a script that sleeps keeps the program
// from painting anything later, so what the screen shows meanwhile comes
// from the first paints.
TEST_F(Newcomer_X11, WindowsArePaintedBeforeTheStartupScriptRuns) {
  const std::string script = dir_.dir() + "sleepy.scp";
  std::ofstream(script) << "echo: sleeping\nsleep: 120\n";
  ASSERT_TRUE(Start({}, script)) << session_.why();
  ASSERT_TRUE(Reported("REPORT:  sleeping", 120)) << Tail();
  const Window text = session_.Find("Vorlan-5 Text Feedback", 10);
  ASSERT_NE(text, Window{0});
  Window root = 0, child = 0;
  int px = 0, py = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  XQueryPointer(session_.display(), DefaultRootWindow(session_.display()), &root, &child, &px, &py, &wx, &wy, &mask);
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(session_.Geometry(text, &x, &y, &w, &h));
  ASSERT_FALSE(px >= x && px < x + w && py >= y && py < y + h) << "the pointer starts over the text window";
  // Mostly the console's grey and its lines, not the black of a window
  // that was never painted.
  Picture shown;
  EXPECT_TRUE(session_.Wait_Stable(
      text, [](const Picture& p) { return p.Count_Other_Than(0x000000) > p.width * p.height / 2; }, 60, &shown))
      << Tail();
  (void)shown.Save_Png(Artefacts() + "first_paint_text.png");
  (void)session_.Grab(DefaultRootWindow(session_.display())).Save_Png(Artefacts() + "first_paint.png");
}

// Lines wider than the text window: its horizontal scroll bar, turned by
// the wheel or dragged by its thumb, moves the text.
TEST_F(Newcomer_X11, TextWindowScrollBarMovesTheLines) {
  Start_And_Wait();
  const Window text = session_.Find("Vorlan-5 Text Feedback", 10);
  ASSERT_NE(text, Window{0});
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(session_.Geometry(text, &x, &y, &w, &h));
  // Long lines wrap as they are written, so the lines wider than the
  // window are those written before it was made narrower: the start-up
  // lines, once the window is half as wide.
  const int half = w / 2;
  XResizeWindow(session_.display(), text, static_cast<unsigned>(half), static_cast<unsigned>(h));
  XSync(session_.display(), False);
  ASSERT_TRUE(x11_session::Wait_For([&] { return session_.Geometry(text, &x, &y, &w, &h) && w == half; }, 30));
  // The lines' area: below the progress strip, above the bar and the
  // input line at the bottom.
  auto lines = [&](const Picture& p) {
    Picture area;
    area.width = p.width - 30;
    area.height = p.height - 100;
    for (int row = 20; row < 20 + area.height; ++row)
      for (int col = 30; col < p.width; ++col) area.pixels.push_back(p.At(col, row));
    return area;
  };
  Picture before;
  ASSERT_TRUE(session_.Wait_Stable(
      text, [](const Picture& p) { return p.Count_Other_Than(0x000000) > p.width * p.height / 2; }, 60, &before,
      1.0))
      << Tail();
  (void)before.Save_Png(Artefacts() + "scroll_before.png");
  // The bar lies one input line and a margin above the bottom edge. The
  // wheel turns it once the program saw the pointer there: the bar then
  // shows its hover look.
  const int bar_y = y + h - 39;
  session_.Move(x + w / 2, bar_y);
  Picture hovered;
  ASSERT_TRUE(session_.Wait_Stable(text, [&](const Picture& p) { return !(p == before); }, 60, &hovered)) << Tail();
  session_.Wheel(3);  // away from the user: toward the lines' ends
  Picture wheeled;
  EXPECT_TRUE(session_.Wait_Stable(
      text, [&](const Picture& p) { return p.width == before.width && !(lines(p) == lines(before)); }, 60,
      &wheeled))
      << Tail();
  (void)wheeled.Save_Png(Artefacts() + "scroll_wheel.png");
  session_.Wheel(-3);
  Picture back;
  EXPECT_TRUE(session_.Wait_Stable(text, [&](const Picture& p) { return lines(p) == lines(before); }, 60, &back));
  // A drag of the thumb to the right.
  const int thumb_x = x + 100;
  session_.Move(thumb_x, bar_y);
  session_.Button(1, true);
  // The program keeps the newest of the moves queued behind the one it
  // handles, and reads the button as it is then: the button stays down
  // until the lines have moved.
  for (int step = 1; step <= 5; ++step) session_.Move(thumb_x + 20 * step, bar_y);
  Picture dragged;
  EXPECT_TRUE(session_.Wait_Stable(
      text, [&](const Picture& p) { return p.width == before.width && !(lines(p) == lines(before)); }, 60,
      &dragged))
      << Tail();
  session_.Button(1, false);
  (void)dragged.Save_Png(Artefacts() + "scroll_drag.png");
}

// A click on each of the four menu buttons presses that button alone and
// opens its drop-down, a nameless window the main window owns, below the
// button and above the main window in the server's stacking order. (The
// drop-downs of File, Tools and Modes are a line high until plug-ins fill
// them.)
TEST_F(Newcomer_X11, DropDownsStayAboveTheMainWindow) {
  Start_And_Wait();
  const Window main = Main_Window();
  ASSERT_NE(main, Window{0});
  // The menu bar: the main window's widest child at its top.
  int bar_x = 0, bar_y = 0, bar_w = 0, bar_h = 0;
  const Window bar = x11_session::Menu_Bar(session_, main, &bar_x, &bar_y, &bar_w, &bar_h);
  ASSERT_NE(bar, Window{0});
  const int column_w = bar_w / 4;
  // One column of the bar's picture: how button i looks.
  auto button = [&](const Picture& p, int i) {
    Picture b;
    b.width = column_w - 4;
    b.height = p.height;
    for (int row = 0; row < p.height; ++row)
      for (int col = i * column_w + 2; col < i * column_w + 2 + b.width; ++col) b.pixels.push_back(p.At(col, row));
    return b;
  };
  Picture idle;
  ASSERT_TRUE(session_.Wait_Stable(
      bar, [](const Picture& p) { return p.Count_Other_Than(0x000000) > p.width * p.height / 2; }, 30, &idle));
  (void)idle.Save_Png(Artefacts() + "menu_bar.png");
  auto dropdowns = [&] { return x11_session::Drop_Downs(session_, main); };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE("menu button " + std::to_string(i));
    session_.Click(bar_x + i * column_w + column_w / 2, bar_y + bar_h / 2);
    Window open = 0;
    int dx = 0, dy = 0, dw = 0, dh = 0;
    Picture pressed;
    std::string looks;  // per button: '=' as before the clicks, '*' changed
    const bool opened = x11_session::Wait_For(
        [&] {
          const std::vector<Window> shown = dropdowns();
          if (shown.size() != 1 || !session_.Geometry(shown[0], &dx, &dy, &dw, &dh)) return false;
          open = shown[0];
          if (dx < bar_x + i * column_w || dx >= bar_x + (i + 1) * column_w || dy < bar_y + bar_h) return false;
          pressed = session_.Grab(bar);
          if (pressed.width != idle.width || pressed.height != idle.height) return false;
          looks.clear();
          for (int j = 0; j < 4; ++j) looks += button(pressed, j) == button(idle, j) ? '=' : '*';
          return looks == std::string(4, '=').replace(i, 1, "*");
        },
        60);
    (void)session_.Grab(DefaultRootWindow(session_.display()))
        .Save_Png(Artefacts() + "menu_" + std::to_string(i) + ".png");
    (void)pressed.Save_Png(Artefacts() + "menu_bar_" + std::to_string(i) + ".png");
    ASSERT_TRUE(opened) << "drop-down " << open << " at " << dx << "," << dy << ", bar at " << bar_x << "," << bar_y
                        << ", buttons " << looks << "\n"
                        << Tail();
    const std::vector<Window> order = session_.Stacking();
    const auto at_main = std::find(order.begin(), order.end(), main);
    const auto at_open = std::find(order.begin(), order.end(), open);
    ASSERT_NE(at_main, order.end());
    EXPECT_TRUE(at_open != order.end() && at_open > at_main) << "the drop-down is under the main window";
  }
  ASSERT_TRUE(session_.Running());
}

TEST_F(Newcomer_X11, SigtermEndsAsAQuitDoes) {
  // The start-up script reads a slice, so the session has a crash journal.
  const std::string script = dir_.dir() + "read.scp";
  std::ofstream(script) << "read: image \"" << Slice(0) << "\"\n";
  ASSERT_TRUE(Start({}, script)) << session_.why();
  ASSERT_TRUE(Reported("...Done", 120)) << Tail();
  const std::string journal = user_ + "/vorlan_main_crash.scp";
  ASSERT_TRUE(x11_session::Wait_For([&] { return std::filesystem::exists(journal); }, 60)) << Tail();
  const int status = session_.End(SIGTERM, 60);
  ASSERT_NE(status, -1) << "did not end\n" << Tail();
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(std::filesystem::exists(journal));
  EXPECT_NE(Log().find("SIGTERM received: quitting"), std::string::npos) << Tail();
  EXPECT_NE(Log().find("=== Exiting Main Loop"), std::string::npos) << Tail();
}

// The X server goes away while a question is open (the crash journal's,
// asked at start-up, with the autosave thread running): the program ends in
// order at once, with an exit code of its own and a line naming the display
// that went away, and keeps the journal, so the next start offers the files
// again. The box is kept as a screenshot; after the kill there is no screen.
TEST_F(Newcomer_X11, WhenTheDisplayGoesAwayWithABoxOpenItEndsAndKeepsTheJournal) {
  const std::string journal = user_ + "/vorlan_main_crash.scp";
  std::ofstream(journal) << "read: image \"" << Slice(0) << "\"\n";
  ASSERT_TRUE(Start()) << session_.why();
  const Window box = session_.Find("WARNING!", 120);
  ASSERT_NE(box, Window{0}) << Tail();
  ASSERT_TRUE(x11_session::Wait_For([&] { return session_.Viewable(box); }, 30)) << Tail();
  Picture shown;
  ASSERT_TRUE(session_.Wait_Stable(box, [](const Picture& p) { return p.Count_Other_Than(p.At(0, 0)) > 100; }, 60,
                                   &shown))
      << Tail();
  EXPECT_TRUE(shown.Save_Png(Artefacts() + "display_lost_box.png"));
  ASSERT_TRUE(Reported("Starting Main Loop", 60)) << Tail();
  const std::string display = xvfb_.display();

  session_.Close_Display();
  const double killed = x11_session::Now();
  xvfb_.Kill();
  const int status = session_.Wait_Exit(20);
  const double took = x11_session::Now() - killed;
  ASSERT_NE(status, -1) << "still running 20 s after its display went away\n" << Tail();
  std::printf("ended %.3f s after its X server was killed\n", took);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_TRUE(std::filesystem::exists(journal)) << Tail();
  EXPECT_NE(Log().find("the display \"" + display + "\" went away"), std::string::npos) << Tail();
  EXPECT_NE(Log().find("=== Exiting Main Loop"), std::string::npos) << Tail();
}

// `vorlan_main -v` shows its version in an OK/Cancel box before anything
// else: OK (a click or Enter) starts the program, Cancel (a click or
// Escape) ends it at once.
TEST_F(Newcomer_X11, VersionBoxAnswersClicksEnterAndEscape) {
  struct Case {
    const char* how;
    bool starts;
  } const cases[] = {{"click OK", true}, {"Return", true}, {"click Cancel", false}, {"Escape", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    ASSERT_TRUE(Start({"-v"})) << session_.why();
    const Window box = session_.Find("vorlan_main", 60);
    ASSERT_NE(box, Window{0}) << Tail();
    ASSERT_TRUE(x11_session::Wait_For([&] { return session_.Viewable(box); }, 30));
    Picture shown;
    ASSERT_TRUE(session_.Wait_Stable(box, [](const Picture& p) { return p.Count_Other_Than(0xE0E0E0) > 0; }, 30,
                                     &shown));
    (void)shown.Save_Png(Artefacts() + "version_box.png");
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(session_.Geometry(box, &x, &y, &w, &h));
    const std::string how = c.how;
    if (how == "click OK" || how == "click Cancel") {
      // Two buttons of 80 x 24 at the bottom right, 10 pixels apart and
      // from the edges.
      const int cancel_x = x + w - 10 - 40, ok_x = cancel_x - 90, button_y = y + h - 10 - 12;
      session_.Click(how == "click OK" ? ok_x : cancel_x, button_y);
    } else {
      session_.Key(c.how, true);
      session_.Key(c.how, false);
    }
    if (c.starts) {
      EXPECT_NE(session_.Find("Window 1", 60), Window{0}) << Tail();
      session_.Stop();
    } else {
      const int status = session_.Wait_Exit(30);
      ASSERT_NE(status, -1) << "still waiting\n" << Tail();
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
  }
}

// Without a display, or with one that does not exist, and without a chosen
// platform the program says so, naming what DISPLAY names, and ends with a
// non-zero code instead of running unseen.
TEST(Newcomer, WithoutADisplayItSaysSoAndEnds) {
  const struct Case {
    const char* display;  // NULL: DISPLAY unset
    const char* said;
  } cases[] = {
      {nullptr, "no display found"},
      {":65000", "no window system could be opened: the X display \":65000\" could not be opened"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display != nullptr ? c.display : "(unset)");
    testkit::Temp_Dir dir;
    x11_session::Session session;
    const std::string log = dir.dir() + "program.log";
    const std::string display = c.display != nullptr ? std::string("DISPLAY=") + c.display : "DISPLAY";
    ASSERT_TRUE(session.Start(Program(), {}, {display, "VORLAN_PLATFORM", "XDG_CONFIG_HOME=" + dir.dir() + "home"},
                              log))
        << session.why();
    const int status = session.Wait_Exit(60);
    ASSERT_NE(status, -1) << "still running";
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_NE(x11_session::Read_Text(log).find(c.said), std::string::npos) << x11_session::Read_Text(log);
  }
}

}  // namespace
