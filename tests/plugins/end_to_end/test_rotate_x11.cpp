// The rotate mode by hand: the real program on its own X server with the
// demo series read and F9 bound to the mode in the user's configuration
// script. F9 over the 3D window opens the mode and its panel; "Y + 90"
// turns the surface's preview a quarter about y, "Reset" brings it back;
// "Y + 90" again and "Apply transformation" resample the volume, whose
// size the program reports turned (x and z swapped), and the surface stays
// turned with the pending turn back at none. A left drag that starts on the
// surface turns the preview and the panel's angles; "Reset" undoes it.
// Screenshots are kept in the build folder (test-artefacts/rotate/).
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <string>

#include "tests/plugins/end_to_end/demo_test.h"
#include "tests/plugins/end_to_end/x11_session.h"

namespace {

using x11_session::Picture;

constexpr std::uint32_t Title_Green = 0x78AA78;  // the mode panels' title box (120, 170, 120)

// The columns the surface's own pixels fill (a dozen pixels at least, so
// that the corner axes' letters and the overlay's edges, tinted where the
// translucent box lies over them, do not count).
struct Span {
  int x0 = 1 << 30, x1 = -1;
  int Width() const { return x1 - x0 + 1; }
};

int Rotate_X11_Count(const Picture& p, std::uint32_t colour) {
  int n = 0;
  for (std::uint32_t v : p.pixels) n += v == colour;
  return n;
}

class Rotate_X11 : public x11_session::Demo_Test {
 protected:
  void SetUp() override {
    Start_Demo("rotate", "key: \"F9\" map \"Main: module Rotate\"\n");
    if (IsSkipped() || HasFatalFailure()) return;
    main_ = Top_Level(frame_);
    ASSERT_NE(main_, Window{0});
  }

  static Span Surface_Span(const Picture& p) {
    Span s;
    for (int x = 0; x < p.width; ++x) {
      int n = 0;
      for (int y = 0; y < p.height; ++y) n += Surface_Colour(p.At(x, y));
      if (n < 12) continue;
      s.x0 = std::min(s.x0, x), s.x1 = std::max(s.x1, x);
    }
    return s;
  }

  // The 3D window with a surface shown, once stable, and `ready` of it.
  template <class Ready>
  Picture View(const char* name, Ready ready) {
    return Shown(inner_, name, [&](const Picture& p) { return Surface_Pixels(p) > 200 && ready(p); });
  }

  Window main_ = 0;
};

TEST_F(Rotate_X11, F9OpensTheModeAQuarterTurnPreviewsResetsAndApplies) {
  const Picture before = View("before", [](const Picture&) { return true; });
  const Span start = Surface_Span(before);
  const std::map<Window, Picture> shown_before = Every_Window();

  ASSERT_TRUE(Type_Until_Logged("F9", "--- Entering Rotate Mode ---")) << Log();
  // The panel: a window of panel size, new or changed, with the title box's green.
  const Window panel =
      Changed_Panel(shown_before, 600, 400, [](const Picture& p) { return Rotate_X11_Count(p, Title_Green) > 20; });
  ASSERT_NE(panel, Window{0}) << Log();
  (void)Shown(panel, "panel_opened", [](const Picture& p) { return Rotate_X11_Count(p, Title_Green) > 20; });
  const Picture opened = View("mode_opened", [](const Picture&) { return true; });
  EXPECT_LE(std::abs(Surface_Span(opened).Width() - start.Width()), 2) << "opening turns nothing";

  // The panel as laid out with the default sizes: the four quarter-turn
  // buttons side by side along its top, "Apply transformation" along its
  // bottom.
  int px = 0, py = 0, pw = 0, ph = 0;
  ASSERT_TRUE(session_.Geometry(panel, &px, &py, &pw, &ph));
  const auto row_button = [&](int i) { session_.Click(px + pw * (2 * i + 1) / 8, py + ph / 10); };
  const auto apply = [&] { session_.Click(px + pw / 2, py + ph - ph / 6); };

  // "Y + 90": the preview turns a quarter about y, so the phantom's depth
  // is seen across.
  row_button(1);
  const Picture turned = View("preview_y90", [&](const Picture& p) {
    return std::abs(Surface_Span(p).Width() - start.Width()) > 8;
  });
  const Span preview = Surface_Span(turned);
  EXPECT_GT(std::abs(preview.Width() - start.Width()), 8);

  // "Reset": the preview comes back.
  row_button(3);
  const Picture reset = View("preview_reset", [&](const Picture& p) {
    return std::abs(Surface_Span(p).Width() - start.Width()) <= 2;
  });
  EXPECT_LE(std::abs(Surface_Span(reset).Width() - start.Width()), 2);

  // "Y + 90" and "Apply transformation": the volume is resampled, x and z
  // swapped, and the surface stays turned.
  const std::size_t log_size = Text().size();
  row_button(1);
  (void)View("apply_pending", [&](const Picture& p) { return std::abs(Surface_Span(p).Width() - start.Width()) > 8; });
  apply();
  ASSERT_TRUE(x11_session::Wait_For([&] { return Logged("voxels", Text().find("Rotation: to", log_size)); }, 120))
      << Log();
  int from[3] = {}, to[3] = {};
  const std::string text = Text();
  const auto sizes = [&](const char* head, int out[3]) {
    std::string line = text.substr(text.find(head, log_size));
    line = line.substr(0, line.find('\n'));
    std::string digits;
    for (char c : line) digits += (c >= '0' && c <= '9') ? c : ' ';
    return std::sscanf(digits.c_str(), "%d %d %d", &out[0], &out[1], &out[2]) == 3;
  };
  ASSERT_TRUE(sizes("Rotation: from", from)) << Log();
  ASSERT_TRUE(sizes("Rotation: to", to)) << Log();
  std::printf("the volume turned from %dx%dx%d to %dx%dx%d voxels\n", from[0], from[1], from[2], to[0], to[1], to[2]);
  EXPECT_EQ(to[0], from[2]);
  EXPECT_EQ(to[1], from[1]);
  EXPECT_EQ(to[2], from[0]);
  const Picture applied = View("applied", [&](const Picture& p) {
    return std::abs(Surface_Span(p).Width() - preview.Width()) <= 6;
  });
  EXPECT_LE(std::abs(Surface_Span(applied).Width() - preview.Width()), 6) << "the resampled surface is the preview's";
  const Picture panel_applied = Shown(panel, "panel_applied", [](const Picture& p) { return p.width > 0; });

  // A left drag that starts on the surface turns the pending turn with the
  // track ball: the preview and the panel's angles follow; "Reset" undoes it.
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(session_.Geometry(inner_, &x, &y, &w, &h));
  const Span settled = Surface_Span(applied);
  session_.Move(x + w / 2 + w / 8, y + h / 2);
  session_.Button(1, true);
  for (int i = 1; i <= 6; ++i) session_.Move(x + w / 2 + w / 8, y + h / 2 - i * h / 36);
  session_.Button(1, false);
  const Picture dragged =
      View("dragged", [&](const Picture& p) { return std::abs(Surface_Span(p).Width() - settled.Width()) > 8; });
  EXPECT_GT(std::abs(Surface_Span(dragged).Width() - settled.Width()), 8);
  const Picture panel_dragged =
      Shown(panel, "panel_dragged", [&](const Picture& p) { return !(p == panel_applied); });
  EXPECT_GT(panel_dragged.Count_Differences(panel_applied), 0) << "the angles follow the drag";
  row_button(3);
  const Picture undone =
      View("drag_reset", [&](const Picture& p) { return std::abs(Surface_Span(p).Width() - settled.Width()) <= 2; });
  EXPECT_LE(std::abs(Surface_Span(undone).Width() - settled.Width()), 2);
  EXPECT_TRUE(session_.Running()) << Log();
}

}  // namespace
