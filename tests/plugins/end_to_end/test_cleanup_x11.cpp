// The cleanup mode by hand: the real program on its own X server with the
// demo series in the four-window layout (window 1 the 3D view). The
// threshold mode's lines leave the skeleton's surface, made of several
// pieces; "main: module Cleanup" opens the cleanup mode, which draws each
// piece in a hue of its own. A left click amid the widest patch of surface
// picks the piece drawn there: its pixels, and no others, take the
// selection colour. The panel's delete button then removes every piece
// but the picked one: its pixels still show a surface, the other pieces'
// pixels show the background. Screenshots are kept in the build folder
// (test-artefacts/cleanup/).
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/plugins/end_to_end/demo_test.h"
#include "tests/plugins/end_to_end/x11_session.h"

namespace {

using x11_session::Picture;

struct Spot {
  int x = -1, y = -1;
};

class Cleanup_X11 : public x11_session::Demo_Test {
 protected:
  void SetUp() override {
    Start_Demo("cleanup", "window: split 395 372\n");
    if (IsSkipped() || HasFatalFailure()) return;
  }

  // The 3D window's background is a gradient from top to bottom, and the
  // overlay draws nothing along its left edge: a pixel shows the background
  // when it has the colour of its row's first pixel.
  static bool Background(const Picture& p, int x, int y) { return p.At(x, y) == p.At(0, y); }
  // How far the lit surface reaches around (x, y) on every side: the
  // largest r for which the (2r + 1)-pixel square there is all surface; -1
  // off the surface.
  static int Reach(const Picture& p, int x, int y) {
    if (!Surface_Colour(p.At(x, y))) return -1;
    for (int r = 1;; ++r) {
      if (x < r || y < r || x + r >= p.width || y + r >= p.height) return r - 1;
      for (int d = -r; d <= r; ++d)
        if (!Surface_Colour(p.At(x + d, y - r)) || !Surface_Colour(p.At(x + d, y + r)) ||
            !Surface_Colour(p.At(x - r, y + d)) || !Surface_Colour(p.At(x + r, y + d)))
          return r - 1;
    }
  }
  // The surface pixel nearest the middle of `p` whose reach is 3 or more;
  // with `widest`, the one of the widest reach first. (-1, -1) for none.
  static Spot Amid_Surface(const Picture& p, bool widest) {
    Spot spot;
    int most = 3;
    long best = -1;
    for (int py = 0; py < p.height; ++py)
      for (int px = 0; px < p.width; ++px) {
        const int reach = Reach(p, px, py);
        if (reach < 3 || (widest && reach < most)) continue;
        const long d = long(px - p.width / 2) * (px - p.width / 2) + long(py - p.height / 2) * (py - p.height / 2);
        if (best >= 0 && d >= best && !(widest && reach > most)) continue;
        most = reach, best = d, spot = {px, py};
      }
    return spot;
  }
};

TEST_F(Cleanup_X11, APickAndDeleteKeepOnlyThePickedPiece) {
  if (IsSkipped() || HasFatalFailure()) return;
  const Picture body = Shown(inner_, "body", [](const Picture& p) { return Surface_Pixels(p) > 2000; }, 0.8);
  Line("main: module Threshold");
  Line("Filter: value 0");
  Line("Threshold: value 1424");
  const Picture bones = Shown(
      inner_, "bones",
      [&](const Picture& p) { return Surface_Pixels(p) > 200 && Surface_Pixels(p) < Surface_Pixels(body) * 9 / 10; },
      0.8);

  // What the small windows show before the mode's panel appears.
  const std::map<Window, Picture> shown_before = Every_Window();

  Line("main: module Cleanup");
  ASSERT_TRUE(x11_session::Wait_For([&] { return Logged("--- Entering Cleanup Mode ---"); }, 60)) << Log();
  const Picture coloured =
      Shown(inner_, "pieces_coloured", [&](const Picture& p) { return p.Count_Differences(bones) > 100; }, 0.8);
  ASSERT_EQ(coloured.width, bones.width);
  ASSERT_EQ(coloured.height, bones.height);

  // The panel: a small window that shows something new.
  const Window panel =
      Changed_Panel(shown_before, 600, 150, [](const Picture& p) { return p.height >= 40 && p.width >= 200; });
  ASSERT_NE(panel, Window{0}) << Log();
  const Picture panel_before = Shown(panel, "panel", [](const Picture& p) { return p.width > 0; });

  // The first click on a 3D window that is not the current one makes it
  // current (the pointer module takes it); the second reaches the mode.
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(session_.Geometry(inner_, &x, &y, &w, &h));
  const Spot spine = Amid_Surface(bones, false);
  ASSERT_GE(spine.x, 0);
  session_.Move(x + spine.x, y + spine.y);
  session_.Click(x + spine.x, y + spine.y);
  session_.Click(x + spine.x, y + spine.y);
  // Amid the small pieces of the spine the piece picked is the one drawn
  // under the pixel clicked, however few pixels of it show; a right click
  // there takes it back.
  Shown(inner_, "picked_spine",
        [&](const Picture& p) { return p.At(spine.x, spine.y) != coloured.At(spine.x, spine.y); }, 0.8);
  session_.Click(x + spine.x, y + spine.y, 3);
  Shown(inner_, "unpicked_spine", [&](const Picture& p) { return p == coloured; }, 0.8);

  // The middle of the widest patch of surface: a large piece.
  const Spot spot = Amid_Surface(bones, true);
  ASSERT_GE(spot.x, 0);
  session_.Click(x + spot.x, y + spot.y);
  const Picture picked = Shown(
      inner_, "picked", [&](const Picture& p) { return p.At(spot.x, spot.y) != coloured.At(spot.x, spot.y); }, 0.8);
  ASSERT_EQ(picked.width, bones.width);
  ASSERT_EQ(picked.height, bones.height);
  const Picture panel_picked =
      Shown(panel, "panel_picked", [&](const Picture& p) { return !(p == panel_before); });
  EXPECT_GT(panel_picked.Count_Differences(panel_before), 0) << "the delete button's count";

  // The surface's pixels split into the picked piece's (now in the
  // selection colour) and the others' (unchanged).
  std::vector<Spot> mine, others;
  for (int py = 0; py < bones.height; ++py)
    for (int px = 0; px < bones.width; ++px)
      if (Surface_Colour(bones.At(px, py)))
        (picked.At(px, py) != coloured.At(px, py) ? mine : others).push_back({px, py});
  ASSERT_GT(mine.size(), 100u) << "the picked piece covers the pixel clicked and its neighbours";
  ASSERT_GT(others.size(), 100u) << "other pieces stay unpicked";

  // The delete button along the panel's bottom.
  int px = 0, py = 0, pw = 0, ph = 0;
  ASSERT_TRUE(session_.Geometry(panel, &px, &py, &pw, &ph));
  session_.Click(px + pw / 2, py + ph - 1 - ph / 5);
  auto background = [](const Picture& p, const std::vector<Spot>& spots) {
    std::size_t n = 0;
    for (const Spot& s : spots) n += Background(p, s.x, s.y);
    return n;
  };
  const Picture kept = Shown(
      inner_, "kept", [&](const Picture& p) { return background(p, others) >= others.size() * 8 / 10; }, 0.8);
  EXPECT_FALSE(Background(kept, spot.x, spot.y)) << "the picked piece is kept";
  EXPECT_LE(background(kept, mine), mine.size() / 10) << "the picked piece is kept whole";
  EXPECT_GE(background(kept, others), others.size() * 8 / 10) << "the other pieces are deleted";
  EXPECT_TRUE(session_.Running()) << Log();
  EXPECT_FALSE(Logged("Deadlock")) << Log();
}

}  // namespace
