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

  static constexpr char Load_Stage_Ran[] = "in Cuda_Update_Load()";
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
// the demo's in the tree), then the demo again, first by the file list's
// lines (Modes -> DB File Management: a click on a file of the second series,
// then on a file of the demo), then in window 1's tree (its first series
// folded, a slice of the second series clicked and Space; Space again, the
// first series unfolded, a slice of it clicked and Space). Each time the
// volume is the second series windows 2 to 4 show its slices, and each time
// it is the demo again they show the pictures they showed at the start: the
// device got the demo back from its host copies, and the slice windows
// stayed on the second series' slices, without labels.
TEST_F(Second_Series_X11, WindowsTwoToFourFollowTheVolumeToASecondSeriesAndBack) {
  Start_With_Slice_Windows("second_series_chosen");
  if (IsSkipped() || HasFatalFailure()) return;
  const std::string demo_res = Volume_Res();
  ASSERT_EQ(demo_res, "64 64 16");
  const std::vector<Picture> demo = Slice_Windows("0_demo");
  ASSERT_NO_FATAL_FAILURE(Read_Second_Series());
  ASSERT_EQ(Volume_Res(), demo_res);
  const std::string second_res = "40 40 6";
  // Window 1 shows the tree, and is the current window.
  Line("window: 1 mode all");
  (void)Shown(inner_, "1_tree", [](const Picture& p) { return p.Count_Other_Than(0) > 1000; }, 1.0);

  // Tree rows are 22 pixels apart from 13 down, each level 22 further in,
  // its glyph first; an acquisition's slices start 13 below its row and
  // 108 in. Level 2 is the series.
  constexpr int Series_Glyph = 13 + 22 * 2, Slices_X = 108, Slice_Inside = 20;
  const struct Way {
    const char* name;
    bool file_list;
  } ways[] = {{"file_list", true}, {"space_in_the_tree", false}};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    const std::string name = way.name;
    std::vector<int> lines;
    Window panel = 0;
    int name_x = 0;
    if (way.file_list) {
      const std::size_t from = Text().size();
      Line("main: module \"DB File Management\"");
      ASSERT_TRUE(x11_session::Wait_For([&] { return Logged("--- Entering DB File Management Mode ---", from); }, 60))
          << Log();
      panel = Mode_Panel();
      ASSERT_NE(panel, Window{0}) << Log();
      const Picture shown = Shown(panel, "file_list_panel", [&](const Picture& p) { return File_Lines(p).size() >= 7; });
      // The second series' folder sorts first: its six files, then the demo's.
      lines = File_Lines(shown);
      ASSERT_GE(lines.size(), 7u) << Log();
      name_x = File_Name_X(shown);
    }
    const auto choose = [&](bool second_series) {
      if (way.file_list) {
        int x = 0, y = 0, w = 0, h = 0;
        ASSERT_TRUE(session_.Geometry(panel, &x, &y, &w, &h));
        session_.Click(x + name_x, y + lines[second_series ? 0 : 6]);
        return;
      }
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
    };
    std::size_t loads = Log_Count(Load_Stage_Ran);
    choose(true);
    ASSERT_NO_FATAL_FAILURE(Expect_Volume(second_res, loads));
    const std::vector<Picture> chosen = Slice_Windows(name + "_second");
    for (int k = 0; k < 3; ++k)
      EXPECT_GT(chosen[k].Count_Differences(demo[k]), 0) << "window " << k + 2 << " does not show the second series";
    loads = Log_Count(Load_Stage_Ran);
    choose(false);
    ASSERT_NO_FATAL_FAILURE(Expect_Volume(demo_res, loads));
    const std::vector<Picture> back = Slice_Windows(name + "_demo_again");
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(back[k].Count_Differences(demo[k]), 0) << "window " << k + 2 << " no longer shows the demo";
  }
}

TEST_F(Second_Series_X11, ASaveAfterTheTreesLevelsChangeWritesTheVolumeReadFromItsImages) {
  Save_After_The_Tree_Changes("tree_changed_images", false);
}

TEST_F(Second_Series_X11, ASaveAfterTheTreesLevelsChangeWritesTheVolumeOfASavedSetWithItsLabels) {
  Save_After_The_Tree_Changes("tree_changed_saved_set", true);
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
