// The segmentation walk by hand, on the real program in the four-window
// layout `make run` uses (window 1 the 3D view, window 4 the X-Y slice of
// the GPU volume): the threshold's console lines label the phantom's bones;
// one stroke of the sculpt mode's removing brush in window 4 takes labels in
// one slice, inside the brush, and changes the 3D window's surface; Ctrl+Z
// gives the labels back; File > Save Data Files writes the set; a second run
// reads it back with the same labels and triangle count.
//
// The program has no report of its labels: the test reads them from the
// label volume of the saved set ("write: tag", the write module's line, or
// the File menu), and the triangle count from "echo: ... $CUDA_POLY_NB".
// Screenshots of each step are kept in the build folder
// (test-artefacts/segment_road/).
// The road's label checks first: Xlib's macros (None, Status) would break
// the model's headers it includes.
#include "tests/plugins/end_to_end/segment_road.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/plugins/end_to_end/demo_test.h"
#include "tests/plugins/end_to_end/x11_session.h"
#include "tools/phantom/phantom.h"

namespace {

using x11_session::Picture;

constexpr char Segment_X11_Layout[] =
    "window: split 395 372\n"
    "echo: metrics $INTERFACE_SPACE_DIM $INTERFACE_BUTTON_DIM_BIG\n";
constexpr int Brush_Radius = 4;  // frame pixels, which are GPU voxels here

// The saved label volume: the voxels after the file's header.
struct Labels {
  std::vector<std::uint8_t> voxels;
  std::int64_t Solid() const { return segment_road::Road::Solid_Count(voxels); }
  std::uint64_t Checksum() const { return segment_road::Road::Checksum(voxels); }
};

class Segment_X11 : public x11_session::Demo_Test {
 protected:
  void SetUp() override {
    Start_Demo("segment_road", Segment_X11_Layout);
    if (IsSkipped() || HasFatalFailure()) return;
    main_ = Top_Level(frame_);
    ASSERT_NE(main_, Window{0});
    const Window slice_frame = session_.Find("Window 4", 30);
    ASSERT_NE(slice_frame, Window{0}) << Log();
    ASSERT_TRUE(x11_session::Wait_For([&] { return (slice_ = session_.First_Child(slice_frame)) != 0; }, 60));
  }

  // The surface's triangle count, through the echo line.
  long Triangles() {
    const std::size_t from = Text().size();
    Line("echo: triangles $CUDA_POLY_NB");
    long n = -1;
    EXPECT_TRUE(x11_session::Wait_For(
        [&] {
          const std::string log = Text();
          const std::size_t at = log.find("REPORT:  triangles ", from);
          return at != std::string::npos && std::sscanf(log.c_str() + at, "REPORT:  triangles %ld", &n) == 1;
        },
        60))
        << Log();
    return n;
  }

  Labels Saved(std::size_t before) {
    return Labels{Saved_Labels(before, std::size_t(size_.nx) * size_.ny * size_.nz)};
  }
  Labels Save_By_Line() {
    const std::size_t before = Log_Count("saved: 3 files");
    Line("write: tag");
    return Saved(before);
  }
  // File > Save Data Files, by the pointer.
  Labels Save_By_Menu(const char* shot) {
    int space = 0, big = 0;
    EXPECT_TRUE(x11_session::Read_Metrics(Log_Path(), &space, &big)) << Log();
    int mx = 0, my = 0, mw = 0, mh = 0;
    const Window menu = x11_session::Open_File_Menu(session_, main_, 7 * big, &mx, &my, &mw, &mh);
    EXPECT_NE(menu, Window{0}) << Log();
    if (menu == 0) return {};
    (void)Shown(menu, shot, [](const Picture& p) { return p.Count_Other_Than(0x000000) > 0; });
    const std::size_t before = Log_Count("saved: 3 files");
    int px = 0, py = 0;
    x11_session::Save_Entry_Point(space, big, 0, mx, my, mw, mh, &px, &py);
    session_.Click(px, py);
    return Saved(before);
  }


  // The point of `labelled` (pixels of the slice window that differ from
  // `unlabelled`) with the most labelled pixels within the brush around it.
  static bool Stroke_Point(const Picture& unlabelled, const Picture& labelled, int* px, int* py) {
    int best = 0;
    for (int y = Brush_Radius; y + Brush_Radius < labelled.height; ++y)
      for (int x = Brush_Radius; x + Brush_Radius < labelled.width; ++x) {
        if (labelled.At(x, y) == unlabelled.At(x, y)) continue;
        int n = 0;
        for (int dy = -Brush_Radius; dy <= Brush_Radius; ++dy)
          for (int dx = -Brush_Radius; dx <= Brush_Radius; ++dx)
            n += labelled.At(x + dx, y + dy) != unlabelled.At(x + dx, y + dy);
        if (n > best) best = n, *px = x, *py = y;
      }
    return best > 0;
  }

  const phantom::Size size_{};
  Window main_ = 0;
  Window slice_ = 0;  // window 4's drawing window: the X-Y slice
};

TEST_F(Segment_X11, ThresholdStrokeUndoSaveAndReload) {
  const Picture body = Shown(inner_, "1_body", [](const Picture& p) { return Surface_Pixels(p) > 2000; }, 0.8);

  // No label at all, then the bones: what window 4 shows of the bones' labels.
  Line("main: module Threshold");
  Line("Filter: value 0");
  Line("Threshold: value 60000");
  (void)Shown(inner_, "2_no_labels_3d", [](const Picture& p) { return Surface_Pixels(p) < 50; }, 0.8);
  const Picture unlabelled = Shown(slice_, "2_no_labels_slice", [](const Picture& p) { return p.width > 0; }, 0.8);
  Line("Threshold: value " + std::to_string(phantom::Bone_Threshold_Stored));
  const Picture bones = Shown(
      inner_, "3_bones_3d",
      [&](const Picture& p) { return Surface_Pixels(p) > 200 && Surface_Pixels(p) < Surface_Pixels(body) * 9 / 10; }, 0.8);
  const Picture labelled =
      Shown(slice_, "3_bones_slice", [&](const Picture& p) { return p.Count_Differences(unlabelled) > 20; }, 0.8);

  // The threshold labels exactly the phantom's bones.
  const Labels thresholded = Save_By_Line();
  EXPECT_EQ(thresholded.Solid(), phantom::Bone_Voxels(size_));
  const long bone_triangles = Triangles();
  EXPECT_GT(bone_triangles, 1000);

  // One stroke of the removing brush across bone in window 4.
  Line("main: module Edit");
  Line("Sculpt: mode remove");
  Line("Sculpt: radius value " + std::to_string(Brush_Radius));
  int sx = 0, sy = 0;
  ASSERT_TRUE(Stroke_Point(unlabelled, labelled, &sx, &sy));
  int wx = 0, wy = 0, ww = 0, wh = 0;
  ASSERT_TRUE(session_.Geometry(slice_, &wx, &wy, &ww, &wh));
  (void)Shown(main_, "4_before_stroke", [](const Picture& p) { return p.width > 0; });
  session_.Move(wx + sx - 1, wy + sy);
  session_.Move(wx + sx, wy + sy);
  session_.Button(1, true);
  for (int i = 1; i <= 2; ++i) session_.Move(wx + sx + i, wy + sy);
  session_.Button(1, false);
  const Picture sculpted_3d =
      Shown(inner_, "5_stroke_3d", [&](const Picture& p) { return p.Count_Differences(bones) > 0; }, 0.8);
  (void)Shown(main_, "5_after_stroke", [](const Picture& p) { return p.width > 0; });
  EXPECT_GT(sculpted_3d.Count_Differences(bones), 0);

  // Labels went in one X-Y slice only, within the brush's reach of each
  // other, and none came.
  const Labels sculpted = Save_By_Line();
  ASSERT_EQ(sculpted.voxels.size(), thresholded.voxels.size());
  int removed = 0, added = 0, lo[3] = {1 << 30, 1 << 30, 1 << 30}, hi[3] = {-1, -1, -1};
  for (std::size_t i = 0; i < sculpted.voxels.size(); ++i) {
    const bool was = segment_road::Solid(thresholded.voxels[i]), is = segment_road::Solid(sculpted.voxels[i]);
    added += is && !was;
    if (!was || is) continue;
    ++removed;
    const int v[3] = {int(i % size_.nx), int(i / size_.nx % size_.ny), int(i / (std::size_t(size_.nx) * size_.ny))};
    for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], v[a]), hi[a] = std::max(hi[a], v[a]);
  }
  EXPECT_EQ(added, 0);
  EXPECT_GT(removed, 0);
  EXPECT_EQ(lo[2], hi[2]) << "one slice";
  for (int a = 0; a < 2; ++a) EXPECT_LE(hi[a] - lo[a], 2 * Brush_Radius + 2) << "axis " << a;

  // Ctrl+Z over the 3D window: the labels of the threshold again, and their
  // surface.
  const std::size_t undo_from = Text().size();
  int ix = 0, iy = 0, iw = 0, ih = 0;
  ASSERT_TRUE(session_.Geometry(inner_, &ix, &iy, &iw, &ih));
  ASSERT_TRUE(x11_session::Wait_For(
      [&] {
        if (Text().find("Script_Read_Line: undo: undo", undo_from) != std::string::npos) return true;
        session_.Move(ix + iw / 2, iy + ih / 2);
        session_.Key("Control_L", true);
        session_.Key("z", true);
        session_.Key("z", false);
        session_.Key("Control_L", false);
        return x11_session::Wait_For([&] { return Text().find("Script_Read_Line: undo: undo", undo_from) != std::string::npos; }, 5);
      },
      60))
      << Log();
  const Picture undone_3d =
      Shown(inner_, "6_undo_3d", [&](const Picture& p) { return p.Count_Differences(sculpted_3d) > 0; }, 0.8);
  (void)Shown(main_, "6_after_undo", [](const Picture& p) { return p.width > 0; });
  EXPECT_LT(undone_3d.Count_Differences(bones), sculpted_3d.Count_Differences(bones));
  EXPECT_EQ(Triangles(), bone_triangles);

  // File > Save Data Files writes the labels of the threshold.
  const Labels saved = Save_By_Menu("7_file_menu");
  EXPECT_EQ(saved.Checksum(), thresholded.Checksum());
  EXPECT_EQ(saved.Solid(), phantom::Bone_Voxels(size_));
  (void)Shown(main_, "7_after_save", [](const Picture& p) { return p.width > 0; });

  // A second run reads the saved set back ("Go ahead" on its question).
  session_.Stop();
  x11_session::Keep_Log(Log_Path(), Artefacts() + "first_run_");
  ASSERT_NO_FATAL_FAILURE(Start_Program());
  const Window question = session_.Find("Saved GLI and TAG files", 120);
  ASSERT_NE(question, Window{0}) << Log();
  ASSERT_TRUE(x11_session::Wait_For([&] { return session_.Viewable(question); }, 30));
  (void)Shown(question, "8_question", [](const Picture& p) { return p.width > 0; });
  int qx = 0, qy = 0, qw = 0, qh = 0;
  ASSERT_TRUE(session_.Geometry(question, &qx, &qy, &qw, &qh));
  // Two buttons side by side along the bottom, 6 pixels in: "Go ahead" first.
  session_.Click(qx + 6 + (qw - 15) / 4, qy + qh - 1 - (6 + 13));
  ASSERT_TRUE(x11_session::Wait_For([&] { return Log_Count("Loaded from saved files") > 0; }, 120)) << Log();
  ASSERT_TRUE(x11_session::Wait_Series_Read(Log_Path(), size_.nz)) << Log();
  (void)Shown(inner_, "9_reloaded_3d", [](const Picture& p) { return Surface_Pixels(p) > 200; }, 0.8);
  EXPECT_EQ(Triangles(), bone_triangles);
  const Labels reloaded = Save_By_Line();
  EXPECT_EQ(reloaded.Checksum(), saved.Checksum());
}

}  // namespace
