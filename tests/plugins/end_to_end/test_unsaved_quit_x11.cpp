// A stroke, then the quit question, by hand: the real program on its own X
// server in the four-window layout `make run` uses, the demo series saved
// once ("write: tag"), then one stroke as a user makes it (a left drag: a
// label stroke of the sculpt mode in window 2, 3 or 4, a grey one, a
// projection stroke in a slice window, a label stroke in the 3D window; or
// a label line typed with window 2, 3 or 4 current, "tag: 1 change 5",
// which gives the threshold's labels of its middle slice the fill mark),
// then the quit (Escape with the pointer over an image window, or File →
// Quit). Every stroke is unsaved work: the program asks ("Data not
// saved."), and "Save and Quit" ends it with code 0 after a save whose set
// differs from the set saved before by the stroke alone: in a 2D stroke's
// slice only, with the bits its brush writes, every other byte of both
// volumes as before. Screenshots of the stroke and of the question are
// kept in the build folder (test-artefacts/unsaved_quit/).
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/plugins/end_to_end/demo_test.h"
#include "tests/plugins/end_to_end/x11_session.h"
#include "tools/phantom/phantom.h"

namespace {

using x11_session::Picture;

constexpr phantom::Size Quit_Size{64, 64, 16};
constexpr std::size_t Quit_N = std::size_t(Quit_Size.nx) * Quit_Size.ny * Quit_Size.nz;
constexpr char Quit_Layout[] = "window: split 395 372\necho: metrics $INTERFACE_SPACE_DIM $INTERFACE_BUTTON_DIM_BIG\n";

enum class Stroke { Labels_2D, Grey_2D, Projection_2D, Labels_3D, Projection_3D, Label_Line };
enum class Quit { Escape, File_Menu };

struct Quit_Row {
  const char* name;
  Stroke stroke;
  int window;  // 1 to 4: the image window the drag crosses
  Quit quit;
};

void PrintTo(const Quit_Row& r, std::ostream* out) { *out << r.name; }

// The volumes of a saved set, voxels only.
struct Set_Voxels {
  std::vector<std::uint8_t> tag;
  std::vector<float> grey;
};

class Unsaved_Quit_X11 : public x11_session::Demo_Test, public ::testing::WithParamInterface<Quit_Row> {
 protected:
  // The set beside the series (the only one): its voxels, the last bytes
  // of each file.
  Set_Voxels Read_Set() {
    Set_Voxels set;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.dir() + "series")) {
      const std::string path = entry.path().string();
      const std::string bytes = x11_session::Read_Text(path);
      if (entry.path().extension() == ".tag" && bytes.size() >= Quit_N)
        set.tag.assign(bytes.end() - std::ptrdiff_t(Quit_N), bytes.end());
      if (entry.path().extension() == ".gli" && bytes.size() >= Quit_N * 4) {
        set.grey.resize(Quit_N);
        std::memcpy(set.grey.data(), bytes.data() + bytes.size() - Quit_N * 4, Quit_N * 4);
      }
    }
    return set;
  }

  Window Drawing(int n) {
    const Window frame = session_.Find("Window " + std::to_string(n), 30);
    Window inner = 0;
    EXPECT_TRUE(x11_session::Wait_For([&] { return frame != 0 && (inner = session_.First_Child(frame)) != 0; }, 60))
        << Log();
    return inner;
  }

  // Image window `n`'s drawing window, its place on the screen, and what it
  // shows before the stroke, once that is a picture (kept as `shot`.png).
  struct Place {
    Window w = 0;
    int x = 0, y = 0, width = 0, height = 0;
    Picture before;
  };
  void Before(int n, const char* shot, Place* at) {
    at->w = Drawing(n);
    ASSERT_NE(at->w, Window{0});
    ASSERT_TRUE(session_.Geometry(at->w, &at->x, &at->y, &at->width, &at->height));
    at->before = Shown(at->w, shot, [](const Picture& p) { return p.Count_Other_Than(0) > 200; });
  }

  // A short left drag over the picture of image window `n`, as a user makes
  // it: across the middle of a slice window's frame (the slice is drawn
  // unzoomed in the window's corner), in the 3D window from the surface
  // pixel nearest the middle.
  void Drag(int n) {
    Place at;
    ASSERT_NO_FATAL_FAILURE(Before(n, "0_before_stroke", &at));
    const Window w = at.w;
    const int x = at.x, y = at.y;
    const Picture& before = at.before;
    int sx = -1, sy = -1;
    if (n == 1) {
      ASSERT_TRUE(Surface_Point(before, x, y, &sx, &sy)) << "no surface in the 3D window";
    } else {
      int lo[2] = {before.width, before.height}, hi[2] = {-1, -1};
      for (int j = 0; j < before.height; ++j)
        for (int i = 0; i < before.width; ++i) {
          if (before.At(i, j) == 0) continue;
          lo[0] = std::min(lo[0], i), lo[1] = std::min(lo[1], j);
          hi[0] = std::max(hi[0], i), hi[1] = std::max(hi[1], j);
        }
      ASSERT_GE(hi[0] - lo[0], 8) << "no slice drawn in window " << n;
      sx = x + (lo[0] + hi[0]) / 2, sy = y + (lo[1] + hi[1]) / 2;
    }
    session_.Move(sx - 4, sy);
    session_.Move(sx - 3, sy);
    session_.Button(1, true);
    for (int i = -2; i <= 3; ++i) session_.Move(sx + i, sy + (i & 1));
    session_.Button(1, false);
    session_.Sync();
    ASSERT_TRUE(x11_session::Wait_Volume_Built(Log_Path())) << Log();
    (void)Shown(w, "1_after_stroke", [](const Picture& p) { return p.width > 0; });
  }

  // A label line as a user types it: a click on slice window `n` makes it
  // the current window (with no mode open, the first click on a window does
  // nothing else), then the line in the console; the window shows its
  // middle slice's labels of the threshold with the fill mark.
  void Label_Line(int n) {
    Place at;
    ASSERT_NO_FATAL_FAILURE(Before(n, "0_before_line", &at));
    session_.Click(at.x + at.width / 2, at.y + at.height / 2);
    Line("tag: 1 change 5");
    ASSERT_FALSE(Volume_Res().empty());  // the line ran
    ASSERT_TRUE(x11_session::Wait_Volume_Built(Log_Path())) << Log();
    (void)Shown(at.w, "1_after_line", [&at](const Picture& p) { return !(p == at.before); });
  }

  // Escape with the pointer over window 2, once it has the keyboard.
  void Escape_Over_Image() {
    const Window w = Drawing(2);
    ASSERT_NE(w, Window{0});
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(session_.Geometry(w, &x, &y, &width, &height));
    session_.Move(x + width / 2, y + height / 2);
    const Window frame = session_.Find("Window 2", 30);
    ASSERT_TRUE(x11_session::Wait_For([&] { return session_.Focus() == w || session_.Focus() == frame; }, 60))
        << Log();
    session_.Key("Escape", true);
    session_.Key("Escape", false);
    session_.Sync();
  }

  void File_Quit() {
    int space = 0, big = 0;
    ASSERT_TRUE(x11_session::Read_Metrics(Log_Path(), &space, &big)) << Log();
    const Window main = Top_Level(frame_);
    ASSERT_NE(main, Window{0});
    int mx = 0, my = 0, mw = 0, mh = 0;
    const Window menu = x11_session::Open_File_Menu(session_, main, 7 * big, &mx, &my, &mw, &mh);
    ASSERT_NE(menu, Window{0}) << Log();
    (void)Shown(menu, "2_file_menu", [](const Picture& p) { return p.Count_Other_Than(0) > 0; });
    int px = 0, py = 0;
    x11_session::Quit_Entry_Point(space, big, mx, my, mw, mh, &px, &py);
    session_.Click(px, py);
  }

  // The voxels that differ between `a` and `b`, as indices.
  template <class T>
  static std::vector<std::size_t> Changed(const std::vector<T>& a, const std::vector<T>& b) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
      if (std::memcmp(&a[i], &b[i], sizeof(T)) != 0) out.push_back(i);
    return out;
  }
  // The axis (0 x, 1 y, 2 z) along which every voxel of `at` has the same
  // coordinate; -1 when there is none.
  static int Plane_Axis(const std::vector<std::size_t>& at) {
    if (at.empty()) return -1;
    for (int axis = 2; axis >= 0; --axis) {
      const auto coordinate = [axis](std::size_t i) {
        const std::size_t v[3] = {i % Quit_Size.nx, i / Quit_Size.nx % Quit_Size.ny,
                                  i / (std::size_t(Quit_Size.nx) * Quit_Size.ny)};
        return v[axis];
      };
      bool same = true;
      for (std::size_t i : at) same = same && coordinate(i) == coordinate(at[0]);
      if (same) return axis;
    }
    return -1;
  }
};

TEST_P(Unsaved_Quit_X11, TheQuitAsksAndSaveAndQuitSavesTheStroke) {
  const Quit_Row& row = GetParam();
  Start_Demo(std::string("unsaved_quit/") + row.name, Quit_Layout, Quit_Size);
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(x11_session::Wait_Volume_Built(Log_Path())) << Log();
  const bool projection = row.stroke == Stroke::Projection_2D || row.stroke == Stroke::Projection_3D;
  const bool line = row.stroke == Stroke::Label_Line;
  if (!line) Line(projection ? "main: module Projection" : "main: module Edit");
  if (!projection && !line) Line(row.stroke == Stroke::Grey_2D ? "Sculpt: mode +" : "Sculpt: mode fill");
  ASSERT_NO_FATAL_FAILURE(Save_Set());
  const Set_Voxels before = Read_Set();
  ASSERT_EQ(before.tag.size(), Quit_N);
  ASSERT_EQ(before.grey.size(), Quit_N);

  if (line) {
    ASSERT_NO_FATAL_FAILURE(Label_Line(row.window));
  } else {
    ASSERT_NO_FATAL_FAILURE(Drag(row.window));
  }
  if (row.quit == Quit::Escape) {
    ASSERT_NO_FATAL_FAILURE(Escape_Over_Image());
  } else {
    ASSERT_NO_FATAL_FAILURE(File_Quit());
  }
  const Window question = session_.Find("WARNING!", 60);
  ASSERT_NE(question, Window{0}) << "no question: the program "
                                 << (session_.Running() ? "goes on" : "ended with the stroke unsaved") << "\n"
                                 << Log();
  ASSERT_TRUE(x11_session::Wait_For([&] { return session_.Viewable(question); }, 30));
  (void)Shown(question, "3_question", [](const Picture& p) { return p.width > 0; });
  ASSERT_NO_FATAL_FAILURE(Press_Choice(question, 0, 3));  // "Save and Quit"
  const int status = session_.Wait_Exit(120);
  ASSERT_NE(status, -1) << "the program did not end after \"Save and Quit\"\n" << Log();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(Log_Count("saved: 3 files"), 2u) << Log();

  const Set_Voxels after = Read_Set();
  ASSERT_EQ(after.tag.size(), Quit_N);
  ASSERT_EQ(after.grey.size(), Quit_N);
  const std::vector<std::size_t> tags = Changed(before.tag, after.tag);
  const std::vector<std::size_t> greys = Changed(before.grey, after.grey);
  // Window 2 shows the Y-Z slices (x fixed), 3 the X-Z (y), 4 the X-Y (z).
  const int slice_axis = row.window > 1 ? row.window - 2 : -1;
  if (row.stroke == Stroke::Grey_2D) {
    ASSERT_FALSE(greys.empty()) << "the saved set lacks the stroke";
    EXPECT_EQ(Plane_Axis(greys), slice_axis) << "the grey levels changed outside the stroke's slice";
    // Raised, or brought to the top of the data's range (that of the
    // series' first slice), one level, where the brush holds them.
    std::vector<float> held;
    for (std::size_t i : greys)
      if (!(after.grey[i] > before.grey[i])) held.push_back(after.grey[i]);
    for (float g : held) ASSERT_EQ(g, held.front()) << "a voxel lowered to another level";
    // The threshold of the stroke's box: its bit alone, in the same slice.
    for (std::size_t i : tags) ASSERT_EQ(after.tag[i] ^ before.tag[i], 0x01) << "voxel " << i;
    if (!tags.empty()) {
      EXPECT_EQ(Plane_Axis(tags), slice_axis);
    }
    return;
  }
  ASSERT_FALSE(tags.empty()) << "the saved set lacks the stroke";
  EXPECT_TRUE(greys.empty()) << greys.size() << " grey levels changed";
  if (slice_axis >= 0) {
    EXPECT_EQ(Plane_Axis(tags), slice_axis) << "the labels changed outside the stroke's slice";
  }
  // The brush's bits: the fill mark set (and the delete mark cleared), or the projection mark set; the
  // label line's fill mark on labels of the threshold alone is the same.
  const bool fill = row.stroke == Stroke::Labels_2D || row.stroke == Stroke::Labels_3D || line;
  for (std::size_t i : tags) {
    const std::uint8_t want = fill ? std::uint8_t((before.tag[i] & 0xEF) | 0x04) : std::uint8_t(before.tag[i] | 0x08);
    ASSERT_EQ(after.tag[i], want) << "voxel " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Strokes, Unsaved_Quit_X11,
    ::testing::Values(Quit_Row{"label_2d_window_2_escape", Stroke::Labels_2D, 2, Quit::Escape},
                      Quit_Row{"label_2d_window_2_file_quit", Stroke::Labels_2D, 2, Quit::File_Menu},
                      Quit_Row{"label_2d_window_3_escape", Stroke::Labels_2D, 3, Quit::Escape},
                      Quit_Row{"label_2d_window_4_file_quit", Stroke::Labels_2D, 4, Quit::File_Menu},
                      Quit_Row{"grey_2d_window_3_escape", Stroke::Grey_2D, 3, Quit::Escape},
                      Quit_Row{"grey_2d_window_4_file_quit", Stroke::Grey_2D, 4, Quit::File_Menu},
                      Quit_Row{"projection_2d_window_4_escape", Stroke::Projection_2D, 4, Quit::Escape},
                      Quit_Row{"projection_3d_file_quit", Stroke::Projection_3D, 1, Quit::File_Menu},
                      Quit_Row{"label_3d_file_quit", Stroke::Labels_3D, 1, Quit::File_Menu},
                      Quit_Row{"label_3d_escape", Stroke::Labels_3D, 1, Quit::Escape},
                      Quit_Row{"label_line_window_2_escape", Stroke::Label_Line, 2, Quit::Escape},
                      Quit_Row{"label_line_window_4_file_quit", Stroke::Label_Line, 4, Quit::File_Menu}),
    [](const ::testing::TestParamInfo<Quit_Row>& i) { return std::string(i.param.name); });

}  // namespace
