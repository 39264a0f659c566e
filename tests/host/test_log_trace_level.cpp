// Ctrl with a digit: the level alone, or the whole report when tracing is
// switched on from 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/startup/log_sink.h"
#include "host/startup/trace_level.h"
#include "host_test_support.h"
#include "support/utilcore/messages.h"
#include "tests/testkit/temp_dir.h"

namespace {

// Sends key codes to Main_Trace_Level and checks the level flag, the trace file and the count of
// OpenGL reports. The fixture puts the trace in a temporary directory and sends messages through
// Main_Log_Sink, so a test can read back what a level change wrote. This counter is global so that
// the report hook needs no capture.
int GL_Reports = 0;

class Trace_Level_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    Kest_Scratch_Dir_Set(dir_.dir().c_str());
    Kest_Trace_File_Set("vorlan_trace.dat");
    Flag_Trace = 0;
    GL_Reports = 0;
    Main_GL_Report = [] { return ++GL_Reports; };
    User_Error_Fct = Main_Log_Sink;
    testing::internal::CaptureStdout();
  }
  // Runs before dir_ is destroyed, so the hooks and file names are let go while the directory
  // still exists.
  void TearDown() override {
    (void)testing::internal::GetCapturedStdout();
    User_Error_Fct = nullptr;
    Main_GL_Report = nullptr;
    Flag_Trace = 0;
    Kest_Scratch_Dir_Set("");
    Kest_Trace_File_Set("");
  }
  std::string Trace() { return hosttest::Read_File(dir_.dir() + "vorlan_trace.dat"); }
  testkit::Temp_Dir dir_;
};

TEST_F(Trace_Level_Test, SwitchingOnFromZeroStartsAFreshTraceWithTheReport) {
  dir_.write("vorlan_trace.dat", "old run\n");
  // The first trace key stands for level 0, so first + 3 asks for level 3.
  Main_Trace_Level(Trace_Key_First + 3);
  EXPECT_EQ(Flag_Trace, 3);
  std::string trace = Trace();
  EXPECT_EQ(trace.find("old run"), std::string::npos);
  for (const char* part : {"===  System info", "Computer Name:  ", "Processor:      ", "===  Open GL Versions",
                           "===  Checking DLL versions: System DLLs", "vorlan_core.dll 6.0 (Rev-3d)",
                           "===  Checking DLL versions: Loaded DLLs"})
    EXPECT_NE(trace.find(part), std::string::npos) << part;
  EXPECT_EQ(GL_Reports, 1);
}

TEST_F(Trace_Level_Test, ChangingALevelThatIsOnOnlyChangesIt) {
  // Starting at 2 makes this a change between two levels that are on, which must not write the
  // report.
  Flag_Trace = 2;
  Main_Trace_Level(Trace_Key_First + 3);
  EXPECT_EQ(Flag_Trace, 3);
  EXPECT_EQ(Trace().find("System info"), std::string::npos);
  Main_Trace_Level(Trace_Key_First);  // Ctrl+0
  EXPECT_EQ(Flag_Trace, 0);
  Main_Trace_Level(Trace_Key_Last + 1);  // not a trace key
  EXPECT_EQ(Flag_Trace, 0);
  EXPECT_EQ(GL_Reports, 0);
}

}  // namespace
