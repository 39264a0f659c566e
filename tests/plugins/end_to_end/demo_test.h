// The fixture of the by-hand tests: the real program on an X server of the
// test's own, started on the demo series with a layout of the test's, its
// log and screenshots kept in build/test-artefacts/<folder>/.
#pragma once

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/plugins/end_to_end/demo_home.h"
#include "tests/plugins/end_to_end/x11_session.h"
#include "tests/testkit/temp_dir.h"
#include "tests/testkit/xvfb.h"
#include "tools/phantom/phantom.h"

namespace x11_session {

// The warning of a saved set's script about a line it does not run.
inline constexpr char State_Script_Refused[] = "This script may only set the program's state";

class Demo_Test : public ::testing::Test {
 protected:
  // Starts the program (trace level 1) on the demo series of `size` with the
  // configuration lines `layout`, and waits for "Window 1", its inner
  // window (inner_) and the whole series read. Skips without an X server;
  // the caller checks IsSkipped() and HasFatalFailure().
  void Start_Demo(const std::string& folder, const std::string& layout, const phantom::Size& size = phantom::Size{}) {
    ASSERT_NO_FATAL_FAILURE(Demo_Setup(folder, layout, size));
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(Start_Program());
    ASSERT_TRUE(Wait_Series_Read(Log_Path(), size.nz)) << Log();
  }

  // The artefacts' folder `folder` and the user folder of the demo series
  // (Demo_Home), the program not started yet. Skips without an X server;
  // the caller checks IsSkipped() and HasFatalFailure().
  void Demo_Setup(const std::string& folder, const std::string& layout, const phantom::Size& size = phantom::Size{},
                  bool read_at_start = true) {
    folder_ = folder;
    if (xvfb_.display().empty() || !session_.Open())
      GTEST_SKIP() << (xvfb_.display().empty() ? xvfb_.why() : session_.why());
    std::filesystem::create_directories(Artefacts());
    home_ = Demo_Home(dir_.dir(), layout, size, read_at_start);
    ASSERT_FALSE(home_.empty());
  }

  // Starts the program on the user folder of Start_Demo (again, after a
  // Stop), with env_ added to its environment, and waits for "Window 1"
  // and its inner window; the series is being read.
  void Start_Program() {
    std::vector<std::string> env{home_};
    env.insert(env.end(), env_.begin(), env_.end());
    ASSERT_TRUE(session_.Start(std::string(VORLAN_PLUGIN_BIN) + "vorlan_main", {"-t", "1"}, env, Log_Path()))
        << session_.why();
    frame_ = session_.Find("Window 1", 60);
    ASSERT_NE(frame_, Window{0}) << Log();
    ASSERT_TRUE(Wait_For([&] { return (inner_ = session_.First_Child(frame_)) != 0; }, 60)) << Log();
  }

  void TearDown() override {
    session_.Stop();
    if (!folder_.empty()) Keep_Log(Log_Path(), Artefacts());
  }

  std::string Artefacts() const { return std::string(VORLAN_TEST_ARTEFACTS) + folder_ + "/"; }
  std::string Log_Path() const { return dir_.dir() + "program.log"; }
  std::string Log() const { return Log_Tail(Log_Path()); }

  // Window `w` once `ready` holds for two equal grabs `gap` seconds apart,
  // saved as `name`.png.
  template <class Ready>
  Picture Shown(Window w, const char* name, Ready ready, double gap = 0.4) {
    Picture p;
    EXPECT_TRUE(session_.Wait_Stable(w, ready, 60, &p, gap)) << name << "\n" << Log();
    EXPECT_TRUE(p.Save_Png(Artefacts() + name + ".png"));
    return p;
  }

  Window Top_Level(Window w) { return x11_session::Top_Level(session_, w); }

  // The program's output so far, and how often `text` occurs in it.
  std::string Text() const { return Read_Text(Log_Path()); }
  std::size_t Log_Count(const std::string& text) const {
    const std::string log = Text();
    std::size_t n = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }
  // A script line typed into the console.
  void Line(const std::string& line) {
    ASSERT_NE(Console_Focused(session_), Window{0}) << Log();
    session_.Type(line, true);
  }
  // The GPU volume's size as "echo: res $CUDA_CAR_RES" prints it ("x y z"),
  // once the line ran: every line typed before it has run too.
  std::string Volume_Res() {
    const std::size_t from = Text().size();
    Line("echo: res $CUDA_CAR_RES");
    std::string res;
    EXPECT_TRUE(Wait_For(
        [&] {
          const std::string log = Text();
          const std::size_t at = log.find("REPORT:  res ", from);
          if (at == std::string::npos) return false;
          const std::size_t end = log.find('\n', at);
          if (end == std::string::npos) return false;
          res = log.substr(at + 13, end - at - 13);
          while (!res.empty() && res.back() == ' ') res.pop_back();
          return true;
        },
        120))
        << Log();
    return res;
  }
  // Window 1's view matrix as "Transform: 1 stool" prints it (16 numbers,
  // row after row; empty when they never came).
  std::vector<double> View() {
    const std::size_t from = Text().size();
    Line("Transform: 1 stool");
    std::vector<double> m;
    EXPECT_TRUE(Wait_For(
        [&] {
          const std::string log = Text();
          std::size_t at = log.find("--- Window: 1 ---", from);
          if (at == std::string::npos) return false;
          m.clear();
          for (int row = 0; row < 4; ++row) {
            at = log.find("REPORT:  \t", at);
            if (at == std::string::npos) return false;
            double v[4];
            if (std::sscanf(log.c_str() + at + 9, "%lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3]) != 4) return false;
            m.insert(m.end(), v, v + 4);
            at += 10;
          }
          return true;
        },
        60))
        << Log();
    return m;
  }
  // Waits for one more "saved: 3 files" than `before`, then reads the
  // label volume of the saved set: its last `voxels` bytes (empty when the
  // file is missing or short).
  std::vector<std::uint8_t> Saved_Labels(std::size_t before, std::size_t voxels) {
    EXPECT_TRUE(Wait_For([&] { return Log_Count("saved: 3 files") > before; }, 120)) << Log();
    std::string tag;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.dir() + "series"))
      if (entry.path().extension() == ".tag") tag = entry.path().string();
    EXPECT_FALSE(tag.empty());
    const std::string bytes = Read_Text(tag);
    EXPECT_GT(bytes.size(), voxels) << tag;
    if (bytes.size() <= voxels) return {};
    return std::vector<std::uint8_t>(bytes.end() - std::ptrdiff_t(voxels), bytes.end());
  }

  // "write: tag" typed, and the save's report waited for.
  void Save_Set() {
    const std::size_t before = Log_Count("saved: 3 files");
    Line("write: tag");
    ASSERT_TRUE(Wait_For([&] { return Log_Count("saved: 3 files") > before; }, 120)) << Log();
  }
  // Ends the program and starts it again on the same user folder (the first
  // run's log kept as "first_run_program.log"), and waits for the question
  // about the saved set, shown as `shot`.png: its window.
  Window Restart_To_Saved_Set_Question(const char* shot) {
    session_.Stop();
    x11_session::Keep_Log(Log_Path(), Artefacts() + "first_run_");
    Start_Program();
    if (HasFatalFailure()) return 0;
    const Window question = session_.Find("Saved GLI and TAG files", 120);
    EXPECT_NE(question, Window{0}) << Log();
    if (question == 0 || !Wait_For([&] { return session_.Viewable(question); }, 30)) return 0;
    (void)Shown(question, shot, [](const Picture& p) { return p.width > 0; });
    return question;
  }
  // Clicks button `i` of the `n` buttons of the pop-up `box`: side by side
  // along its bottom, 6 pixels in, 3 apart.
  void Press_Choice(Window box, int i, int n) {
    int bx = 0, by = 0, bw = 0, bh = 0;
    ASSERT_TRUE(session_.Geometry(box, &bx, &by, &bw, &bh));
    const int width = (bw - 3 * n - 9) / n;
    session_.Click(bx + 6 + i * (width + 3) + width / 2, by + bh - 1 - (6 + 13));
  }
  // Presses "Go ahead" on the question `question` and waits for the saved
  // set read and its volume built.
  void Load_Saved_Set(Window question) {
    ASSERT_NO_FATAL_FAILURE(Press_Choice(question, 0, 2));
    ASSERT_TRUE(Wait_For([&] { return Log_Count("Loaded from saved files") > 0; }, 120)) << Log();
    ASSERT_TRUE(Wait_Volume_Built(Log_Path())) << Log();
  }
  // A new run that reads the saved set back ("Go ahead" on its question,
  // shown as `shot`.png).
  void Reload_Saved_Set(const char* shot) {
    const Window question = Restart_To_Saved_Set_Question(shot);
    ASSERT_NE(question, Window{0});
    Load_Saved_Set(question);
  }

  // The viewable windows below `w`, at any depth.
  void Viewable_Below(Window w, std::set<Window>* out) {
    for (Window c : session_.Children(w)) {
      if (!session_.Viewable(c)) continue;
      out->insert(c);
      Viewable_Below(c, out);
    }
  }
  // What every viewable window shows now.
  std::map<Window, Picture> Every_Window() {
    std::set<Window> windows;
    Viewable_Below(DefaultRootWindow(session_.display()), &windows);
    std::map<Window, Picture> shown;
    for (Window c : windows) shown[c] = session_.Grab(c);
    return shown;
  }
  // A viewable window of panel size (at most `max_w` × `max_h`) that is new
  // or shows something else than in `before`, and of which `is_panel`
  // holds, waited for up to a minute; 0 when none came.
  static constexpr int Panel_Min_H = 40;
  template <class Is_Panel>
  Window Changed_Panel(const std::map<Window, Picture>& before, int max_w, int max_h, Is_Panel is_panel) {
    Window panel = 0;
    (void)Wait_For(
        [&] {
          std::set<Window> now;
          Viewable_Below(DefaultRootWindow(session_.display()), &now);
          for (Window c : now) {
            int x = 0, y = 0, w = 0, h = 0;
            // A progress strip (a dozen pixels of green while a volume
            // builds) is no panel: a panel holds rows of widgets.
            if (!session_.Geometry(c, &x, &y, &w, &h) || h > max_h || w > max_w || h < Panel_Min_H) continue;
            const Picture p = session_.Grab(c);
            const auto old = before.find(c);
            if (is_panel(p) && (old == before.end() || !(old->second == p))) panel = c;
          }
          return panel != 0;
        },
        60);
    return panel;
  }
  // The mode window's highest shown panel, once it shows something; 0 when
  // none came.
  Window Mode_Panel() {
    const Window modes = session_.Find("Vorlan-5 Mode Controls", 30);
    EXPECT_NE(modes, Window{0}) << Log();
    Window panel = 0;
    (void)x11_session::Wait_For(
        [&] {
          int best = 1 << 30;
          for (Window w : session_.Children(modes)) {
            int x = 0, y = 0, width = 0, height = 0;
            if (!session_.Viewable(w) || !session_.Geometry(w, &x, &y, &width, &height) || height < 20) continue;
            if (y < best) best = y, panel = w;
          }
          return panel != 0;
        },
        60);
    return panel;
  }
  bool Logged(const std::string& text, std::size_t from = 0) const {
    return Read_Text(Log_Path()).find(text, from) != std::string::npos;
  }
  // Types `key` over the 3D window until the log shows `text` (typed again
  // while the pointer's window has not got the keyboard yet); false after a
  // minute.
  bool Type_Until_Logged(const char* key, const std::string& text) {
    return Wait_For(
        [&] {
          if (Logged(text)) return true;
          Type_Over_3D(key);
          return Logged(text);
        },
        60);
  }
  // A key typed with the pointer over the 3D window.
  void Type_Over_3D(const char* key, bool shift = false) {
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(session_.Geometry(inner_, &x, &y, &w, &h));
    session_.Move(x + w / 2, y + h / 2);
    if (shift) session_.Key("Shift_L", true);
    session_.Key(key, true);
    session_.Key(key, false);
    if (shift) session_.Key("Shift_L", false);
  }

  // Pixels of the lit label surface in a 3D window's picture: reddish,
  // neither the background (black, or the background tool's blue gradient)
  // nor the overlay's pure red, green or white lines and text.
  static bool Surface_Colour(std::uint32_t c) {
    const int r = int(c >> 16) & 0xFF, g = int(c >> 8) & 0xFF, b = int(c) & 0xFF;
    return r > g + 16 && r > b + 16 && g >= 24;
  }
  static int Surface_Pixels(const Picture& p) {
    int n = 0;
    for (std::uint32_t c : p.pixels) n += Surface_Colour(c);
    return n;
  }
  // The surface pixel of `p` nearest its middle, as a point of the screen
  // (the picture's window at x, y); false when the picture shows no surface.
  static bool Surface_Point(const Picture& p, int x, int y, int* sx, int* sy) {
    long best = -1;
    for (int j = 0; j < p.height; ++j)
      for (int i = 0; i < p.width; ++i) {
        if (!Surface_Colour(p.At(i, j))) continue;
        const long d = long(i - p.width / 2) * (i - p.width / 2) + long(j - p.height / 2) * (j - p.height / 2);
        if (best < 0 || d < best) best = d, *sx = x + i, *sy = y + j;
      }
    return best >= 0;
  }
  // Pixels of the labels' colour in a slice window: the start-up scheme
  // draws labels opaque in their colour (the demo's a light red), the slices
  // in grey.
  static bool Label_Colour(std::uint32_t c) {
    const int r = int(c >> 16) & 0xFF, g = int(c >> 8) & 0xFF, b = int(c) & 0xFF;
    return r > g + 40 && r > b + 40;
  }
  static int Label_Pixels(const Picture& p) {
    int n = 0;
    for (std::uint32_t c : p.pixels) n += Label_Colour(c);
    return n;
  }

  testkit::Xvfb_Server xvfb_{"1280x1024x24"};
  testkit::Temp_Dir dir_;
  Session session_;
  Window frame_ = 0;  // "Window 1"
  Window inner_ = 0;  // its drawing window
  std::string folder_;
  std::string home_;  // the environment setting of the user folder
  std::vector<std::string> env_;  // more settings of the program's environment
};

}  // namespace x11_session
