// The look for a device at start-up on machines the test makes up: which
// device is chosen, which are passed over, and what a refusal says.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gpu/access/device_survey.h"
#include "tests/testkit/capture_sink.h"

namespace {

// The made-up machine the fake queries answer from. The defaults give working versions, 1 GiB of
// memory (1 << 30 bytes) and no devices, so a case sets only what differs.
struct Machine {
  bool versions = true;
  std::size_t memory = std::size_t(1) << 30;
  cudaError_t count_error = cudaSuccess;
  std::vector<std::pair<int, int>> revisions;  // major, minor per device
  int unreadable = -1;                         // a device whose properties fail
};
// Shared by the four fakes, which take no context argument. A test that surveys through Fake()
// assigns a fresh Machine first, or settings of an earlier case would carry over.
Machine M;

cudaError_t Version(int* v) {
  *v = 12000;
  // The number is written even on failure, so only the returned code tells the two cases apart.
  return M.versions ? cudaSuccess : cudaErrorInitializationError;
}
cudaError_t Memory(std::size_t* free, std::size_t* total) {
  *free = *total = M.memory;
  return cudaSuccess;
}
cudaError_t Count(int* n) {
  *n = static_cast<int>(M.revisions.size());
  return M.count_error;
}
cudaError_t Properties(cudaDeviceProp* p, int i) {
  // Leaves before p is written or the revision is read, so the caller gets nothing but the error.
  if (i == M.unreadable) return cudaErrorInvalidDevice;
  *p = cudaDeviceProp{};
  std::snprintf(p->name, sizeof p->name, "card %d", i);
  p->major = M.revisions[i].first;
  p->minor = M.revisions[i].second;
  p->warpSize = 32;
  p->maxThreadsPerBlock = 1024;
  return cudaSuccess;
}

// One function serves both version queries, so clearing M.versions makes runtime and driver fail
// together.
Gpu_Device_Query Fake() {
  Gpu_Device_Query q;
  q.runtime_version = q.driver_version = Version;
  q.memory = Memory;
  q.count = Count;
  q.properties = Properties;
  return q;
}

TEST(DeviceSurvey, ChoosesTheFirstUsableDeviceAndPassesOverOldOnes) {
  // The skipped column counts only devices below 3.0. With {2, 1} and {7, 5}, device 0 is skipped
  // and device 1 chosen. An unreadable device 0 leaves the count at 0, and the {3, 0} behind it
  // sits exactly on the limit and still qualifies.
  const struct {
    const char* why;
    std::vector<std::pair<int, int>> revisions;
    int unreadable;
    int chosen;
    int skipped;
  } table[] = {
      {"one good device", {{5, 0}}, -1, 0, 0},
      {"an old card beside a good one does not end the run", {{2, 1}, {7, 5}}, -1, 1, 1},
      {"a device whose properties cannot be read is passed over", {{6, 1}, {3, 0}}, 0, 1, 0},
      {"only old cards", {{2, 1}, {1, 3}}, -1, -1, 2},
      {"no device at all", {}, -1, -1, 0},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.why);
    testkit::Capture_Sink sink;
    M = Machine{};
    M.revisions = row.revisions;
    M.unreadable = row.unreadable;
    Gpu_Device_Choice choice;
    EXPECT_EQ(Gpu_Device_Survey(Fake(), &choice), row.chosen);
    EXPECT_EQ(choice.device, row.chosen);
    EXPECT_EQ(choice.skipped, row.skipped);
    EXPECT_TRUE(sink.contains(Level_Report, "Looking for CUDA graphic cards..."));
    EXPECT_TRUE(sink.contains(Level_Report, "    This system support CUDA operations"));
    if (row.skipped > 0) {
      EXPECT_TRUE(sink.contains(Level_Warning, "is below 3.0: this device is not used"));
    }
  }
}

TEST(DeviceSurvey, RefusalTextsSayWhy) {
  char text[512];
  // No driver: the versions fail, so the memory counts as none.
  testkit::Capture_Sink sink;
  M = Machine{};
  M.versions = false;
  M.revisions = {{5, 0}};
  Gpu_Device_Choice choice;
  EXPECT_EQ(Gpu_Device_Survey(Fake(), &choice), -1);
  EXPECT_FALSE(choice.memory);
  Gpu_Device_Refusal_Text(choice, text, sizeof text);
  // Compares the whole text: the 5.0 card present here must not add a line about its version.
  EXPECT_EQ(std::string(text),
            "This program work with GPU acceleration.\n\nIn order to run, you need a graphic card\nthat contain the "
            "NVidia chipset and support\nat least CUDA 3.0 operations.");

  M = Machine{};
  M.revisions = {{2, 1}};
  EXPECT_EQ(Gpu_Device_Survey(Fake(), &choice), -1);
  Gpu_Device_Refusal_Text(choice, text, sizeof text);
  // Here the text goes on after the fixed part and names the revision of the card that was too
  // old.
  EXPECT_NE(std::string(text).find("operations.\n\nYour card only support CUDA 2.1"), std::string::npos);

  // A device count that fails is told apart: it is a device error.
  M = Machine{};
  M.count_error = cudaErrorNoDevice;
  EXPECT_EQ(Gpu_Device_Survey(Fake(), &choice), -1);
  // The fake reports zero devices as well, so the kept error is what separates this from a machine
  // without cards.
  EXPECT_EQ(choice.count_error, cudaErrorNoDevice);
}

TEST(DeviceSurvey, RefusalEndsTheProgramWithAFailureCode) {
  M = Machine{};
  M.revisions = {{2, 1}};
  Gpu_Device_Choice choice;
  {
    testkit::Capture_Sink sink;
    (void)Gpu_Device_Survey(Fake(), &choice);
  }
  // The empty pattern accepts any output, so only the exit code is checked.
  EXPECT_EXIT(Gpu_Device_Refuse(choice), testing::ExitedWithCode(Gpu_Device_Refused_Exit_Code), "");
}

TEST(DeviceSurvey, TheCpuDeviceQualifies) {
  testkit::Capture_Sink sink;
  Gpu_Device_Choice choice;
  // A default-constructed query, with none of the fakes set, must find device 0 by itself.
  EXPECT_EQ(Gpu_Device_Survey(Gpu_Device_Query{}, &choice), 0);
  EXPECT_TRUE(choice.memory);
#if !defined(VORLAN_CUDA)
  EXPECT_TRUE(sink.contains(Level_Report, "CPU device"));
#endif
}

}  // namespace
