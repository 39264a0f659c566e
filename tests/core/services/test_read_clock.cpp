// The read clock's trace lines: which read line starts it, which frames and
// which surface build it reports, each once, and silence with the trace off.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/services/read_clock.h"
#include "core/services/read_run.h"
#include "support/utilcore/messages.h"
#include "tests/testkit/capture_sink.h"

namespace {

class Read_Clock_Lines : public ::testing::Test {
 protected:
  void SetUp() override { Flag_Trace = 1; }
  void TearDown() override { Flag_Trace = trace_; }

  // The clock's lines said so far, without their figures: the words before
  // the milliseconds.
  std::vector<std::string> Said() const {
    std::vector<std::string> out;
    for (const testkit::Message& m : sink_.messages()) {
      if (m.text.rfind("Read clock: ", 0) != 0) continue;
      EXPECT_EQ(m.level, Level_Trace) << m.text;
      std::size_t end = m.text.find(" ms after the read line");
      EXPECT_NE(end, std::string::npos) << m.text;
      if (end == std::string::npos) continue;
      while (end > 0 && (m.text[end - 1] == ' ' || (m.text[end - 1] >= '0' && m.text[end - 1] <= '9'))) --end;
      out.push_back(m.text.substr(0, end));
    }
    return out;
  }

  const std::int8_t trace_ = Flag_Trace;
  testkit::Capture_Sink sink_;
};

TEST_F(Read_Clock_Lines, EachWindowAndTheSurfaceOnceAfterTheReadPutItsImages) {
  {
    const Read_Clock_Scope line;  // "read: script", whose file's lines run inside
    Read_Clock_Frame(1, true, false);  // before any image: what was there before
    {
      Read_Run_Scope run;
      const Read_Clock_Scope inner;  // a line of the run starts nothing
      Read_Clock_Data();
      run.File_Done(false);
    }
  }
  EXPECT_EQ(Said(), std::vector<std::string>{"Read clock: files read"});
  EXPECT_TRUE(Read_Clock_Surface_Awaited());
  Read_Clock_Frame(2, false, false);  // the splash is not the series
  Read_Clock_Frame(2, true, false);
  Read_Clock_Frame(2, true, false);
  Read_Clock_Frame(1, true, true);  // objects, but no surface of this read yet
  Read_Clock_Surface(1234);
  EXPECT_FALSE(Read_Clock_Surface_Awaited());
  Read_Clock_Surface(99);  // a later build
  Read_Clock_Frame(2, true, false);  // a 2D window draws no surface
  Read_Clock_Frame(1, true, false);  // a 3D frame without the objects
  Read_Clock_Frame(1, true, true);
  Read_Clock_Frame(1, true, true);
  Read_Clock_Frame(0, true, true);   // no such window
  Read_Clock_Frame(65, true, true);  // beyond those followed
  const std::vector<std::string> expected = {"Read clock: files read", "Read clock: window 2 first frame",
                                             "Read clock: window 1 first frame",
                                             "Read clock: surface ready", "Read clock: window 1 surface drawn"};
  EXPECT_EQ(Said(), expected);
  bool counted = false;
  for (const testkit::Message& m : sink_.messages())
    counted = counted || m.text.find("after the read line (1234 triangles)") != std::string::npos;
  EXPECT_TRUE(counted);

  // A new read starts over: every window reports again.
  sink_.clear();
  {
    const Read_Clock_Scope line;
    Read_Clock_Data();
  }
  Read_Clock_Frame(2, true, false);
  Read_Clock_Surface(5);
  EXPECT_EQ(Said(), (std::vector<std::string>{"Read clock: files read", "Read clock: window 2 first frame",
                                               "Read clock: surface ready"}));
}

// A read line that read nothing (a script of settings, run while the
// series builds) says nothing and leaves the read followed alone.
TEST_F(Read_Clock_Lines, AReadWithoutImagesLeavesTheReadFollowed) {
  { const Read_Clock_Scope settings; }
  EXPECT_FALSE(Read_Clock_Surface_Awaited());
  Read_Clock_Data();  // outside any read line: not a read
  Read_Clock_Frame(1, true, true);
  EXPECT_TRUE(Said().empty());
  {
    const Read_Clock_Scope line;
    Read_Clock_Data();
  }
  Read_Clock_Frame(2, true, false);
  { const Read_Clock_Scope settings; }
  Read_Clock_Frame(3, true, false);
  Read_Clock_Surface(7);
  EXPECT_EQ(Said(), (std::vector<std::string>{"Read clock: files read", "Read clock: window 2 first frame",
                                               "Read clock: window 3 first frame", "Read clock: surface ready"}));
}

TEST_F(Read_Clock_Lines, NothingWhileTheTraceIsOff) {
  Flag_Trace = 0;
  {
    const Read_Clock_Scope line;
    Read_Clock_Data();
  }
  Flag_Trace = 1;  // turned on after the read line: that read stays untimed
  EXPECT_FALSE(Read_Clock_Surface_Awaited());
  Read_Clock_Frame(1, true, true);
  Read_Clock_Surface(10);
  EXPECT_TRUE(Said().empty());
}

}  // namespace
