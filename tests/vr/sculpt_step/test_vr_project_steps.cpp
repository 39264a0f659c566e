// The projection page's two whole-volume steps on the CPU device: the burn
// raises only projected grey levels below the threshold, the clear takes
// exactly the bits asked for, both leave an empty volume alone and both wait
// for the GPU lock another thread holds.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

#include "gpu/access/access_hold.h"
#include "tests/vr/sculpt_step/sculpt_step_world.h"
#include "vr/modes/sculpt/kernels/vr_project.h"

namespace {

TEST(Vr_Project_Steps, BurnRaisesOnlyProjectedGreysBelowTheThreshold) {
  struct Burn_Case {
    const char* why;
    std::uint8_t label;
    float grey, after;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Burn_Case cases[] = {
      {"projected, below", 0x08, 40.0f, 100.0f},
      {"projected, at the threshold", 0x08, 100.0f, 100.0f},
      {"projected, above: never lowered", 0x08, 180.0f, 180.0f},
      {"projected among other states", 0x5D, -3.0f, 100.0f},
      {"no projection mark", 0x77, 40.0f, 40.0f},
      {"empty label", 0x00, 40.0f, 40.0f},
      {"a grey that does not compare stays", 0x08, nan, nan},
  };
  constexpr int n = 4;  // 64 voxels: the cases repeat over them
  vrsculpt::Step_World world(n);
  for (std::size_t i = 0; i < world.Car_Nb(); ++i) {
    const Burn_Case& c = cases[i % std::size(cases)];
    world.car_tag[i] = c.label;
    world.car_gli[i] = c.grey;
  }
  world.Upload();
  world.w.flag = 0;
  Cuda_Project_Burn();
  const std::vector<float> grey = world.Car_Greys();
  for (std::size_t i = 0; i < grey.size(); ++i) {
    const Burn_Case& c = cases[i % std::size(cases)];
    if (std::isnan(c.after))
      EXPECT_TRUE(std::isnan(grey[i])) << c.why;
    else
      EXPECT_EQ(grey[i], c.after) << c.why << " at " << i;
  }
  EXPECT_EQ(world.Car_Tags(), world.car_tag) << "the labels are not touched";
  EXPECT_EQ(world.w.flag & 0x11u, 0x11u) << "grey levels unsaved, host copy due";
}

TEST(Vr_Project_Steps, ClearTakesOnlyTheBitsAskedFor) {
  // Every label value once (4 x 8 x 8 = 256 voxels), and bytes past the
  // volume's end that must stay as they are.
  vrsculpt::Step_World world(8);
  for (std::size_t i = 0; i < world.Car_Nb(); ++i) world.car_tag[i] = std::uint8_t(i);
  for (std::uint8_t bits : {std::uint8_t(0x08), std::uint8_t(0x40)}) {
    world.Upload(8);
    world.w.flag = 0;
    Cuda_Car_TAG_Clear(bits);
    const std::vector<std::uint8_t> tags = world.Car_Tags(8);
    for (std::size_t i = 0; i < world.Car_Nb(); ++i)
      ASSERT_EQ(tags[i], std::uint8_t(world.car_tag[i] & ~bits)) << "bits " << int(bits) << ", label " << i;
    for (std::size_t i = world.Car_Nb(); i < tags.size(); ++i) EXPECT_EQ(tags[i], 0x62) << "past the volume";
    EXPECT_EQ(world.w.flag & 0x22u, 0x22u) << "labels unsaved, host copy due";
  }
}

TEST(Vr_Project_Steps, AnEmptyVolumeReturnsAtOnce) {
  vrsculpt::Step_World world(2, 0x08, 1.0f);
  world.w.car_res[2] = 0;
  world.w.flag = 0;
  Cuda_Project_Burn();
  Cuda_Car_TAG_Clear(0x08);
  world.w.car_res[2] = 2;
  EXPECT_EQ(world.Car_Greys(), world.car_gli);
  EXPECT_EQ(world.Car_Tags(), world.car_tag);
  EXPECT_EQ(world.w.flag, 0u) << "nothing marked changed";
}

// A step started while another thread holds the GPU lock changes nothing
// until the lock is given back.
TEST(Vr_Project_Steps, StepsWaitForTheGpuLock) {
  vrsculpt::Step_World world(4, 0x48, 10.0f);
  std::atomic<int> done{0};
  std::thread worker;
  {
    const Access_Cuda_Hold other("Vr_Project_Steps_Other");
    worker = std::thread([&] {
      Cuda_Project_Burn();
      Cuda_Car_TAG_Clear(0x40);
      done = 1;
    });
    // The worker cannot pass the lock; give it time to try.
    for (int i = 0; i < 50 && done.load() == 0; ++i) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(done.load(), 0);
    EXPECT_EQ(world.Car_Greys(), world.car_gli) << "nothing burnt under another thread's lock";
  }
  worker.join();
  EXPECT_EQ(world.Car_Greys(), std::vector<float>(world.Car_Nb(), 100.0f));
  EXPECT_EQ(world.Car_Tags(), std::vector<std::uint8_t>(world.Car_Nb(), 0x08));
}

}  // namespace
