// The workstation by hand: the real program on its own X server with the
// demo series open in window 1, showing every slice of the series as a tree
// of thumbnails. Synthetic input pans the view with Ctrl, scrolls it with the
// wheel over the window's slider, and steps through the slices with the wheel
// over the series' slice slider. Screenshots before and after every step are
// kept in the build folder (test-artefacts/interaction/).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/plugins/end_to_end/demo_home.h"
#include "tests/plugins/end_to_end/x11_session.h"
#include "tests/testkit/temp_dir.h"
#include "tests/testkit/xvfb.h"
#include "tools/phantom/phantom.h"

namespace {

using x11_session::Picture;

// Where the tree puts the acquisition row in the inner window (pixels from
// the top left): rows 22 pixels apart, each level indented by 22, the
// expansion glyph first; in one-at-a-time state the slice slider runs from
// 38 to 158 pixels right of the glyph's centre.
constexpr int Glyph_X = 79, Acquisition_Row_Y = 79, Slider_Start_From_Glyph = 39, Slider_Centre_From_Glyph = 100;
// Thumbnails of 128 pixels start at (108, 92), 136 pixels apart.
constexpr int Thumbnail_Second_Row_Second_Column_X = 108 + 136 + 64;
constexpr int Thumbnail_Second_Row_Second_Column_Y = 92 + 136 + 64;

class Interaction_X11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::filesystem::create_directories(Artefacts());
  }

  void SetUp() override {
    if (!xvfb_.display().empty() && session_.Open()) {
      ready_ = true;
    } else {
      why_ = xvfb_.display().empty() ? xvfb_.why() : session_.why();
      GTEST_SKIP() << why_;
    }
    const std::string home = x11_session::Demo_Home(dir_.dir(), "window: 1 mode all\n");
    ASSERT_FALSE(home.empty());
    ASSERT_TRUE(session_.Start(std::string(VORLAN_PLUGIN_BIN) + "vorlan_main", Program_Args(), {home},
                               dir_.dir() + "program.log"))
        << session_.why();
    const Window frame = session_.Find("Window 1", 60);
    ASSERT_NE(frame, Window{0}) << Log();
    frame_ = frame;
    // The frame's drawing window is made just after the frame.
    ASSERT_TRUE(x11_session::Wait_For([&] { return (inner_ = session_.First_Child(frame)) != 0; }, 60)) << Log();
    ASSERT_TRUE(Series_Read(120)) << Log();
    ASSERT_TRUE(x11_session::Wait_Volume_Built(dir_.dir() + "program.log")) << Log();
    // And drawn when the thumbnails stop changing and cover a good part of
    // the window.
    ASSERT_TRUE(session_.Wait_Stable(
        inner_, [](const Picture& p) { return p.Count_Other_Than(0x000000) > p.width * p.height / 8; }, 90,
        &opened_, 1.5))
        << Log();
  }

  void TearDown() override {
    session_.Stop();
    std::error_code ignored;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::copy_file(dir_.dir() + "program.log", Artefacts() + info->name() + ".log",
                               std::filesystem::copy_options::overwrite_existing, ignored);
  }

  // The program runs at trace level 1, whose report lines tell when the
  // series is in; VORLAN_INTERACTION_TRACE=n asks for more, for a look at how
  // the events travel (the output is kept beside the screenshots).
  static std::vector<std::string> Program_Args() {
    const char* trace = std::getenv("VORLAN_INTERACTION_TRACE");
    return {"-t", trace != nullptr && *trace != 0 ? trace : "1"};
  }

  // Waits until the program reported reading the last slice and the end of
  // the start-up script.
  bool Series_Read(double seconds) {
    const double end = x11_session::Deadline(seconds);
    while (x11_session::Now() < end && session_.Running()) {
      std::ifstream in(dir_.dir() + "program.log");
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const std::size_t last = text.find(phantom::Slice_Name(phantom::Size{}.nz - 1));
      if (last != std::string::npos && text.find("...Done", last) != std::string::npos) return true;
      x11_session::Sleep(0.2);
    }
    return false;
  }

  static std::string Artefacts() { return std::string(VORLAN_TEST_ARTEFACTS) + "interaction/"; }

  std::string Log() const {
    std::ifstream in(dir_.dir() + "program.log");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return "program output:\n" + text.substr(text.size() > 4000 ? text.size() - 4000 : 0);
  }

  // The inner window once the program stopped drawing (two grabs `gap`
  // seconds apart agree), saved as `name`.
  Picture Settled(const char* name, double gap = 0.4) {
    Picture p;
    EXPECT_TRUE(session_.Wait_Stable(inner_, [](const Picture&) { return true; }, 30, &p, gap));
    EXPECT_TRUE(p.Save_Png(Artefacts() + name + ".png"));
    return p;
  }

  // The inner window once it changed from `old` and stopped drawing, saved
  // as `name`. A loaded machine may take a while to answer an event; only a
  // picture that never changes ends the wait with `old` itself.
  Picture Changed(const Picture& old, const char* name) {
    Picture p;
    const bool changed = session_.Wait_Stable(inner_, [&](const Picture& q) { return !(q == old); }, 60, &p);
    EXPECT_TRUE(changed) << name << " never changed\n" << Log();
    EXPECT_TRUE(p.Save_Png(Artefacts() + name + ".png"));
    return p;
  }

  // Waits until the inner window shows `target` again, saved as `name`.
  // Where the tree's lines and the frames' borders meet (three pixels
  // between two frames of a row) the colour is that of whichever a partial
  // redraw drew last, which the load's redraws make differ from run to
  // run: up to Meeting_Pixels such pixels may differ, while a view scrolled
  // or a slice changed differs in thousands.
  bool Back_To(const Picture& target, const char* name) {
    Picture p;
    const bool same = session_.Wait_Stable(
        inner_,
        [&](const Picture& q) {
          const int differ = q.Count_Differences(target);
          return differ >= 0 && differ <= Meeting_Pixels;
        },
        60, &p);
    EXPECT_TRUE(p.Save_Png(Artefacts() + name + ".png"));
    if (!same) ADD_FAILURE() << name << ": " << p.Count_Differences(target) << " pixels differ";
    return same;
  }
  static constexpr int Meeting_Pixels = 200;

  // Screen position of a point of the inner window.
  void Screen(int x, int y, int* sx, int* sy) {
    int ox = 0, oy = 0, w = 0, h = 0;
    ASSERT_TRUE(session_.Geometry(inner_, &ox, &oy, &w, &h));
    *sx = ox + x;
    *sy = oy + y;
  }

  testkit::Xvfb_Server xvfb_{"1280x1024x24"};
  testkit::Temp_Dir dir_;
  x11_session::Session session_;
  bool ready_ = false;
  std::string why_;
  Window frame_ = 0, inner_ = 0;
  Picture opened_;
};

TEST_F(Interaction_X11, CtrlPansTheThumbnails) {
  const Picture before = Settled("pan_before");
  int x = 0, y = 0;
  Screen(before.width / 2, before.height / 2, &x, &y);
  session_.Move(x, y);
  x11_session::Sleep(0.2);
  session_.Key("Control_L", true);
  x11_session::Sleep(0.2);
  // Each step is waited for: the program drops pointer moves still queued
  // behind the one it handles, and Ctrl must still be held when the last
  // one arrives.
  Picture after = before;
  for (int step = 1; step <= 6; ++step) {
    session_.Move(x, y - 20 * step);
    after = Changed(after, "pan_after");
  }
  session_.Key("Control_L", false);
  double match = 0.0;
  const int shift = x11_session::Best_Vertical_Shift(before, after, 200, &match);
  EXPECT_EQ(std::abs(shift), 120) << "match " << match;
  EXPECT_GT(match, 0.95);
}

}  // namespace

namespace {

TEST_F(Interaction_X11, WheelOverTheSliderScrollsTheView) {
  const Picture before = Settled("slider_wheel_before");
  int fx = 0, fy = 0, fw = 0, fh = 0;
  ASSERT_TRUE(session_.Geometry(frame_, &fx, &fy, &fw, &fh));
  // The vertical slider runs along the right side of the frame window,
  // outside the inner window.
  int ix = 0, iy = 0, iw = 0, ih = 0;
  ASSERT_TRUE(session_.Geometry(inner_, &ix, &iy, &iw, &ih));
  const int slider_x = (ix + iw + fx + fw) / 2;
  session_.Move(slider_x, fy + fh / 2);
  x11_session::Sleep(0.2);
  // One notch: the content holds the GPU volume's slices too once the load
  // module has put the series on the GPU, and a notch is a share of it.
  session_.Wheel(-1);
  const Picture down = Changed(before, "slider_wheel_after");
  double match = 0.0;
  const int shift = x11_session::Best_Vertical_Shift(before, down, 300, &match);
  EXPECT_NE(shift, 0) << Log();
  EXPECT_GT(match, 0.95);
  // And back by the same click to where it was.
  session_.Wheel(1);
  EXPECT_TRUE(Back_To(before, "slider_wheel_back"));
}

TEST_F(Interaction_X11, WheelOverTheSliceSliderStepsThroughTheSeries) {
  // The acquisition row (the fourth row of the tree) shows all its slices;
  // a click on its expansion glyph shows them one at a time, with a slice
  // slider beside its icon.
  int x = 0, y = 0;
  Screen(Glyph_X, Acquisition_Row_Y, &x, &y);
  session_.Click(x, y);
  (void)Changed(opened_, "slice_one_at_a_time");
  // A press at the slider's left end shows the first slice whichever was
  // current before.
  Screen(Glyph_X + Slider_Start_From_Glyph, Acquisition_Row_Y, &x, &y);
  session_.Click(x, y);
  // (It may already show it, so nothing tells when the press was handled
  // but a longer quiet spell, as long as the program may take to answer.)
  const Picture first = Settled("slice_first_by_slider", 1.5);
  Screen(Glyph_X + Slider_Centre_From_Glyph, Acquisition_Row_Y, &x, &y);
  session_.Move(x, y);
  x11_session::Sleep(0.2);
  session_.Wheel(5);
  const Picture later = Changed(first, "slice_sixth");
  EXPECT_GT(later.Count_Differences(first), 0);
  session_.Wheel(-5);
  EXPECT_TRUE(Back_To(first, "slice_first_again"));
}

}  // namespace

namespace {

// Space is bound to "window: 0 mode toggle": the current window shows its
// current slice alone, and the tree again at the next press.
TEST_F(Interaction_X11, SpaceShowsTheClickedSliceAloneAndBack) {
  int x = 0, y = 0;
  Screen(Thumbnail_Second_Row_Second_Column_X, Thumbnail_Second_Row_Second_Column_Y, &x, &y);
  session_.Click(x, y);
  const Picture clicked = Changed(opened_, "thumbnail_clicked");
  session_.Key("space", true);
  session_.Key("space", false);
  const Picture alone = Changed(clicked, "slice_alone");
  EXPECT_LT(alone.Count_Other_Than(0x000000) * 4, clicked.Count_Other_Than(0x000000));
  session_.Key("space", true);
  session_.Key("space", false);
  EXPECT_TRUE(Back_To(clicked, "tree_again"));
}

}  // namespace
