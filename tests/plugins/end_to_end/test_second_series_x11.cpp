// Windows 2 to 4 after a second series, by hand: the real program on its own
// X server in the four-window layout `make run` uses, with the demo series
// as the GPU volume and windows 2 to 4 showing its middle slices in its
// three directions. Second series then come in every way a user brings
// them (a "read: image" line, which is also what the browser and File →
// File Open send, a "read: script" line, a folder dropped on the main
// window); after each one the GPU volume is the same
// ("echo: res $CUDA_CAR_RES") and windows 2 to 4 still show its middle
// slices, the pictures they showed before the read. Screenshots are kept in
// the build folder (test-artefacts/second_series/).
#include <gtest/gtest.h>

#include <X11/Xlib.h>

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
    Start_Demo(folder, Second_Series_Layout, phantom::Size{64, 64, 16});
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(x11_session::Wait_Volume_Built(Log_Path())) << Log();
    for (int n = 2; n <= 4; ++n) {
      const Window frame = session_.Find("Window " + std::to_string(n), 30);
      ASSERT_NE(frame, Window{0}) << Log();
      ASSERT_TRUE(x11_session::Wait_For([&] { return (slice_[n - 2] = session_.First_Child(frame)) != 0; }, 60));
    }
  }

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
  // Its folder's name sorts before the demo's ("series").
  const std::string second = dir_.dir() + "second";
  ASSERT_EQ(phantom::Write_Series(nullptr, second, phantom::Size{40, 40, 6}, 2), 1);
  {
    const std::size_t scripts = Log_Count(Script_Done);
    Line("read: script \"" + second + "/" + phantom::Script_Name + "\"");
    ASSERT_TRUE(x11_session::Wait_For([&] { return Log_Count(Script_Done) > scripts; }, 120)) << Log();
    ASSERT_TRUE(x11_session::Wait_Volume_Built(Log_Path())) << Log();
  }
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
