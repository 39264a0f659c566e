// The demo series and a user folder of its own for a by-hand test of the
// real program: the series written by the phantom tool into `dir`/series,
// and `dir`/home/Kestrovane/vorlan_ini.scp running `layout` (script lines,
// may be empty) and then reading the series at start-up (unless
// `read_at_start` is false: the test reads it). `size` is the series'
// matrix (the demo's own unless told).
#pragma once

#include <X11/Xlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/dicomlib/dictionary.h"
#include "tests/plugins/end_to_end/x11_session.h"
#include "tools/phantom/phantom.h"

namespace x11_session {

// The series of the tests that watch the program while it reads and then
// builds the 3D volume. In the normal build 300 slices of 512 x 512: a read
// of about a second, long enough to hold the program in (SIGSTOP). Under
// ThreadSanitizer every step is many times slower, the volume build most
// (78 M voxels resliced on the CPU device took over 20 minutes), while the
// read of a smaller series still lasts seconds; so that build reads one of
// a sixteenth of the voxels.
constexpr phantom::Size Long_Series() {
#if defined(__SANITIZE_THREAD__)
  return phantom::Size{256, 256, 75};
#else
  return phantom::Size{512, 512, 300};
#endif
}

// The environment setting that points the program at the user folder
// ("XDG_CONFIG_HOME=..."), or "" when the series could not be written.
inline std::string Demo_Home(const std::string& dir, const std::string& layout,
                             const phantom::Size& size = phantom::Size{}, bool read_at_start = true) {
  if (DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_BUILD_DIR) == nullptr) return "";
  const std::string series = dir + "series";
  if (phantom::Write_Series(nullptr, series, size) != 1) return "";
  const std::string user = dir + "home/Kestrovane";
  std::filesystem::create_directories(user);
  ::chmod(user.c_str(), 0700);
  std::ofstream ini(user + "/vorlan_ini.scp");
  ini << layout;
  if (read_at_start) ini << "read: startup \"" << series << "/demo.scp\"\n";
  return "XDG_CONFIG_HOME=" + dir + "home";
}

// An install tree at `tree` (a folder ending in '/') of the program's own
// folder with the test's System plug-in `plugin` (built among the tests'
// fixtures) added to the real ones: everything else is linked, not copied.
// The program runs on it with VORLAN_HOME=<the tree>. Answers `tree`.
inline std::string Install_Tree_With(const std::string& tree, const char* plugin) {
  namespace fs = std::filesystem;
  const fs::path bin(VORLAN_PLUGIN_BIN);
  fs::create_directories(tree + "Pomu_System");
  for (const fs::directory_entry& e : fs::directory_iterator(bin)) {
    const std::string name = e.path().filename().string();
    if (name != "Pomu_System") fs::create_directory_symlink(e.path(), tree + name);
  }
  for (const fs::directory_entry& e : fs::directory_iterator(bin / "Pomu_System"))
    fs::create_symlink(e.path(), tree + "Pomu_System/" + e.path().filename().string());
  fs::copy_file(std::string(END_TO_END_FIXTURE_DIR) + "Pomu_System/" + plugin, tree + "Pomu_System/" + plugin);
  return tree;
}

// True once the start-up script has reported its "...Done" after the series'
// last slice in the program's log: the series is read whole.
inline bool Wait_Series_Read(const std::string& log_path, int nz, double seconds = 120) {
  return Wait_For(
      [&] {
        const std::string text = Read_Text(log_path);
        const std::size_t last = text.find(phantom::Slice_Name(nz - 1));
        return last != std::string::npos && text.find("...Done", last) != std::string::npos;
      },
      seconds);
}

// The program's reports of the load module's volume build: the start of its
// dispatch, and the end of any dispatch.
inline constexpr char Volume_Build_Start[] = "-> Start Dispatch                (40010101)";
inline constexpr char Dispatch_End[] = "-> Total Dispatch time:";

// True once the load module's 3D volume build after the read is over: the
// log holds its start, every dispatch started since has its end, and no new
// one started for a quiet second (a build asked for during one follows right
// after it). Until then the image windows may still change: the volume's
// slices join the view when it is built.
inline bool Wait_Volume_Built(const std::string& log_path, double seconds = 300) {
  const auto balanced = [&] {
    const std::string text = Read_Text(log_path);
    const std::size_t first = text.find(Volume_Build_Start);
    if (first == std::string::npos) return false;
    const auto count = [&](const char* what) {
      std::size_t n = 0;
      for (std::size_t at = text.find(what, first); at != std::string::npos; at = text.find(what, at + 1)) ++n;
      return n;
    };
    return count("-> Start Dispatch") == count(Dispatch_End);
  };
  return Wait_For(
      [&] {
        if (!balanced()) return false;
        Sleep(1.0 * testkit::Patience());
        return balanced();
      },
      seconds);
}

// The end of the program's log, for a failed check's message.
inline std::string Log_Tail(const std::string& log_path) {
  const std::string text = Read_Text(log_path);
  return "program output:\n" + text.substr(text.size() > 4000 ? text.size() - 4000 : 0);
}

// The top-level window holding `w` (the program's main window for an image
// window's frame); 0 when the server cannot say.
inline Window Top_Level(Session& session, Window w) {
  while (w != 0) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(session.display(), w, &root, &parent, &children, &n)) return 0;
    if (children != nullptr) XFree(children);
    if (parent == root) return w;
    w = parent;
  }
  return 0;
}

// The menu bar of the main window `main`: its widest viewable child at most
// 60 pixels high, with its place on the screen; 0 when there is none.
inline Window Menu_Bar(Session& session, Window main, int* x, int* y, int* width, int* height) {
  Window bar = 0;
  *width = 0;
  for (Window c : session.Children(main)) {
    int cx = 0, cy = 0, cw = 0, ch = 0;
    if (!session.Viewable(c) || !session.Geometry(c, &cx, &cy, &cw, &ch) || ch > 60) continue;
    if (cw > *width) bar = c, *x = cx, *y = cy, *width = cw, *height = ch;
  }
  return bar;
}

// The viewable nameless windows `main` owns (its drop-downs), bottom first.
inline std::vector<Window> Drop_Downs(Session& session, Window main) {
  std::vector<Window> out;
  for (Window w : session.Stacking()) {
    char* name = nullptr;
    const bool named = XFetchName(session.display(), w, &name) && name != nullptr && *name != 0;
    if (name != nullptr) XFree(name);
    if (!named && session.Viewable(w) && session.Transient_For(w) == main) out.push_back(w);
  }
  return out;
}

// The space and big-button sizes the start-up line
// "echo: metrics $INTERFACE_SPACE_DIM $INTERFACE_BUTTON_DIM_BIG" wrote to the
// log; false when the line is not there.
inline bool Read_Metrics(const std::string& log_path, int* space, int* big) {
  const std::string log = Read_Text(log_path);
  const std::size_t at = log.find("REPORT:  metrics ");
  return at != std::string::npos && std::sscanf(log.c_str() + at, "REPORT:  metrics %d %d", space, big) == 2;
}

// The console window once it has the keyboard: keys go to it while the
// pointer is over it, once the program gave it the focus. 0 when it never
// came or never took the keyboard.
inline Window Console_Focused(Session& session, double seconds = 30) {
  const Window text = session.Find("Vorlan-5 Text Feedback", seconds);
  int x = 0, y = 0, w = 0, h = 0;
  if (text == 0 || !session.Geometry(text, &x, &y, &w, &h)) return 0;
  session.Move(x + w / 2, y + h / 2);
  const bool focused = Wait_For([&] { return session.Focus() == text; }, seconds);
  return focused ? text : 0;
}

// Opens a tool by its menu name from the console and answers its panel:
// the tool window's highest shown child that is not in `known` (the newest
// tool takes the top), which is added to `known`; 0 when none came.
inline Window Open_Tool_Panel(Session& session, const std::string& name, std::vector<Window>& known) {
  if (Console_Focused(session) == 0) return 0;
  session.Type("main: tool \"" + name + "\"", true);
  const Window tools = session.Find("Vorlan-5 Tool Controls", 30);
  if (tools == 0) return 0;
  Window panel = 0;
  (void)Wait_For(
      [&] {
        int best = 1 << 30;
        Window top = 0;
        for (Window w : session.Children(tools)) {
          int x = 0, y = 0, width = 0, height = 0;
          if (!session.Viewable(w) || !session.Geometry(w, &x, &y, &width, &height) || height < 20) continue;
          if (y < best) best = y, top = w;
        }
        if (top == 0 || std::find(known.begin(), known.end(), top) != known.end()) return false;
        panel = top;
        return true;
      },
      30);
  if (panel != 0) known.push_back(panel);
  return panel;
}

// The program's log kept beside the screenshots.
inline void Keep_Log(const std::string& log_path, const std::string& artefacts) {
  std::error_code ignored;
  std::filesystem::copy_file(log_path, artefacts + "program.log",
                             std::filesystem::copy_options::overwrite_existing, ignored);
}

// Clicks the File button (the first of the menu bar's four) of the main
// window `main` and waits for its drop-down, taller than `min_height`: the
// drop-down with its place on the screen, or 0 when it never showed.
inline Window Open_File_Menu(Session& session, Window main, int min_height, int* x, int* y, int* width,
                             int* height) {
  int bar_x = 0, bar_y = 0, bar_w = 0, bar_h = 0;
  if (Menu_Bar(session, main, &bar_x, &bar_y, &bar_w, &bar_h) == 0) return 0;
  session.Click(bar_x + bar_w / 8, bar_y + bar_h / 2);
  Window menu = 0;
  const bool shown = Wait_For(
      [&] {
        const std::vector<Window> menus = Drop_Downs(session, main);
        return menus.size() == 1 && (menu = menus[0]) != 0 && session.Geometry(menu, x, y, width, height) &&
               *height > min_height;
      },
      60);
  return shown ? menu : 0;
}

// The File drop-down (at x, y, width, height on the screen) stacks its
// groups from the bottom: "Others" (Config, Quit), then "Save Files" (Save
// Data Files, Save GLI Files, Save Geometry), each 4 spaces plus its buttons
// high with a line between; a group's first entry is its top button, 1.5
// spaces above its buttons. The screen point in the middle of "Save Data
// Files" (entry 0) or of the entries below it (1, 2), for the metrics
// `space` and `big` of Read_Metrics.
inline void Save_Entry_Point(int space, int big, int entry, int x, int y, int width, int height, int* px, int* py) {
  const int save_group = 1 + (4 * space + 2 * big) + 1;
  const int first_entry = save_group + 2 * big + space * 3 / 2;  // bottom of "Save Data Files", y up
  *px = x + width / 2;
  *py = y + height - 1 - (first_entry - entry * big + big / 2);
}

// The screen point in the middle of "Quit", the bottom entry of the
// drop-down's lowest group ("Others"), laid out as Save_Entry_Point says.
inline void Quit_Entry_Point(int space, int big, int x, int y, int width, int height, int* px, int* py) {
  *px = x + width / 2;
  *py = y + height - 1 - (1 + space * 3 / 2 + big / 2);
}

}  // namespace x11_session
