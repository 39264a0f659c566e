// A device failure ends the process through the fatal path: the text, the
// emergency save, a non-zero exit code.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "gpu/access/access_hold.h"
#include "gpu/access/cuda_fatal.h"
#include "gpu/access/gpu_version.h"
#include "gpu/access/scan.h"
#include "platform/device/device_config.h"
#include "support/utilcore/util_hooks.h"
#include "tests/testkit/capture_sink.h"

namespace {

void Crash_Save() { std::fputs("emergency save ran\n", stderr); }

TEST(FatalDeathTest, ForcedDeviceFailureEndsTheProcessWithNonZeroCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Util_Cuda_Crash = Crash_Save;
        std::vector<unsigned> host(1000, 1u);
        unsigned* d = nullptr;
        if (cudaMalloc(reinterpret_cast<void**>(&d), 4000) != cudaSuccess) std::_Exit(99);
        Access_Cuda_Hold gpu_hold("Fatal_Test");
        Device_Fail_Next(cudaErrorLaunchFailure);
        (void)Cuda_Scan(d, 1000);
        std::_Exit(0);  // not reached
      },
      ::testing::ExitedWithCode(Cuda_Fatal_Exit_Code),
      "Sorry, but I can not recover from this:(.|\n)*unspecified launch failure(.|\n)*cudaMalloc\\[d_Src\\](.|\n)*"
      "emergency save ran");
}

TEST(FatalDeathTest, RunningOutOfDeviceMemoryEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        unsigned* d = nullptr;
        if (cudaMalloc(reinterpret_cast<void**>(&d), 4 * 200) != cudaSuccess) std::_Exit(99);
        Device_Memory_Total_Set(2048);  // the scan's buffers no longer fit
        (void)Cuda_Scan(d, 200);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(Cuda_Fatal_Exit_Code), "out of memory(.|\n)*cudaMalloc\\[d_");
}

TEST(FatalText, HasTheFixedLinesAndStaysBounded) {
  char text[1024];
  Cuda_Fatal_Text(text, sizeof text, cudaErrorMemoryAllocation, "cudaMalloc[d_Src]", "/src/gpu/scan.cpp", 42);
  EXPECT_STREQ(text,
               "Sorry, but I can not recover from this:\n\"\xF1out of memory\xF0\"\n \nIn     \x01"
               "cudaMalloc[d_Src]\x02\nfile:  \x01scan\x02\nline: \x01"
               "42\x02\n \n\xF1Please contact Kestrovane for more assistance");
  const std::string long_label(5000, 'x');
  std::memset(text, 'Z', sizeof text);
  Cuda_Fatal_Text(text, sizeof text, cudaErrorLaunchFailure, long_label.c_str(), "f.cu", 1);
  EXPECT_EQ(std::strlen(text), sizeof text - 1);
  // A label full of conversions is text, not a format.
  Cuda_Fatal_Text(text, sizeof text, cudaErrorLaunchFailure, "%s%n%x", nullptr, 1);
  EXPECT_NE(std::string(text).find("%s%n%x"), std::string::npos);
}

// The log keeps the reason on one line, before anything is shown.
TEST(FatalText, TheLogLineHoldsTheErrorTheStepTheModuleAndTheLine) {
  char line[1024];
  Cuda_Fatal_Log_Line(line, sizeof line, cudaErrorMemoryAllocation, "cudaMalloc[Cuda_Org_Data]",
                      "/src/gpu/dispatch/update_load.cpp", 321);
  EXPECT_STREQ(line,
               "Sorry, but I can not recover from this: \"out of memory\" In cudaMalloc[Cuda_Org_Data] file: "
               "update_load line: 321");
  Cuda_Fatal_Log_Line(line, sizeof line, cudaErrorLaunchFailure, "two\nlines", nullptr, 1);
  EXPECT_EQ(std::string(line).find('\n'), std::string::npos) << line;
}

int Shown_On_Stderr(const char*, const char*, const char* text, short, short) {
  std::fprintf(stderr, "shown: %.39s\n", text);
  return 0;
}

TEST(FatalDeathTest, TheReasonIsInTheLogBeforeTheMessageIsShown) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Cuda_Fatal_Message = Shown_On_Stderr;
        Device_Fail_Next(cudaErrorMemoryAllocation);
        void* block = nullptr;
        CUDA_FATAL_CHECK(cudaMalloc(&block, 16), "cudaMalloc[logged]");
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(Cuda_Fatal_Exit_Code),
      "ERRLOG: +Sorry, but I can not recover from this: \"out of memory\" In cudaMalloc\\[logged\\] file: "
      "test_fatal line: [0-9]+\n(.|\n)*shown: Sorry, but I can not recover from this:");
}

// Once nobody can answer, the end is bounded: a save (or a carried call)
// that never returns no longer keeps the program alive. The bound counts
// from the signal, not from the failure: a failure that comes when the
// bound is used up ends the program at once, not a whole bound later. (The
// child's own guard, far beyond "at once", only keeps a bound counted from
// the failure from hanging the test.)
void Save_That_Never_Ends() {
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}
long long Nobody_For_Ms = 0;
long long Nobody_Answers_For() { return Nobody_For_Ms; }

TEST(FatalDeathTest, OnceNobodyCanAnswerTheEndComesWithinItsBoundCountedFromTheSignal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* why;
    long long nobody_for_ms;
    unsigned bound_ms;
  } rows[] = {
      {"the signal came with the failure: the end a bound later", 0, 300},
      {"the signal came a minute before: the bound is used up", 60000, 60000},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EXIT(
        {
          Nobody_For_Ms = row.nobody_for_ms;
          Cuda_Fatal_Unattended_For_Ms = Nobody_Answers_For;
          Cuda_Fatal_Unattended_Bound_Ms = row.bound_ms;
          Util_Cuda_Crash = Save_That_Never_Ends;
          std::thread([] {
            std::this_thread::sleep_for(std::chrono::seconds(30));
            std::fputs("the end waited for a bound counted from the failure\n", stderr);
            std::_Exit(97);
          }).detach();
          Device_Fail_Next(cudaErrorLaunchFailure);
          void* block = nullptr;
          CUDA_FATAL_CHECK(cudaMalloc(&block, 16), "cudaMalloc[bounded]");
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(Cuda_Fatal_Exit_Code), "nobody could answer, and the end took too long");
  }
}

TEST(FatalText, DefaultMessageGoesToTheSinkAtLevelOne) {
  testkit::Capture_Sink sink;
  EXPECT_EQ(Cuda_Fatal_Message, &Cuda_Fatal_Message_Default);
  (void)Cuda_Fatal_Message("ERROR!", "CUDA Error", "text of the failure", 550, 220);
  EXPECT_TRUE(sink.contains(1, "text of the failure"));
}

TEST(Version, AnswersTheExactVersionAndTheBanner) {
  EXPECT_STREQ(Get_Version_Gpu_Access("21.7"), "21.7");
  EXPECT_EQ(Get_Version_Gpu_Access("21.70"), nullptr);
  EXPECT_EQ(Get_Version_Gpu_Access("21."), nullptr);
  EXPECT_EQ(Get_Version_Gpu_Access(""), nullptr);
  const char* banner = Get_Version_Gpu_Access(nullptr);
  ASSERT_NE(banner, nullptr);
  EXPECT_NE(std::string(banner).find("gpu_access 21.7"), std::string::npos);
}

}  // namespace
