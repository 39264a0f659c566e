// The device as callers see it before any work: one device, its properties,
// versions, events and error texts.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/device/device_config.h"
#include "platform/device/device_runtime.h"

namespace {

// Queries the device through the cuda calls without allocating memory or launching work. The tests
// check the reported limits and versions, the default memory total, event timing and error texts.
// They use no fixture, so each sets up what it needs, and the one that changes the shared memory
// total leaves it at the default.
TEST(Runtime, OneDeviceWithTheLimitsTheGpuCodeExpects) {
  int count = 0;
  ASSERT_EQ(cudaGetDeviceCount(&count), cudaSuccess);
  EXPECT_EQ(count, 1);
  int device = -1;
  ASSERT_EQ(cudaGetDevice(&device), cudaSuccess);
  EXPECT_EQ(device, 0);
  cudaDeviceProp prop{};
  ASSERT_EQ(cudaGetDeviceProperties(&prop, 0), cudaSuccess);
  EXPECT_NE(std::string(prop.name).find("CPU"), std::string::npos);
  EXPECT_GE(prop.major * 10 + prop.minor, 30);
  EXPECT_EQ(prop.warpSize, 32);
  EXPECT_EQ(prop.maxThreadsPerBlock, 1024);
  EXPECT_EQ(prop.maxGridSize[0], 2147483647);
  EXPECT_EQ(prop.maxGridSize[1], 65535);
  EXPECT_EQ(prop.totalGlobalMem, Device_Memory_Total());
  EXPECT_EQ(cudaGetDeviceProperties(&prop, 1), cudaErrorInvalidDevice);
  int rt = 0, drv = 0;
  ASSERT_EQ(cudaRuntimeGetVersion(&rt), cudaSuccess);
  ASSERT_EQ(cudaDriverGetVersion(&drv), cudaSuccess);
  EXPECT_GT(rt, 0);
  EXPECT_GE(drv, rt);
}

TEST(Runtime, DefaultTotalIsTwoGibibytes) {
  Device_Memory_Total_Set(0);
  // The variable can override the default, so the 2 GiB figure is checked only when it is unset.
  if (std::getenv("VORLAN_DEVICE_MEMORY_MB") == nullptr) {
    EXPECT_EQ(Device_Memory_Total(), std::size_t{2} << 30);
  }
}

TEST(Runtime, EventsMeasureElapsedTime) {
  cudaEvent_t start = nullptr, stop = nullptr;
  ASSERT_EQ(cudaEventCreate(&start), cudaSuccess);
  ASSERT_EQ(cudaEventCreate(&stop), cudaSuccess);
  float ms = -1.0f;
  // Neither event has been recorded yet, so there is no time to measure and the call must refuse
  // them.
  EXPECT_EQ(cudaEventElapsedTime(&ms, start, stop), cudaErrorInvalidResourceHandle);
  ASSERT_EQ(cudaEventRecord(start, nullptr), cudaSuccess);
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  ASSERT_EQ(cudaEventRecord(stop, nullptr), cudaSuccess);
  ASSERT_EQ(cudaEventSynchronize(stop), cudaSuccess);
  ASSERT_EQ(cudaEventElapsedTime(&ms, start, stop), cudaSuccess);
  // sleep_for waits at least the time asked, so 3 ms is a firm lower bound; an upper one would
  // depend on machine load.
  EXPECT_GE(ms, 3.0f);
  EXPECT_EQ(cudaEventDestroy(start), cudaSuccess);
  EXPECT_EQ(cudaEventDestroy(stop), cudaSuccess);
}

TEST(Runtime, EveryErrorHasAText) {
  // 12345 stands for a code outside the named ones, which must still give a non-empty text rather
  // than null.
  for (cudaError_t e : {cudaSuccess, cudaErrorMemoryAllocation, cudaErrorLaunchFailure, cudaErrorInvalidValue,
                        static_cast<cudaError_t>(12345)}) {
    ASSERT_NE(cudaGetErrorString(e), nullptr);
    EXPECT_GT(std::string(cudaGetErrorString(e)).size(), 0u);
  }
  EXPECT_STREQ(cudaGetErrorString(cudaErrorMemoryAllocation), "out of memory");
}

}  // namespace
