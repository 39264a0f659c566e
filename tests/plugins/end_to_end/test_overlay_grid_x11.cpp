// The 2D overlays by hand: the real program on its own X server with the
// demo series in window 1, written with slices of 384 x 384 so that one
// slice shown alone (a click and the space key) is wide enough for the
// overlay's smallest font. Shift+F6 writes the name group in yellow over it,
// then "g" draws the pixel grid in blue (the start-up script lowers the
// grid's minimum zoom to 1, the zoom the slice is shown at) and "g" again
// takes it away. Screenshots of each step are kept in the build folder
// (test-artefacts/overlay/).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/plugins/end_to_end/demo_home.h"
#include "tests/plugins/end_to_end/x11_session.h"
#include "tests/testkit/temp_dir.h"
#include "tests/testkit/xvfb.h"
#include "tools/phantom/phantom.h"

namespace {

using x11_session::Picture;

constexpr std::uint32_t Blue = 0x0000FF, Yellow = 0xFFFF00;
constexpr phantom::Size Series{384, 384, 24};

int Count(const Picture& p, std::uint32_t colour) {
  int n = 0;
  for (std::uint32_t v : p.pixels) n += v == colour;
  return n;
}

class Overlay_X11 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (xvfb_.display().empty() || !session_.Open())
      GTEST_SKIP() << (xvfb_.display().empty() ? xvfb_.why() : session_.why());
    std::filesystem::create_directories(Artefacts());
    const std::string home = x11_session::Demo_Home(dir_.dir(), "window: 1 mode all\nGrid: min 1\n", Series);
    ASSERT_FALSE(home.empty());
    ASSERT_TRUE(session_.Start(std::string(VORLAN_PLUGIN_BIN) + "vorlan_main", {"-t", "1"}, {home}, Log_Path()))
        << session_.why();
    const Window frame = session_.Find("Window 1", 60);
    ASSERT_NE(frame, Window{0}) << Log();
    ASSERT_TRUE(x11_session::Wait_For([&] { return (inner_ = session_.First_Child(frame)) != 0; }, 60)) << Log();
    ASSERT_TRUE(x11_session::Wait_Series_Read(Log_Path(), Series.nz)) << Log();
    ASSERT_TRUE(session_.Wait_Stable(
        inner_, [](const Picture& p) { return p.Count_Other_Than(0x000000) > p.width * p.height / 8; }, 90,
        &opened_, 1.5))
        << Log();
  }

  void TearDown() override {
    session_.Stop();
    x11_session::Keep_Log(Log_Path(), Artefacts());
  }

  static std::string Artefacts() { return std::string(VORLAN_TEST_ARTEFACTS) + "overlay/"; }
  std::string Log_Path() const { return dir_.dir() + "program.log"; }
  std::string Log() const { return x11_session::Log_Tail(Log_Path()); }

  // The inner window once `ready` holds for two equal grabs, saved as `name`.
  template <class Ready>
  Picture Shown(const char* name, Ready ready) {
    Picture p;
    EXPECT_TRUE(session_.Wait_Stable(inner_, ready, 60, &p, 0.6)) << name << "\n" << Log();
    EXPECT_TRUE(p.Save_Png(Artefacts() + name + ".png"));
    return p;
  }
  void Press(const char* key) {
    session_.Key(key, true);
    session_.Key(key, false);
  }

  testkit::Xvfb_Server xvfb_{"1280x1024x24"};
  testkit::Temp_Dir dir_;
  x11_session::Session session_;
  Window inner_ = 0;
  Picture opened_;
};

TEST_F(Overlay_X11, NameGroupKeyAndGridKeyDrawOverTheSlice) {
  int ox = 0, oy = 0, w = 0, h = 0;
  ASSERT_TRUE(session_.Geometry(inner_, &ox, &oy, &w, &h));
  session_.Click(ox + w / 2, oy + h / 2);
  Press("space");
  const Picture before = Shown("before", [&](const Picture& p) {
    return !(p == opened_) && Count(p, Blue) == 0 && Count(p, Yellow) == 0 && p.Count_Other_Than(0) > 0;
  });
  session_.Key("Shift_L", true);
  Press("F6");
  session_.Key("Shift_L", false);
  const Picture text = Shown("name", [](const Picture& p) { return Count(p, Yellow) > 20; });
  EXPECT_EQ(Count(text, Blue), 0);
  Press("g");
  const Picture grid = Shown("grid", [](const Picture& p) { return Count(p, Blue) > 200; });
  EXPECT_GT(grid.Count_Differences(text), 0);
  Press("g");
  const Picture after = Shown("after", [](const Picture& p) { return Count(p, Blue) == 0 && Count(p, Yellow) > 20; });
  EXPECT_EQ(after.width, before.width);
  EXPECT_EQ(Count(before, Yellow), 0);
}

}  // namespace
