// A large series' way to the screen, by hand, on the real program in the
// four-window layout `make run` uses (window 1 the 3D view, windows 2 to 4
// the GPU volume's slices): the 512 x 512 x 300 phantom read through its
// script's read line typed in the console, then thresholded to its bones.
// The program's own read clock says, at trace level 1, when the files were
// read, when each window showed the series first, when the first surface
// was built and when the 3D window drew it, each in milliseconds after the
// read line; the test
// waits for those lines and checks that they are all there, once each, in
// the order of their times, and in the order cause and effect impose. It
// sets no limit on the times: they are the program's figures, printed here
// and kept with the screenshots in build/test-artefacts/read_clock/.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/plugins/end_to_end/demo_home.h"
#include "tests/plugins/end_to_end/demo_test.h"
#include "tests/plugins/end_to_end/x11_session.h"
#include "tools/phantom/phantom.h"

namespace {

using x11_session::Picture;

// `make run`'s four windows, and nothing read at start: the test reads.
constexpr char Read_Clock_Layout[] = "window: split 395 372\n";
constexpr int Read_Clock_Windows = 4;

// One line of the program's read clock.
struct Clock_Line {
  enum Kind { Files_Read, First_Frame, Surface_Ready, Surface_Drawn, Other };
  std::string text;  // from "Read clock:" to the end of the line
  Kind kind = Other;
  int window = 0;
  double ms = -1.0;
  unsigned triangles = 0;
};

std::vector<Clock_Line> Clock_Lines(const std::string& log) {
  std::vector<Clock_Line> out;
  for (std::size_t at = log.find("Read clock: "); at != std::string::npos; at = log.find("Read clock: ", at + 1)) {
    Clock_Line c;
    c.text = log.substr(at, log.find('\n', at) - at);
    while (!c.text.empty() && c.text.back() == ' ') c.text.pop_back();
    const char* t = c.text.c_str();
    if (std::sscanf(t, "Read clock: files read %lf ms", &c.ms) == 1) {
      c.kind = Clock_Line::Files_Read;
    } else if (std::sscanf(t, "Read clock: window %d first frame %lf ms", &c.window, &c.ms) == 2) {
      c.kind = Clock_Line::First_Frame;
    } else if (std::sscanf(t, "Read clock: surface ready %lf ms after the read line (%u triangles)", &c.ms,
                           &c.triangles) == 2) {
      c.kind = Clock_Line::Surface_Ready;
    } else if (std::sscanf(t, "Read clock: window %d surface drawn %lf ms", &c.window, &c.ms) == 2) {
      c.kind = Clock_Line::Surface_Drawn;
    } else {
      ADD_FAILURE() << "a read clock line of another form: " << c.text;
    }
    out.push_back(c);
  }
  return out;
}

// The line of `kind` (and `window`, where it names one), or nullptr.
const Clock_Line* Clock_Line_Of(const std::vector<Clock_Line>& lines, Clock_Line::Kind kind, int window = 0) {
  for (const Clock_Line& c : lines)
    if (c.kind == kind && c.window == window) return &c;
  return nullptr;
}

bool Clock_Complete(const std::vector<Clock_Line>& lines) {
  for (int w = 1; w <= Read_Clock_Windows; ++w)
    if (Clock_Line_Of(lines, Clock_Line::First_Frame, w) == nullptr) return false;
  return Clock_Line_Of(lines, Clock_Line::Files_Read) != nullptr &&
         Clock_Line_Of(lines, Clock_Line::Surface_Ready) != nullptr &&
         Clock_Line_Of(lines, Clock_Line::Surface_Drawn, 1) != nullptr;
}

class Read_Clock_X11 : public x11_session::Demo_Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Demo_Setup("read_clock", Read_Clock_Layout, size_, false));
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(Start_Program());
    main_ = Top_Level(frame_);
    ASSERT_NE(main_, Window{0});
    ASSERT_NE(session_.Find("Window " + std::to_string(Read_Clock_Windows), 30), Window{0}) << Log();
  }

  const phantom::Size size_ = x11_session::Long_Series();
  Window main_ = 0;
};

TEST_F(Read_Clock_X11, ReadLineToEveryWindowAndTheSurface) {
  std::string line;
  ASSERT_TRUE(phantom::Read_Line(dir_.dir() + "series/" + phantom::Script_Name, &line));
  // The series' script, read as one read: "read: script", not its lines.
  line.replace(0, std::string("read: image").size(), "read: script");
  Line(line);

  // The program's own lines, waited for (a slow machine takes longer).
  std::vector<Clock_Line> lines;
  ASSERT_TRUE(x11_session::Wait_For(
      [&] {
        lines = Clock_Lines(Text());
        return Clock_Complete(lines);
      },
      900))
      << Log();
  const Picture body = Shown(inner_, "1_surface_3d", [](const Picture& p) { return Surface_Pixels(p) > 2000; }, 0.8);
  (void)Shown(main_, "1_read", [](const Picture& p) { return p.width > 0; });
  lines = Clock_Lines(Text());

  std::string said;
  for (const Clock_Line& c : lines) said += c.text + "\n";
  std::printf("The program's read clock (%dx%dx%d):\n%s", size_.nx, size_.ny, size_.nz, said.c_str());
  std::ofstream(Artefacts() + "read_clock.txt") << said;

  // Each once, positive, in the order of their times.
  ASSERT_EQ(lines.size(), std::size_t(Read_Clock_Windows + 3)) << said;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_GT(lines[i].ms, 0.0) << lines[i].text;
    if (i > 0) {
      EXPECT_LE(lines[i - 1].ms, lines[i].ms) << said;
    }
  }
  const Clock_Line* read = Clock_Line_Of(lines, Clock_Line::Files_Read);
  const Clock_Line* ready = Clock_Line_Of(lines, Clock_Line::Surface_Ready);
  const Clock_Line* drawn = Clock_Line_Of(lines, Clock_Line::Surface_Drawn, 1);
  const Clock_Line* first_3d = Clock_Line_Of(lines, Clock_Line::First_Frame, 1);
  ASSERT_TRUE(read != nullptr && ready != nullptr && drawn != nullptr && first_3d != nullptr);
  EXPECT_GT(ready->triangles, 1000u);
  // The surface is built from the files read, and drawn after it is built;
  // a window shows the series before (or as) it shows its surface.
  EXPECT_LT(read->ms, ready->ms);
  EXPECT_LT(ready->ms, drawn->ms);
  EXPECT_LE(first_3d->ms, drawn->ms);

  // The threshold takes the bones out of the body.
  Line("main: module Threshold");
  Line("Filter: value 0");
  Line("Threshold: value " + std::to_string(phantom::Bone_Threshold_Stored));
  (void)Shown(
      inner_, "2_bones_3d",
      [&](const Picture& p) { return Surface_Pixels(p) > 200 && Surface_Pixels(p) < Surface_Pixels(body) * 9 / 10; },
      0.8);
  (void)Shown(main_, "2_bones", [](const Picture& p) { return p.width > 0; });
  // A threshold is no read: the clock says nothing more.
  EXPECT_EQ(Clock_Lines(Text()).size(), lines.size());
}

}  // namespace
