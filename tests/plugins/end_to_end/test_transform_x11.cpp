// The 3D view by hand: the real program on its own X server with the demo
// series read, window 1 showing the 3D view. A left drag in the window turns
// the view with the track ball: while the button is held the ball's glyph (a
// yellow wire sphere and the red grabbed point) is drawn and turns with the
// drag; the release takes it away. Screenshots before, during and after are
// kept in the build folder (test-artefacts/transform/).
#include <gtest/gtest.h>

#include <string>

#include "tests/plugins/end_to_end/demo_test.h"
#include "tests/plugins/end_to_end/x11_session.h"

namespace {

using x11_session::Picture;

constexpr std::uint32_t Transform_X11_Yellow = 0xFFFF00;

int Transform_X11_Count(const Picture& p, std::uint32_t colour) {
  int n = 0;
  for (std::uint32_t v : p.pixels) n += v == colour;
  return n;
}

// The glyph's wire sphere: far more yellow than the 3D overlay's corner axes
// letters, which are yellow too (the overlay's box edges are red, so red
// alone no longer tells the grabbed point).
bool Shows_Glyph(const Picture& p) { return Transform_X11_Count(p, Transform_X11_Yellow) > 200; }

class Transform_X11 : public x11_session::Demo_Test {
 protected:
  void SetUp() override { Start_Demo("transform", ""); }  // window 1 stays the 3D view

  // The 3D window once `ready` holds for two equal grabs, saved as `name`.
  template <class Ready>
  Picture Shown(const char* name, Ready ready) {
    return Demo_Test::Shown(inner_, name, ready);
  }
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
  EXPECT_LT(Transform_X11_Count(after, Transform_X11_Yellow), Transform_X11_Count(first, Transform_X11_Yellow) / 4) << "the glyph went with the release";
  EXPECT_EQ(after.width, before.width);
}

}  // namespace
