// The 3D view by hand: the real program on its own X server with the demo
// series read, window 1 showing the 3D view. A left drag in the window turns
// the view with the track ball: while the button is held the ball's glyph (a
// yellow wire sphere and the red grabbed point) is drawn and turns with the
// drag; the release takes it away. Screenshots before, during and after are
// kept in the build folder (test-artefacts/transform/).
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

constexpr std::uint32_t Red = 0xFF0000, Yellow = 0xFFFF00;

int Count(const Picture& p, std::uint32_t colour) {
  int n = 0;
  for (std::uint32_t v : p.pixels) n += v == colour;
  return n;
}

bool Shows_Glyph(const Picture& p) { return Count(p, Red) > 0 && Count(p, Yellow) > 20; }

class Transform_X11 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (xvfb_.display().empty() || !session_.Open())
      GTEST_SKIP() << (xvfb_.display().empty() ? xvfb_.why() : session_.why());
    std::filesystem::create_directories(Artefacts());
    const std::string home = x11_session::Demo_Home(dir_.dir(), "");  // window 1 stays the 3D view
    ASSERT_FALSE(home.empty());
    ASSERT_TRUE(session_.Start(std::string(VORLAN_PLUGIN_BIN) + "vorlan_main", {"-t", "1"}, {home}, Log_Path()))
        << session_.why();
    const Window frame = session_.Find("Window 1", 60);
    ASSERT_NE(frame, Window{0}) << Log();
    ASSERT_TRUE(x11_session::Wait_For([&] { return (inner_ = session_.First_Child(frame)) != 0; }, 60)) << Log();
    // The start-up script's own report after the last slice.
    ASSERT_TRUE(x11_session::Wait_Series_Read(Log_Path(), phantom::Size{}.nz)) << Log();
  }

  void TearDown() override {
    session_.Stop();
    x11_session::Keep_Log(Log_Path(), Artefacts());
  }

  static std::string Artefacts() { return std::string(VORLAN_TEST_ARTEFACTS) + "transform/"; }
  std::string Log_Path() const { return dir_.dir() + "program.log"; }
  std::string Log() const { return x11_session::Log_Tail(Log_Path()); }

  // The inner window once `ready` holds for two equal grabs, saved as `name`.
  template <class Ready>
  Picture Shown(const char* name, Ready ready) {
    Picture p;
    EXPECT_TRUE(session_.Wait_Stable(inner_, ready, 60, &p)) << name << "\n" << Log();
    EXPECT_TRUE(p.Save_Png(Artefacts() + name + ".png"));
    return p;
  }

  testkit::Xvfb_Server xvfb_{"1280x1024x24"};
  testkit::Temp_Dir dir_;
  x11_session::Session session_;
  Window inner_ = 0;
};

TEST_F(Transform_X11, LeftDragTurnsTheTrackBallAndTheReleaseEndsIt) {
  const Picture before = Shown("before", [](const Picture& p) { return p.width > 0 && !Shows_Glyph(p); });
  int ox = 0, oy = 0, w = 0, h = 0;
  ASSERT_TRUE(session_.Geometry(inner_, &ox, &oy, &w, &h));
  const int cx = ox + w / 2, cy = oy + h / 2;
  session_.Move(cx + w / 8, cy);
  session_.Button(1, true);
  session_.Move(cx + w / 8, cy - h / 16);
  const Picture first = Shown("drag_first", Shows_Glyph);
  session_.Move(cx - w / 16, cy - h / 6);
  const Picture second = Shown("drag_second", [&](const Picture& p) { return Shows_Glyph(p) && !(p == first); });
  EXPECT_GT(second.Count_Differences(first), 0) << "the ball turned with the drag";
  session_.Button(1, false);
  const Picture after = Shown("after", [](const Picture& p) { return !Shows_Glyph(p); });
  EXPECT_EQ(Count(after, Red), 0);
  EXPECT_EQ(after.width, before.width);
}

}  // namespace
