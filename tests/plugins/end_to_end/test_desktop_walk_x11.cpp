// The desktop as a new user walks it, by hand: the real program on its own X
// server without a window manager, a small demo series in the four-window
// layout `make run` uses. A line typed with the pointer over the console
// reaches its input line whatever had the keyboard before: after Modes →
// Threshold at a fresh start, when an image window or a tool panel had it
// (the Modes drop-down stays open over the console, and no pointer move
// reaches the console under it), and when the program comes up under a
// pointer that rests where the console appears. A click on an image window
// while a box waits for its answer leaves the current window as it was;
// once the box is answered, the first press in another image window makes
// that one current. With no mode panel open, the open tools' panels lie
// inside the main window, right below the console. The file list's panel
// (Modes -> DB File Management) shows its tab strip, and a click on its
// "Class View" tab opens the class page. Screenshots and the program's
// output are kept in the build folder (test-artefacts/desktop_walk/, a
// folder a test).
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/plugins/end_to_end/demo_test.h"
#include "tests/plugins/end_to_end/x11_session.h"

namespace {

using x11_session::Picture;

// The layout of `make run`; the start-up script says where the threshold
// and the filter's radius start.
constexpr char Walk_Layout[] =
    "window: split 395 372\n"
    "echo: threshold at start $THRESHOLD_VALUE\n"
    "echo: filter at start $FILTER_RADIUS\n";
// The filter's least radius (one voxel: no filtering), which
// "Filter: value 0" sets.
constexpr char Filter_Off[] = "0.5000";
constexpr phantom::Size Walk_Series{64, 64, 8};

struct Walk_Box {
  int x = 0, y = 0, w = 0, h = 0;
  bool Holds(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
  int Bottom() const { return y + h; }
};

// The drop-downs' buttons: a black row over a near-white one, 20 pixels in
// from the drop-down's left edge (inside every button, left of its label).
std::vector<int> Button_Tops(const Picture& menu) {
  std::vector<int> tops;
  for (int y = 0; y + 1 < menu.height; ++y)
    if (menu.At(20, y) == 0x000000 && menu.At(20, y + 1) == 0xFAFAFA) tops.push_back(y);
  return tops;
}

// A button of the "Mode Geom" group: the group's frame, 5 pixels in from the
// drop-down's left edge beside the button, is blue.
bool In_Mode_Geom(const Picture& menu, int top) {
  const std::uint32_t c = menu.At(5, top + 12);
  const int r = int(c >> 16) & 0xFF, g = int(c >> 8) & 0xFF, b = int(c) & 0xFF;
  return b >= r + 40 && b >= g + 40;
}

class Desktop_Walk_X11 : public x11_session::Demo_Test {
 protected:
  Walk_Box Geometry(Window w) {
    Walk_Box b;
    EXPECT_TRUE(session_.Geometry(w, &b.x, &b.y, &b.w, &b.h));
    return b;
  }
  Window Focus() { return session_.Focus(); }
  void Keep_Screen(const std::string& name) {
    EXPECT_TRUE(session_.Grab(DefaultRootWindow(session_.display())).Save_Png(Artefacts() + name + ".png"));
  }
  // The demo, read, its volume built: input that comes while it is built is
  // dropped.
  void Start(const std::string& folder) {
    Start_Demo("desktop_walk/" + folder, Walk_Layout, Walk_Series);
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(x11_session::Wait_Volume_Built(Log_Path())) << Log();
  }
  // The value an echo line reported after "REPORT:  <label> " since `from`;
  // empty when it never came.
  std::string Reported_Value(const std::string& label, std::size_t from) {
    const std::string head = "REPORT:  " + label + " ";
    std::string value;
    (void)x11_session::Wait_For(
        [&] {
          const std::string log = Text();
          const std::size_t at = log.find(head, from);
          if (at == std::string::npos) return false;
          const std::size_t end = log.find_first_of(" \n", at + head.size());
          value = log.substr(at + head.size(), end == std::string::npos ? std::string::npos : end - at - head.size());
          return true;
        },
        60);
    return value;
  }
  // "echo: <label> <what>" typed with the pointer in the console's lower
  // half, below any drop-down, once the console has the keyboard; the value
  // it printed.
  std::string Echo(const std::string& label, const std::string& what) {
    const Window text = session_.Find("Vorlan-5 Text Feedback", 30);
    if (text == 0) return "";
    const Walk_Box c = Geometry(text);
    session_.Move(c.x + c.w / 2, c.y + c.h * 3 / 4);
    if (!x11_session::Wait_For([&] { return Focus() == text; }, 60)) return "";
    const std::size_t from = Text().size();
    session_.Type("echo: " + label + " " + what, true);
    return Reported_Value(label, from);
  }
  // Modes → Threshold with the mouse: the bar's last button, then the
  // second entry of the drop-down's "Mode Geom" group (Filter, Threshold,
  // ...). The drop-down, or 0.
  Window Choose_Threshold(const std::string& shot) {
    const Window main = Top_Level(frame_);
    Walk_Box bar;
    if (x11_session::Menu_Bar(session_, main, &bar.x, &bar.y, &bar.w, &bar.h) == 0) return 0;
    session_.Click(bar.x + bar.w * 7 / 8, bar.y + bar.h / 2);
    Window menu = 0;
    Picture shown;
    std::vector<int> geom;
    const bool ready = x11_session::Wait_For(
        [&] {
          const std::vector<Window> menus = x11_session::Drop_Downs(session_, main);
          if (menus.size() != 1) return false;
          menu = menus[0];
          shown = session_.Grab(menu);
          geom.clear();
          for (int top : Button_Tops(shown))
            if (In_Mode_Geom(shown, top)) geom.push_back(top);
          return geom.size() >= 2;
        },
        60);
    EXPECT_TRUE(shown.Save_Png(Artefacts() + shot + ".png"));
    if (!ready) return 0;
    const Walk_Box m = Geometry(menu);
    session_.Click(m.x + m.w / 2, m.y + geom[1] + 12);
    return menu;
  }
  // The mode window once a mode's panel shows in it.
  bool Mode_Panel_Shown() {
    const Window mode = session_.Find("Vorlan-5 Mode Controls", 30);
    return mode != 0 && x11_session::Wait_For([&] { return Geometry(mode).h > 10; }, 60);
  }
  // The window that had the keyboard, found on the running program.
  using Keyboard_Window = std::function<Window()>;
  void Type_After_Choosing_Threshold(const std::string& folder, const Keyboard_Window& had_keyboard);
  Window Inner_Of(const char* frame_name) {
    const Window frame = session_.Find(frame_name, 30);
    return frame != 0 ? session_.First_Child(frame) : 0;
  }
  // The line "Filter: value 0" typed where the pointer is, then checked
  // from the console: it ran (the filter's radius went from its start to
  // the least one), no letter of it ran as a shortcut, and the threshold is
  // where it started.
  void Expect_Line_Arrived(std::size_t from, const std::string& shot) {
    session_.Type("Filter: value 0", true);
    session_.Sync();
    const std::string threshold = Reported_Value("threshold at start", 0);
    const std::string filter = Reported_Value("filter at start", 0);
    ASSERT_FALSE(threshold.empty()) << Log();
    ASSERT_NE(filter, Filter_Off) << Log();
    EXPECT_EQ(Echo("filter now", "$FILTER_RADIUS"), Filter_Off) << "the typed line did not run\n" << Log();
    Keep_Screen(shot);
    EXPECT_EQ(Text().find("Key \"", from), std::string::npos) << "a typed letter ran as a shortcut\n" << Log();
    EXPECT_EQ(Echo("threshold now", "$THRESHOLD_VALUE"), threshold) << Log();
  }
};

// A fresh start, a window of the program having had the keyboard, Modes →
// Threshold, and the README's line typed without moving the pointer, which
// rests over the drop-down's entry, over the console.
void Desktop_Walk_X11::Type_After_Choosing_Threshold(const std::string& folder, const Keyboard_Window& had_keyboard) {
  Start(folder);
  if (IsSkipped() || HasFatalFailure()) return;
  const Window keyboard = had_keyboard();
  ASSERT_NE(keyboard, Window{0}) << Log();
  const Walk_Box b = Geometry(keyboard);
  session_.Move(b.x + b.w / 2, b.y + b.h / 2);
  ASSERT_TRUE(x11_session::Wait_For([&] { return Focus() == keyboard; }, 60)) << Log();
  const std::size_t from = Text().size();
  ASSERT_NE(Choose_Threshold("modes_drop_down"), Window{0}) << Log();
  ASSERT_TRUE(Mode_Panel_Shown()) << Log();
  // The pointer rests over the console, the drop-down still over it.
  int px = 0, py = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  Window root = 0, child = 0;
  ASSERT_TRUE(XQueryPointer(session_.display(), DefaultRootWindow(session_.display()), &root, &child, &px, &py, &wx,
                            &wy, &mask));
  const Window text = session_.Find("Vorlan-5 Text Feedback", 30);
  ASSERT_NE(text, Window{0});
  ASSERT_TRUE(Geometry(text).Holds(px, py));
  ASSERT_EQ(x11_session::Drop_Downs(session_, Top_Level(frame_)).size(), 1u);
  Keep_Screen("threshold_chosen");
  Expect_Line_Arrived(from, "line_typed");
}

TEST_F(Desktop_Walk_X11, ALineTypedAfterAModesChoiceReachesTheConsoleAfterASliceWindow) {
  Type_After_Choosing_Threshold("after_a_slice_window", [&] { return Inner_Of("Window 4"); });
}

TEST_F(Desktop_Walk_X11, ALineTypedAfterAModesChoiceReachesTheConsoleAfterThe3DWindow) {
  Type_After_Choosing_Threshold("after_the_3d_window", [&] { return Inner_Of("Window 1"); });
}

// A tool's panel (opened from the console) had the keyboard.
TEST_F(Desktop_Walk_X11, ALineTypedAfterAModesChoiceReachesTheConsoleAfterAToolPanel) {
  Type_After_Choosing_Threshold("after_a_tool_panel", [&] {
    std::vector<Window> known;
    return x11_session::Open_Tool_Panel(session_, "2D Gamma", known);
  });
}

// The program comes up with the pointer resting where the console appears:
// no move ever reached the console (which has the keyboard), and the
// console's pointer place is the one the program started with.
TEST_F(Desktop_Walk_X11, ALineTypedUnderAPointerRestingOnTheConsoleFromTheStartReachesIt) {
  folder_ = "desktop_walk/pointer_at_rest";
  if (xvfb_.display().empty() || !session_.Open())
    GTEST_SKIP() << (xvfb_.display().empty() ? xvfb_.why() : session_.why());
  std::filesystem::create_directories(Artefacts());
  home_ = x11_session::Demo_Home(dir_.dir(), Walk_Layout, Walk_Series);
  ASSERT_FALSE(home_.empty());
  // The console's lower part on this server's screen (1280 x 1024): the
  // program's first layout puts the console in the right column.
  constexpr int Rest_X = 1000, Rest_Y = 650;
  session_.Move(Rest_X, Rest_Y);
  ASSERT_NO_FATAL_FAILURE(Start_Program());
  ASSERT_TRUE(x11_session::Wait_Series_Read(Log_Path(), Walk_Series.nz)) << Log();
  ASSERT_TRUE(x11_session::Wait_Volume_Built(Log_Path())) << Log();
  const Window text = session_.Find("Vorlan-5 Text Feedback", 30);
  ASSERT_NE(text, Window{0});
  ASSERT_TRUE(Geometry(text).Holds(Rest_X, Rest_Y)) << "the console is not under the resting pointer";
  Keep_Screen("at_rest");
  Expect_Line_Arrived(Text().size(), "line_typed");
}

// A box waits for its answer (a dropped DXF mesh, which the program cannot
// read back); meanwhile a click on window 4 leaves window 1 current. Once
// the box is answered, a click on window 4 makes it current: the first press
// in another window only does that.
TEST_F(Desktop_Walk_X11, AClickOnTheMainWindowWhileABoxWaitsLeavesTheCurrentWindow) {
  Start("box_waits");
  if (IsSkipped() || HasFatalFailure()) return;
  const std::string first = Echo("current", "$WINDOW_CUR");
  ASSERT_FALSE(first.empty()) << Log();
  const std::string mesh = dir_.dir() + "mesh.dxf";
  std::ofstream(mesh) << "0\nEOF\n";
  const Window main = Top_Level(frame_);
  const Walk_Box mb = Geometry(main);
  ASSERT_EQ(session_.Xdnd_Drop(main, mb.x + mb.w / 3, mb.y + mb.h / 3, "file://" + mesh + "\r\n", 60), 1) << Log();
  const Window box = session_.Find("ERROR!", 60);
  ASSERT_NE(box, Window{0}) << Log();
  ASSERT_TRUE(x11_session::Wait_For([&] { return session_.Viewable(box); }, 30));
  const Window window_4 = session_.Find("Window 4", 30);
  ASSERT_NE(window_4, Window{0});
  const Walk_Box w4 = Geometry(window_4);
  session_.Click(w4.x + w4.w / 2, w4.y + w4.h / 2);
  (void)Shown(DefaultRootWindow(session_.display()), "1_box_and_click", [](const Picture& p) { return p.width > 0; });
  // The box's only button, "OK", across its bottom, 6 to 32 pixels up.
  const Walk_Box bb = Geometry(box);
  session_.Click(bb.x + bb.w / 2, bb.y + bb.h - 19);
  ASSERT_TRUE(x11_session::Wait_For([&] { return !session_.Viewable(box); }, 60)) << Log();
  EXPECT_EQ(Echo("current after the box", "$WINDOW_CUR"), first) << Log();
  session_.Click(w4.x + w4.w / 2, w4.y + w4.h / 2);
  const std::string clicked = Echo("current after a click", "$WINDOW_CUR");
  EXPECT_FALSE(clicked.empty());
  EXPECT_NE(clicked, first) << "a press in another window no longer makes it current\n" << Log();
  Keep_Screen("2_answered");
}

// No mode panel is open at start: each tool opened then has its panel in
// the tool window, which lies inside the main window right below the
// console.
TEST_F(Desktop_Walk_X11, ToolPanelsWithoutAModePanelLieInsideTheMainWindow) {
  Start("tools_without_mode");
  if (IsSkipped() || HasFatalFailure()) return;
  const Window main = Top_Level(frame_);
  const Window text = session_.Find("Vorlan-5 Text Feedback", 30);
  const Window tools = session_.Find("Vorlan-5 Tool Controls", 30);
  ASSERT_NE(text, Window{0});
  ASSERT_NE(tools, Window{0});
  std::vector<Window> known;
  for (const char* tool : {"2D Color Scheme", "2D Gamma", "3D Light"}) {
    SCOPED_TRACE(tool);
    const Window panel = x11_session::Open_Tool_Panel(session_, tool, known);
    ASSERT_NE(panel, Window{0}) << Log();
    const Walk_Box m = Geometry(main), c = Geometry(text), t = Geometry(tools), p = Geometry(panel);
    (void)Shown(DefaultRootWindow(session_.display()), (std::string("tool_") + tool).c_str(),
                [](const Picture& shown) { return shown.width > 0; });
    EXPECT_LE(t.Bottom(), m.Bottom()) << "the tool window reaches past the main window";
    EXPECT_LE(p.Bottom(), m.Bottom()) << "the panel reaches past the main window";
    EXPECT_GE(p.y, t.y);
    EXPECT_EQ(t.y, c.Bottom()) << "the tool window is not right below the console";
  }
}

// The file list's two pages lie on a tab strip below its title: "File
// View" (its page and tab in (170, 150, 150)) is open, the "Class View" tab
// beside it shows its own colour (150, 150, 170) darkened, as the strip
// draws a tab not chosen. A click on that tab opens the class page, drawn
// in its colour. At a fresh start no interface size has set the title
// height, and the list lay over the place of the strip: the page could not
// be reached.
TEST_F(Desktop_Walk_X11, TheFileListsClassViewTabOpensTheClassPage) {
  Start("file_list_class_view");
  if (IsSkipped() || HasFatalFailure()) return;
  const std::size_t from = Text().size();
  ASSERT_NE(x11_session::Console_Focused(session_), Window{0}) << Log();
  session_.Type("main: module \"DB File Management\"", true);
  ASSERT_TRUE(x11_session::Wait_For([&] { return Logged("--- Entering DB File Management Mode ---", from); }, 60))
      << Log();
  const Window panel = Mode_Panel();
  ASSERT_NE(panel, Window{0}) << Log();
  constexpr std::uint32_t File_Page = 0xAA9696, Class_Page = 0x9696AA, Class_Tab = 0x828296;
  const auto count = [](const Picture& p, std::uint32_t colour) {
    int n = 0;
    for (std::uint32_t c : p.pixels) n += c == colour;
    return n;
  };
  const Picture file_view =
      Shown(panel, "1_file_view", [&](const Picture& p) { return count(p, File_Page) > p.width * p.height / 4; });
  ASSERT_EQ(count(file_view, Class_Page), 0) << "the class page is open already";
  // The class tab: the pixels of its colour, in the panel's upper part.
  int x0 = file_view.width, y0 = file_view.height, x1 = -1, y1 = -1;
  for (int y = 0; y < file_view.height / 3; ++y)
    for (int x = 0; x < file_view.width; ++x)
      if (file_view.At(x, y) == Class_Tab) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  ASSERT_GE(x1, x0) << "no \"Class View\" tab in the file list's panel\n" << Log();
  ASSERT_GE(y1 - y0, 8) << "the tab strip is too low to be clicked";
  Walk_Box p = Geometry(panel);
  session_.Click(p.x + (x0 + x1) / 2, p.y + (y0 + y1) / 2);
  const Picture class_view =
      Shown(panel, "2_class_view", [&](const Picture& q) { return count(q, Class_Page) > q.width * q.height / 4; });
  EXPECT_GT(count(class_view, Class_Page), class_view.width * class_view.height / 4)
      << "the click did not open the class page\n" << Log();
  EXPECT_LT(count(class_view, File_Page), count(file_view, File_Page) / 4) << "the file page is still shown";
}

// Escape typed in a drop-down of the menu bar: the key parser posts a close
// to that window. It must not end the program there (an image window
// or a panel asks the main window to close, which asks about unsaved
// labels first); on a drop-down it closes the drop-downs. Open drop-downs
// take Escape first wherever they lie: the Modes drop-down stays open over
// the console after a choice, and with the pointer on it there the console
// took the key ("Sorry, you can not close the text window!").
TEST_F(Desktop_Walk_X11, EscapeInTheMenusClosesTheDropDownsAndNotTheProgram) {
  Start("escape");
  if (IsSkipped() || HasFatalFailure()) return;
  const Window main = Top_Level(frame_);
  Walk_Box bar;
  ASSERT_NE(x11_session::Menu_Bar(session_, main, &bar.x, &bar.y, &bar.w, &bar.h), Window{0}) << Log();
  const auto drop_down = [&](int button) -> Window {
    session_.Click(bar.x + bar.w * (2 * button + 1) / 8, bar.y + bar.h / 2);
    Window menu = 0;
    (void)x11_session::Wait_For(
        [&] {
          const std::vector<Window> menus = x11_session::Drop_Downs(session_, main);
          return menus.size() == 1 && (menu = menus[0]) != 0;
        },
        60);
    return menu;
  };
  const Window text = session_.Find("Vorlan-5 Text Feedback", 30);
  ASSERT_NE(text, Window{0});
  const struct Case {
    const char* where;
    int button;           // of the bar
    bool over_console;    // the pointer on the drop-down where it lies over the console
  } cases[] = {{"the File drop-down", 0, false},
               {"the Modes drop-down", 3, false},
               {"the Modes drop-down, the pointer on it over the console", 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const std::size_t from = Text().size();
    const Window w = drop_down(c.button);
    ASSERT_NE(w, Window{0}) << Log();
    ASSERT_TRUE(x11_session::Wait_For([&] { return Focus() == w; }, 60)) << Log();
    if (c.over_console) {
      const Walk_Box d = Geometry(w), t = Geometry(text);
      const int x0 = std::max(d.x, t.x), x1 = std::min(d.x + d.w, t.x + t.w);
      const int y0 = std::max(d.y, t.y), y1 = std::min(d.y + d.h, t.y + t.h);
      ASSERT_TRUE(x0 < x1 && y0 < y1) << "the drop-down does not lie over the console";
      session_.Move((x0 + x1) / 2, (y0 + y1) / 2);
      session_.Sync();
    }
    Keep_Screen(std::string("before_escape_") + std::to_string(c.button) + (c.over_console ? "_over_console" : ""));
    session_.Key("Escape", true);
    session_.Key("Escape", false);
    session_.Sync();
    // The key closes it where the pointer is: moved to the console, as a
    // line typed there moves it, the pointer would close it too.
    EXPECT_TRUE(x11_session::Wait_For([&] { return x11_session::Drop_Downs(session_, main).empty(); }, 30))
        << "the drop-down stayed open after Escape\n" << Log();
    // The console answers a line typed after the key: the key was taken and
    // the program goes on.
    EXPECT_FALSE(Echo("alive after Escape", "$WINDOW_CUR").empty()) << Log();
    ASSERT_EQ(session_.Wait_Exit(0), -1) << "Escape in " << c.where << " ended the program\n" << Log();
    EXPECT_TRUE(x11_session::Drop_Downs(session_, main).empty()) << "the drop-down stayed open";
    EXPECT_EQ(Text().find("you can not close", from), std::string::npos) << "a window under the drop-down took the key";
  }
  Keep_Screen("after_escape");
}

}  // namespace
