// Windows 2 to 4 after a second series, by hand: the real program on its own
// X server in the four-window layout `make run` uses, with the demo series
// as the GPU volume and windows 2 to 4 showing its middle slices in its
// three directions. Second series then come in every way a user brings
// them (a "read: image" line, which is also what the browser and File →
// File Open send, a "read: script" line, a folder dropped on the main
// window); after each one the GPU volume is the same
// ("echo: res $CUDA_CAR_RES") and windows 2 to 4 still show its middle
// slices, the pictures they showed before the read. When the user makes
// the second series the volume (a line of the file list, a slice of window
// 1's tree and Space) and then the demo again, windows 2 to 4 follow it
// there and back. A change of the tree's levels with a mode open that asks
// for no volume leaves the volume saved with its labels. Screenshots are
// kept in the build folder (test-artefacts/<test's folder>/).
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/plugins/end_to_end/demo_test.h"
#include "tests/plugins/end_to_end/x11_session.h"
#include "tools/phantom/phantom.h"

namespace {

using x11_session::Picture;

constexpr char Second_Series_Layout[] = "window: split 395 372\n";
constexpr phantom::Size Demo_Size{64, 64, 16};
// The program's reports of a read line and a script run that are over.
constexpr char Read_Done[] = "out Script_Dispatch(Read)";
constexpr char Script_Done[] = "Reading script: Done";
// The removing brush's radius in the slice windows' strokes, in voxels.
constexpr int Brush_Radius = 3;

class Second_Series_X11 : public x11_session::Demo_Test {
 protected:
  // Windows 2 to 4, each once it shows something and stopped drawing, as
  // `<name>_window_<n>.png`.
  std::vector<Picture> Slice_Windows(const std::string& name) {
    std::vector<Picture> shown;
    for (int n = 2; n <= 4; ++n) {
      const std::string shot = name + "_window_" + std::to_string(n);
      shown.push_back(Shown(slice_[n - 2], shot.c_str(), [](const Picture& p) { return p.Count_Other_Than(0) > 200; },
                            1.0));
    }
    return shown;
  }

  // How far above a mode panel's bottom row the middle of its bottom button
  // lies: the interface's space and big button sizes, as the program has
  // them.
  int Update_Button_Up() {
    const std::size_t from = Text().size();
    Line("echo: metrics $INTERFACE_SPACE_DIM $INTERFACE_BUTTON_DIM_BIG");
    int space = 0, big = 0;
    EXPECT_TRUE(x11_session::Wait_For(
        [&] {
          const std::string log = Text();
          const std::size_t at = log.find("REPORT:  metrics ", from);
          return at != std::string::npos && std::sscanf(log.c_str() + at + 17, "%d %d", &space, &big) == 2;
        },
        60))
        << Log();
    return space + 1 + big / 2;
  }

  // The demo in the four-window layout, its volume built, and the drawing
  // windows of windows 2 to 4.
  void Start_With_Slice_Windows(const std::string& folder) {
    Start_Demo(folder, Second_Series_Layout, Demo_Size);
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(x11_session::Wait_Volume_Built(Log_Path())) << Log();
    ASSERT_NO_FATAL_FAILURE(Find_Slice_Windows());
  }
  void Find_Slice_Windows() {
    for (int n = 2; n <= 4; ++n) {
      const Window frame = session_.Find("Window " + std::to_string(n), 30);
      ASSERT_NE(frame, Window{0}) << Log();
      ASSERT_TRUE(x11_session::Wait_For([&] { return (slice_[n - 2] = session_.First_Child(frame)) != 0; }, 60));
    }
  }

  // "write: tag" typed: true once the save reported its end, and then the
  // saved labels (the set's .tag, its last bytes); false when it refused.
  bool Save_Labels(std::vector<std::uint8_t>* labels) {
    const std::size_t from = Text().size();
    const std::size_t saves = Log_Count("saved: 3 files");
    Line("write: tag");
    const auto refused = [&] { return Logged("the files were not saved", from); };
    EXPECT_TRUE(x11_session::Wait_For([&] { return Log_Count("saved: 3 files") > saves || refused(); }, 120))
        << Log();
    if (refused()) return false;
    *labels = Saved_Labels(saves, std::size_t(Demo_Size.nx) * Demo_Size.ny * Demo_Size.nz);
    return true;
  }
  // The save after the tree's levels changed (`2D: tree Study Series`,
  // which makes every node again, then `2D: update`) with "Hole Filling"
  // open, a mode that asks for no volume on new data: no load stage runs
  // after the rebuild.
  // The volume read from its images, or from the saved set it was first
  // saved as (the set's script opens the mode again). The save writes the
  // volume with the labels it was saved with, and windows 2 to 4 go on
  // showing them. The set saved then holds the tree's levels: read again,
  // its script builds the tree anew while the load runs, and the volume
  // comes back as it was, its surface drawn in window 1.
  void Save_After_The_Tree_Changes(const std::string& folder, bool from_saved_set) {
    Start_With_Slice_Windows(folder);
    if (IsSkipped() || HasFatalFailure()) return;
    Line("main: module \"Hole Filling\"");
    ASSERT_EQ(Volume_Res(), "64 64 16");  // the line before it ran
    std::vector<std::uint8_t> saved;
    ASSERT_TRUE(Save_Labels(&saved)) << Log();
    ASSERT_FALSE(saved.empty());
    if (from_saved_set) {
      ASSERT_NO_FATAL_FAILURE(Reload_Saved_Set("question"));
      ASSERT_NO_FATAL_FAILURE(Find_Slice_Windows());
    }
    const std::vector<Picture> before = Slice_Windows("0_volume");
    // The levels changed, then the tree built again as it is.
    const struct Rebuild {
      const char* line;
      const char* shot;
    } rebuilds[] = {{"2D: tree Study Series", "1_tree"}, {"2D: update", "2_update"}};
    for (const Rebuild& rebuild : rebuilds) {
      const char* line = rebuild.line;
      SCOPED_TRACE(line);
      const std::size_t from = Text().size();
      Line(line);
      ASSERT_EQ(Volume_Res(), "64 64 16");
      ASSERT_TRUE(Logged(line, from));
      std::vector<std::uint8_t> again;
      ASSERT_TRUE(Save_Labels(&again)) << "the save after the tree was built again was refused\n" << Log();
      EXPECT_EQ(again, saved) << "the labels saved after the tree was built again";
      const std::vector<Picture> after = Slice_Windows(rebuild.shot);
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(after[k].Count_Differences(before[k]), 0) << "window " << k + 2 << " no longer shows the volume";
    }
    // Compared with windows of the layout a reload gives them: the first run
    // of the images had its own.
    if (!from_saved_set) return;
    ASSERT_NO_FATAL_FAILURE(Reload_Saved_Set("question_again"));
    ASSERT_NO_FATAL_FAILURE(Find_Slice_Windows());
    (void)Shown(inner_, "3_reloaded_surface", [](const Picture& p) { return Surface_Pixels(p) > 1000; }, 0.8);
    const std::vector<Picture> reloaded = Slice_Windows("3_reloaded");
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(reloaded[k].Count_Differences(before[k]), 0) << "window " << k + 2 << " after the set was read again";
  }

  // The bounds (inclusive) of the pixels of a slice window's picture `p` in
  // the labels' colour; false when there are none.
  static bool Label_Bounds(const Picture& p, int* x0, int* y0, int* x1, int* y1) {
    *x0 = *y0 = 1 << 30;
    *x1 = *y1 = -1;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        if (Label_Colour(p.At(x, y))) *x0 = std::min(*x0, x), *y0 = std::min(*y0, y), *x1 = std::max(*x1, x), *y1 = std::max(*y1, y);
    return *x1 >= 0;
  }

  // Pixels of labels the brush removed: the removed voxels' colour, pure
  // red (the threshold's labels are a light red).
  static int Removed_Pixels(const Picture& p) {
    int n = 0;
    for (std::uint32_t c : p.pixels) n += (c >> 16 & 0xFF) > 200 && (c >> 8 & 0xFF) < 60 && (c & 0xFF) < 60;
    return n;
  }

  // A press in the middle of the labels window `n` shows (`p`), or a left
  // drag along their longer side through it, `aside` pixels off the middle,
  // in the current mode; then the pointer leaves the labels, whose picture
  // the brush's outline would cover. A press in a window that is not the
  // current one only makes it current: a drag starts with a click beside
  // the labels, so that its press reaches the mode.
  void Touch_Slice_Window(int n, const Picture& p, bool stroke, int aside = 0) {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ASSERT_TRUE(Label_Bounds(p, &x0, &y0, &x1, &y1)) << "window " << n << " shows no labels";
    int wx = 0, wy = 0, ww = 0, wh = 0;
    ASSERT_TRUE(session_.Geometry(slice_[n - 2], &wx, &wy, &ww, &wh));
    const bool across = x1 - x0 >= y1 - y0;
    const int cx = wx + (x0 + x1) / 2 + (across ? 0 : aside), cy = wy + (y0 + y1) / 2 + (across ? aside : 0);
    if (!stroke) {
      session_.Click(cx, cy);
    } else {
      session_.Click(wx + ww - 1, wy + wh - 1);
      const int half = ((across ? x1 - x0 : y1 - y0) - 2 * Brush_Radius) / 2;
      const auto at = [&](int d) { session_.Move(across ? cx + d : cx, across ? cy : cy + d); };
      at(-half - 1);
      at(-half);
      session_.Button(1, true);
      for (int d = -half + 1; d <= half; ++d) at(d);
      session_.Button(1, false);
    }
    session_.Move(wx + ww - 1, wy + wh - 1);
  }

  // The mode `name` chosen by its line.
  void Choose_Mode(const std::string& name) {
    Line("main: module " + name);
    file_list_ = File_List{};
  }
  // The Edit mode with its removing brush, once the lines ran: a stroke
  // made before would meet another mode.
  void Removing_Brush() {
    Choose_Mode("Edit");
    Line("Sculpt: mode remove");
    Line("Sculpt: radius value " + std::to_string(Brush_Radius));
    ASSERT_FALSE(Volume_Res().empty());
  }

  // The file list's panel (Modes -> DB File Management), its "File:" lines
  // (the second series' six files first, then the demo's) and the column of
  // the files' names; the mode chosen when another one is current.
  struct File_List {
    Window panel = 0;
    std::vector<int> lines;
    int name_x = 0;
  };
  void Open_File_List() {
    if (file_list_.panel != 0) return;
    const std::size_t from = Text().size();
    Choose_Mode("\"DB File Management\"");
    ASSERT_TRUE(x11_session::Wait_For([&] { return Logged("--- Entering DB File Management Mode ---", from); }, 60))
        << Log();
    // The panels of modes chosen before stay below the current one's: the
    // file list's is the one that shows its lines.
    const Window modes = session_.Find("Vorlan-5 Mode Controls", 30);
    ASSERT_NE(modes, Window{0}) << Log();
    File_List list;
    ASSERT_TRUE(x11_session::Wait_For(
        [&] {
          for (Window w : session_.Children(modes))
            if (session_.Viewable(w) && File_Lines(session_.Grab(w)).size() >= 7) list.panel = w;
          return list.panel != 0;
        },
        60))
        << Log();
    const Picture shown =
        Shown(list.panel, "file_list_panel", [&](const Picture& p) { return File_Lines(p).size() >= 7; });
    list.lines = File_Lines(shown);
    ASSERT_GE(list.lines.size(), 7u) << Log();
    list.name_x = File_Name_X(shown);
    file_list_ = list;
  }

  // The second series, or the demo again, chosen by the file list's lines
  // or by Space in window 1's tree. Tree rows are 22 pixels apart from 13
  // down, each level 22 further in, its glyph first; an acquisition's slices
  // start 13 below its row and 108 in. Level 2 is the series.
  void Choose(bool file_list, bool second_series, const std::string& name) {
    if (file_list) {
      ASSERT_NO_FATAL_FAILURE(Open_File_List());
      int x = 0, y = 0, w = 0, h = 0;
      ASSERT_TRUE(session_.Geometry(file_list_.panel, &x, &y, &w, &h));
      session_.Click(x + file_list_.name_x, y + file_list_.lines[second_series ? 0 : 6]);
      return;
    }
    constexpr int Series_Glyph = 13 + 22 * 2, Slices_X = 108, Slice_Inside = 20;
    // The current window takes Space: a first click makes window 1 it.
    Click_Window_1(300, 13);
    if (second_series) {
      // The demo's series folded: the second series' row takes its place
      // below it, its acquisition and slices follow.
      Click_Window_1(Series_Glyph, Series_Glyph);
      Click_Window_1(Slices_X + Slice_Inside, 13 + 22 * 4 + 13 + Slice_Inside);
    } else {
      Space();  // the tree again
      (void)Shown(inner_, (name + "_tree_again").c_str(), [](const Picture& p) { return p.width > 0; });
      Click_Window_1(300, 13);
      Click_Window_1(Series_Glyph, Series_Glyph);  // unfolded
      Click_Window_1(Slices_X + Slice_Inside, 13 + 22 * 3 + 13 + Slice_Inside);
    }
    Space();
  }

  // The switches to the second series and back, by the file list or by
  // Space in the tree, after each way of touching a slice window first.
  void Follow_The_Volume_There_And_Back(const std::string& folder, bool file_list) {
    Start_With_Slice_Windows(folder);
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string demo_res = Volume_Res();
    ASSERT_EQ(demo_res, "64 64 16");
    ASSERT_NO_FATAL_FAILURE(Read_Second_Series());
    ASSERT_EQ(Volume_Res(), demo_res);
    const std::string second_res = "40 40 6";

    const struct Touch {
      const char* name;
      int window;  // 0: none
      bool stroke;
    } touches[] = {{"untouched", 0, false},
                   {"window_2_pressed", 2, false},
                   {"window_2_stroked", 2, true},
                   {"window_4_pressed", 4, false},
                   {"window_4_stroked", 4, true}};
    std::vector<Picture> second_shown;
    for (const Touch& touch : touches) {
      SCOPED_TRACE(touch.name);
      const std::string name = touch.name;
      // Window 1 shows the volume in 3D while a slice window is touched: the
      // Edit mode's refresh of a stroke waits for the 3D windows to take the
      // surface it made last.
      Line("window: 1 mode 3D");
      (void)Shown(inner_, (name + "_3d").c_str(), [](const Picture& p) { return Surface_Pixels(p) > 200; }, 1.0);
      if (touch.window != 0) {
        if (touch.stroke) {
          ASSERT_NO_FATAL_FAILURE(Removing_Brush());
        } else {
          Choose_Mode("Threshold");
          ASSERT_FALSE(Volume_Res().empty());
        }
        const std::vector<Picture> before = Slice_Windows(name + "_0_before");
        ASSERT_NO_FATAL_FAILURE(Touch_Slice_Window(touch.window, before[touch.window - 2], touch.stroke));
        if (touch.stroke) {
          const Window touched = slice_[touch.window - 2];
          const int removed = Removed_Pixels(before[touch.window - 2]);
          (void)Shown(touched, (name + "_1_stroke").c_str(),
                      [&](const Picture& p) { return Removed_Pixels(p) > removed; }, 1.0);
          ASSERT_TRUE(x11_session::Wait_Volume_Built(Log_Path())) << Log();
          (void)Shown(inner_, (name + "_1_stroke_3d").c_str(), [](const Picture& p) { return p.width > 0; }, 1.0);
          Choose_Mode("Threshold");
        }
      }
      // Window 1 shows the tree and is the current window.
      Line("window: 1 mode all");
      Line("window: 1 current");
      (void)Shown(inner_, (name + "_tree").c_str(), [](const Picture& p) { return p.Count_Other_Than(0) > 1000; },
                  1.0);
      const std::vector<Picture> shown = Slice_Windows(name + "_2_shown");

      std::size_t loads = Log_Count(Load_Stage_Ran);
      ASSERT_NO_FATAL_FAILURE(Choose(file_list, true, name));
      ASSERT_NO_FATAL_FAILURE(Expect_Volume(second_res, loads));
      const std::vector<Picture> second = Slice_Windows(name + "_3_second");
      for (int k = 0; k < 3; ++k) {
        EXPECT_GT(second[k].Count_Differences(shown[k]), 0) << "window " << k + 2 << " does not show the second series";
        if (!second_shown.empty()) {
          EXPECT_EQ(second[k].Count_Differences(second_shown[k]), 0)
              << "window " << k + 2 << " does not show the second series as before";
        }
      }
      if (second_shown.empty()) second_shown = second;

      loads = Log_Count(Load_Stage_Ran);
      ASSERT_NO_FATAL_FAILURE(Choose(file_list, false, name));
      ASSERT_NO_FATAL_FAILURE(Expect_Volume(demo_res, loads));
      const std::vector<Picture> back = Slice_Windows(name + "_4_demo_again");
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(back[k].Count_Differences(shown[k]), 0) << "window " << k + 2 << " no longer shows the demo";
      if (touch.window == 0) continue;

      // The window touched before takes a stroke again where it showed the
      // labels before the switch, on a line of its own: beside the row's
      // first stroke, on the other side after a press (a line stroked
      // before has nothing left to remove).
      ASSERT_NO_FATAL_FAILURE(Removing_Brush());
      const int aside = (touch.stroke ? -1 : 1) * (Brush_Radius + 2);
      ASSERT_NO_FATAL_FAILURE(Touch_Slice_Window(touch.window, shown[touch.window - 2], true, aside));
      const Window touched = slice_[touch.window - 2];
      const int removed = Removed_Pixels(back[touch.window - 2]);
      const Picture stroked = Shown(touched, (name + "_5_stroke_again").c_str(),
                                    [&](const Picture& p) { return Removed_Pixels(p) > removed; }, 1.0);
      EXPECT_GT(Removed_Pixels(stroked), removed) << "a stroke in window " << touch.window << " painted nothing";
    }
  }

  // A second series of its own (series number 2, 40 x 40 x 6), read by its
  // script; its folder's name sorts before the demo's ("series").
  std::string Second_Folder() const { return dir_.dir() + "second"; }
  void Read_Second_Series() {
    ASSERT_EQ(phantom::Write_Series(nullptr, Second_Folder(), phantom::Size{40, 40, 6}, 2), 1);
    const std::size_t scripts = Log_Count(Script_Done);
    Line("read: script \"" + Second_Folder() + "/" + phantom::Script_Name + "\"");
    ASSERT_TRUE(x11_session::Wait_For([&] { return Log_Count(Script_Done) > scripts; }, 120)) << Log();
    ASSERT_TRUE(x11_session::Wait_Volume_Built(Log_Path())) << Log();
  }

  // Waits for the GPU volume to be `res`: the load stage of the choice ran
  // (it had run `loads` times before) and its build is over.
  void Expect_Volume(const std::string& res, std::size_t loads) {
    ASSERT_TRUE(x11_session::Wait_For([&] { return Log_Count(Load_Stage_Ran) > loads; }, 120)) << Log();
    ASSERT_TRUE(x11_session::Wait_Volume_Built(Log_Path())) << Log();
    ASSERT_EQ(Volume_Res(), res) << Log();
  }

  // The middle of each "File:" line of the file list's panel, top to
  // bottom: its label is the only pure yellow there.
  std::vector<int> File_Lines(const Picture& panel) {
    std::vector<int> lines;
    int run_start = -1;
    for (int y = 0; y <= panel.height; ++y) {
      bool yellow = false;
      for (int x = 0; y < panel.height && x < panel.width && !yellow; ++x) yellow = panel.At(x, y) == 0xFFFF00;
      if (yellow && run_start < 0) run_start = y;
      if (!yellow && run_start >= 0) {
        lines.push_back((run_start + y - 1) / 2);
        run_start = -1;
      }
    }
    return lines;
  }
  // The column right of the "File:" labels: their rightmost yellow pixel,
  // and the file's name after it.
  static int File_Name_X(const Picture& panel) {
    int right = 0;
    for (int y = 0; y < panel.height; ++y)
      for (int x = 0; x < panel.width; ++x)
        if (panel.At(x, y) == 0xFFFF00 && x > right) right = x;
    return right + 30;
  }

  // A point of window 1's drawing window, on the screen.
  void Click_Window_1(int x, int y) {
    int wx = 0, wy = 0, ww = 0, wh = 0;
    ASSERT_TRUE(session_.Geometry(inner_, &wx, &wy, &ww, &wh));
    session_.Click(wx + x, wy + y);
  }
  void Space() {
    session_.Key("space", true);
    session_.Key("space", false);
  }

  File_List file_list_;  // the file list's panel while its mode is current
  static constexpr char Load_Stage_Ran[] = "in Cuda_Update_Load()";
  // The load stage's report of a volume made of the group's frames.
  static constexpr char Read_From_Memory[] = "Cuda_Update_Load: Reading from CPU memory";
  Window slice_[3] = {};
};

TEST_F(Second_Series_X11, WindowsTwoToFourKeepShowingTheVolumeWhateverWayASecondSeriesComes) {
  Start_With_Slice_Windows("second_series");
  if (IsSkipped() || HasFatalFailure()) return;
  const Window main = Top_Level(frame_);
  ASSERT_NE(main, Window{0});

  const std::string res = Volume_Res();
  ASSERT_EQ(res, "64 64 16");
  // The volume's middle slices: an axial square and two strips of 16
  // slices, three pictures.
  const std::vector<Picture> volume = Slice_Windows("0_demo");
  ASSERT_FALSE(volume[0] == volume[1]);
  ASSERT_FALSE(volume[1] == volume[2]);
  ASSERT_FALSE(volume[0] == volume[2]);

  // Each way of a second series: a series of its own, another size, in a
  // folder of its own.
  struct Way {
    const char* name;
    phantom::Size size;
  };
  const Way ways[] = {{"read_image", {48, 48, 1}}, {"read_script", {40, 40, 6}}, {"drop_folder", {32, 32, 5}}};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    const std::string folder = dir_.dir() + way.name;
    ASSERT_EQ(phantom::Write_Series(nullptr, folder, way.size), 1);
    const std::string first = folder + "/" + phantom::Slice_Name(0);
    const std::string script = folder + "/" + phantom::Script_Name;
    const std::string name = way.name;
    // Each way waits for its read to be over: keys typed while the program
    // reads are not taken.
    if (name == "read_image") {
      const std::size_t reads = Log_Count(Read_Done);
      Line("read: image \"" + first + "\"");
      ASSERT_TRUE(x11_session::Wait_For([&] { return Log_Count(Read_Done) > reads; }, 120)) << Log();
    } else if (name == "read_script") {
      const std::size_t scripts = Log_Count(Script_Done);
      Line("read: script \"" + script + "\"");
      ASSERT_TRUE(x11_session::Wait_For([&] { return Log_Count(Script_Done) > scripts; }, 120)) << Log();
    } else {
      // Without its script: a folder is read file by file, and the script
      // would read the slices once more. The drop is answered once its
      // files are read.
      ASSERT_EQ(std::remove(script.c_str()), 0);
      int x = 0, y = 0, w = 0, h = 0;
      ASSERT_TRUE(session_.Geometry(main, &x, &y, &w, &h));
      ASSERT_EQ(session_.Xdnd_Drop(main, x + w / 2, y + h / 2, "file://" + folder + "\r\n", 120), 1) << Log();
    }
    ASSERT_TRUE(x11_session::Wait_Volume_Built(Log_Path())) << Log();
    EXPECT_EQ(Volume_Res(), res);
    (void)Shown(main, (name + "_main").c_str(), [](const Picture& p) { return p.width > 0; }, 1.0);
    const std::vector<Picture> after = Slice_Windows(name);
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(after[k].Count_Differences(volume[k]), 0) << "window " << k + 2 << " no longer shows the volume";
  }
}

// The volume chosen by the user: a second series (series number 2, after
// the demo's in the tree), then the demo again, by the file list's lines
// (Modes -> DB File Management: a click on a file of the second series,
// then on a file of the demo) or in window 1's tree (its first series
// folded, a slice of the second series clicked and Space; Space again, the
// first series unfolded, a slice of it clicked and Space). Before each
// switch the user did something in a slice window, or nothing, and then
// made window 1 the current window: a press in window 2 or 4 (in the
// Threshold mode, which paints nothing there), or a stroke of the Edit
// mode's removing brush. Each time the volume is the second series windows
// 2 to 4 show its slices, the same pictures every time, and each time it is
// the demo again they show the pictures they showed before the switch; a
// stroke in the window touched before then paints there. The device got
// the demo back from its host copies, and the slice windows had stayed on
// the second series' slices, without labels; later the window touched
// before stayed black, and strokes there painted nothing.
TEST_F(Second_Series_X11, WindowsTwoToFourFollowTheVolumeToASecondSeriesAndBackByTheFileList) {
  Follow_The_Volume_There_And_Back("second_series_chosen_file_list", true);
}

TEST_F(Second_Series_X11, WindowsTwoToFourFollowTheVolumeToASecondSeriesAndBackBySpaceInTheTree) {
  Follow_The_Volume_There_And_Back("second_series_chosen_tree", false);
}

TEST_F(Second_Series_X11, ASaveAfterTheTreesLevelsChangeWritesTheVolumeReadFromItsImages) {
  Save_After_The_Tree_Changes("tree_changed_images", false);
}

TEST_F(Second_Series_X11, ASaveAfterTheTreesLevelsChangeWritesTheVolumeOfASavedSetWithItsLabels) {
  Save_After_The_Tree_Changes("tree_changed_saved_set", true);
}

// "Hole Filling", a mode that keeps the GPU volume on new data, is open when
// an offset moves one of the volume's own slices ("read: offset", which
// builds the tree again of other frames): the volume is made again of its
// frames, the slice moved in it, as with any other mode. Then the Threshold
// mode is chosen and the labels saved: the save is not refused, and windows
// 2 to 4 show the labels. The device's volume was nobody's until then: every
// save was refused ("the GPU group holds no volume"), and the Threshold
// mode's choice took the labels from windows 2 to 4.
TEST_F(Second_Series_X11, AnOffsetOnTheVolumesOwnSliceWithHoleFillingOpenMakesTheVolumeAgain) {
  Start_With_Slice_Windows("offset_hole_filling");
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_EQ(Volume_Res(), "64 64 16");
  const std::vector<Picture> before = Slice_Windows("0_volume");
  Line("main: module \"Hole Filling\"");
  const std::size_t reads = Log_Count(Read_Done), loads = Log_Count(Read_From_Memory);
  Line("read: offset \"" + dir_.dir() + "series/" + phantom::Slice_Name(1) + "\" 0 10");
  ASSERT_TRUE(x11_session::Wait_For([&] { return Log_Count(Read_Done) > reads; }, 120)) << Log();
  EXPECT_TRUE(x11_session::Wait_For([&] { return Log_Count(Read_From_Memory) > loads; }, 60))
      << "the volume was not made again of its frames\n"
      << Log();
  ASSERT_TRUE(x11_session::Wait_Volume_Built(Log_Path())) << Log();
  const std::vector<Picture> moved = Slice_Windows("1_offset");
  // Windows 2 and 3 cut across the slices: the moved one shows there.
  EXPECT_GT(moved[0].Count_Differences(before[0]), 0) << "window 2 shows the volume without the offset";
  EXPECT_GT(moved[1].Count_Differences(before[1]), 0) << "window 3 shows the volume without the offset";

  Line("main: module Threshold");
  std::vector<std::uint8_t> saved;
  EXPECT_TRUE(Save_Labels(&saved)) << "the save of the volume drawn was refused\n" << Log();
  const std::vector<Picture> chosen = Slice_Windows("2_threshold");
  for (int k = 0; k < 3; ++k) {
    EXPECT_GT(Label_Pixels(chosen[k]), 0) << "window " << k + 2 << " lost its labels";
    EXPECT_EQ(chosen[k].Count_Differences(moved[k]), 0) << "window " << k + 2 << " changed with the mode";
  }
}

// Nothing comes in, or the tree is built again from the files it holds,
// with a second series of its own (series number 2) read after the demo:
// a script whose every read names a missing file (a moved folder), an offset
// given to a slice of the second series ("read: offset", which rebuilds the
// tree) and the file list's "Update DB" (which rebuilds it too). The GPU
// volume stays the demo, and windows 2 to 4 show the pictures of its middle
// slices they showed before.
TEST_F(Second_Series_X11, WindowsTwoToFourKeepShowingTheVolumeWhenNothingComesInOrTheTreeIsRebuilt) {
  Start_With_Slice_Windows("second_series_kept");
  if (IsSkipped() || HasFatalFailure()) return;
  const std::string res = Volume_Res();
  ASSERT_EQ(res, "64 64 16");
  ASSERT_NO_FATAL_FAILURE(Read_Second_Series());
  const std::string second = Second_Folder();
  ASSERT_EQ(Volume_Res(), res);
  const std::vector<Picture> volume = Slice_Windows("0_volume");

  const std::string failing = dir_.dir() + "failing.scp";
  {
    std::ofstream lines(failing);
    for (int k = 0; k < 4; ++k) lines << "read: image \"" << dir_.dir() << "moved/" << phantom::Slice_Name(k) << "\"\n";
  }
  // The report each way's end waits for: the script's or the line's end,
  // or the GPU pipeline's load stage run on the rebuilt tree.
  constexpr char Load_Stage[] = "in Cuda_Update_Load()";
  const struct Way {
    const char* name;
    const char* done;
  } ways[] = {{"failing_script", Script_Done}, {"read_offset", Read_Done}, {"file_list", Load_Stage}};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    const std::string name = way.name;
    if (name == "file_list") {
      // The file list's panel, its "Update DB" button across its bottom.
      const std::size_t from = Text().size();
      Line("main: module \"DB File Management\"");
      ASSERT_TRUE(x11_session::Wait_For([&] { return Logged("--- Entering DB File Management Mode ---", from); }, 60))
          << Log();
    }
    const std::size_t before = Log_Count(way.done);
    if (name == "failing_script") {
      Line("read: script \"" + failing + "\"");
    } else if (name == "read_offset") {
      Line("read: offset \"" + second + "/" + phantom::Slice_Name(0) + "\" 0 2.5");
    } else {
      const Window panel = Mode_Panel();
      ASSERT_NE(panel, Window{0}) << Log();
      int x = 0, y = 0, w = 0, h = 0;
      ASSERT_TRUE(session_.Geometry(panel, &x, &y, &w, &h));
      (void)Shown(panel, "file_list_panel", [](const Picture& p) { return p.width > 0; });
      session_.Click(x + w / 2, y + h - 1 - Update_Button_Up());
    }
    ASSERT_TRUE(x11_session::Wait_For([&] { return Log_Count(way.done) > before; }, 120)) << Log();
    ASSERT_TRUE(x11_session::Wait_Volume_Built(Log_Path())) << Log();
    EXPECT_EQ(Volume_Res(), res);
    const std::vector<Picture> after = Slice_Windows(way.name);
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(after[k].Count_Differences(volume[k]), 0) << "window " << k + 2 << " no longer shows the volume";
  }
}

}  // namespace
