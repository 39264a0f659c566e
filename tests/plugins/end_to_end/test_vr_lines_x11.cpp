// The headset modes' script lines and their errors by hand: the real
// program on its own X server with the demo series, both headset modes
// loaded. Lines typed into the console that a module answers (its help, a
// word of the volume mode) are not also reported as a syntax error, while a
// line nobody takes still is; and a headset scene with a line the
// simulated headset refuses names that line and the reason in the error box
// of the mode's opening. It waits on the program's reports and on the box,
// never on time. The program's output and the box are kept in the build
// folder (test-artefacts/vr_lines/).
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <set>
#include <string>

#include "tests/plugins/end_to_end/demo_test.h"
#include "tests/plugins/end_to_end/vr_demo_test.h"
#include "tests/plugins/end_to_end/x11_session.h"

namespace {

using x11_session::Picture;

constexpr char Lines_Mistake[] = "Syntax error";

class Vr_Lines_X11 : public vr_demo::Vr_Demo_Test {
 protected:
  // How often `text` occurs in the output after `from`.
  std::size_t Count_From(const std::string& text, std::size_t from) const {
    const std::string log = Text();
    std::size_t n = 0;
    for (std::size_t at = log.find(text, from); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }
};

TEST_F(Vr_Lines_X11, LinesAModuleAnswersAreNotReportedAsMistakes) {
  Start_Vr_Demo("vr_lines", vr_demo::Resting_Scene, nullptr, "");
  if (IsSkipped() || HasFatalFailure()) return;
  struct Case {
    const char* line;
    const char* answer;  // what the program writes for it ("" for nothing)
  } const cases[] = {
      {"VR: help", "VR: handedness"},       // the sculpting mode's help
      {"VR: ?", "VR: camera resolution"},   // the volume mode's help
      {"VR:", "VR: edit"},                  // no argument asks for the help
      {"VR: camera fov 60", ""},            // the volume mode's own words
      {"VR: measure off", ""},
      {"VR: camera room on", ""},
      {"VR: mirror 1", ""},                 // the sculpting mode's own word
      {"Undo: help", ""},                   // another module's help
      {"main: help", "main commands"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::size_t from = Text().size();
    Line(c.line);
    // A line nobody takes after it: the program answers the lines in
    // order, so its report closes what the first one gave.
    const std::string mark = "nobody" + std::to_string(n++);
    Line("VR: " + mark);
    ASSERT_TRUE(x11_session::Wait_For([&] { return Logged("vr: " + mark, from); }, 60)) << Log();
    if (c.answer[0] != '\0') {
      EXPECT_TRUE(Logged(c.answer, from)) << Log();
    }
    EXPECT_EQ(Count_From(Lines_Mistake, from), 1u) << "only the line nobody takes\n" << Log();
  }
}

// A scene whose second frame goes back: the simulated headset refuses it
// when the mode starts the runtime, and the box says where and why.
TEST_F(Vr_Lines_X11, AHeadsetSceneThatCannotBeReadIsNamedInTheBox) {
  Start_Vr_Demo("vr_lines_scene", "frame 10\nhead 0 0 0 0 0 0 1\nframe 5\n", nullptr,
                "@vr = main: module \"Edit VR\"\nkey: \"F9\" map \"@vr\"\n");
  if (IsSkipped() || HasFatalFailure()) return;
  std::set<Window> before;
  for (Window w : session_.Stacking())
    if (session_.Viewable(w)) before.insert(w);
  ASSERT_TRUE(Type_Until_Logged("F9", "Failed in ovr_Initialize")) << Log();
  // The box's text is what the console copy of the error holds.
  EXPECT_TRUE(x11_session::Wait_For(
      [&] { return Logged("Failed in ovr_Initialize\nthe headset script " + scene_ + ", line 3: frames must not go back"); },
      60))
      << Log();
  Window box = 0;
  ASSERT_TRUE(x11_session::Wait_For(
      [&] {
        for (Window w : session_.Stacking())
          if (session_.Viewable(w) && before.count(w) == 0 && session_.Transient_For(w) != 0) box = w;
        return box != 0;
      },
      60))
      << Log();
  const Picture shown = Shown(box, "scene_error_box", [](const Picture& p) { return p.Count_Other_Than(0xE0E0E0) > 200; });
  int w = 0, h = 0, x = 0, y = 0;
  ASSERT_TRUE(session_.Geometry(box, &x, &y, &w, &h));
  session_.Move(x + w / 2, y + h / 2);
  session_.Key("Return", true);
  session_.Key("Return", false);
  EXPECT_TRUE(x11_session::Wait_For([&] { return !session_.Viewable(box); }, 60)) << Log();
  EXPECT_TRUE(session_.Running()) << Log();
}

}  // namespace
