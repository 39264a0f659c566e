// The 3D scene tools by hand: the real program on its own X server with the
// demo series, window 1 the 3D view. A "Background:" line typed into the
// console turns the top-left corner of the 3D window's background red; the
// volume rendering tool opened with "main: tool" shows, in the tool window,
// the ray-cast picture of that view: the same red corner of the background
// gradient around the body, inside the white frame of the export size.
// Screenshots are kept in the build folder (test-artefacts/scene3d/).
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdint>
#include <string>

#include "tests/plugins/end_to_end/demo_test.h"
#include "tests/plugins/end_to_end/x11_session.h"

namespace {

using x11_session::Picture;

int Red(std::uint32_t v) { return int(v >> 16) & 0xFF; }
int Green(std::uint32_t v) { return int(v >> 8) & 0xFF; }
int Blue(std::uint32_t v) { return int(v) & 0xFF; }
bool Strong_Red(std::uint32_t v) { return Red(v) > 200 && Green(v) < 60 && Blue(v) < 80; }
bool White(std::uint32_t v) { return (v & 0xFFFFFF) == 0xFFFFFF; }

int Count(const Picture& p, bool (*test)(std::uint32_t)) {
  int n = 0;
  for (std::uint32_t v : p.pixels) n += test(v) ? 1 : 0;
  return n;
}

class Scene3D_X11 : public x11_session::Demo_Test {
 protected:
  void SetUp() override {
    Start_Demo("scene3d", "window: split 395 372\n");
    if (IsSkipped() || HasFatalFailure()) return;
  }
  void Line(const std::string& line) {
    ASSERT_NE(x11_session::Console_Focused(session_), Window{0}) << Log();
    session_.Type(line, true);
  }
};

TEST_F(Scene3D_X11, BackgroundLineAndVolumeRenderingPreview) {
  if (IsSkipped() || HasFatalFailure()) return;
  // The default background: blue at the top, darker blue at the bottom.
  const Picture before = Shown(inner_, "before", [](const Picture& p) {
    return p.width > 20 && Blue(p.At(2, 2)) > 120 && Red(p.At(2, 2)) < 40 && p.Count_Other_Than(p.At(2, 2)) > 2000;
  });
  EXPECT_GT(Blue(before.At(2, 2)), Blue(before.At(2, before.height - 3)));

  Line("Background: top left 255 0 0");
  const Picture red = Shown(inner_, "background", [](const Picture& p) { return p.width > 20 && Strong_Red(p.At(2, 2)); });
  EXPECT_FALSE(Strong_Red(red.At(red.width - 3, 2))) << "the top-right corner keeps its colour";
  EXPECT_GT(red.Count_Differences(before), 1000);

  Line("main: tool \"Volume Rendering\"");
  const Window tools = session_.Find("Vorlan-5 Tool Controls", 30);
  ASSERT_NE(tools, Window{0}) << Log();
  Window panel = 0;
  Picture preview;
  // The panel with the preview: the background's red corner and the white
  // export frame, around the body drawn by the rays.
  ASSERT_TRUE(x11_session::Wait_For(
      [&] {
        for (Window w : session_.Children(tools)) {
          if (!session_.Viewable(w)) continue;
          const Picture p = session_.Grab(w);
          if (p.width > 50 && Count(p, Strong_Red) > 100 && Count(p, White) > 200) {
            panel = w;
            preview = p;
            return true;
          }
        }
        return false;
      },
      90))
      << Log();
  EXPECT_TRUE(preview.Save_Png(Artefacts() + "volume_rendering.png"));
  Shown(inner_, "after", [](const Picture& p) { return p.width > 20; });
}

}  // namespace
