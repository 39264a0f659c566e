// The edit worker vibrates the controller while the GUI thread draws and
// submits frames: the layer's one lock keeps the two apart (this test is
// the ThreadSanitizer run's case).
#include <atomic>
#include <thread>

#include "tests/platform/headset/sim_fixture.h"

namespace {

class HeadsetThreads : public headset_test::Sim_Test {};

TEST_F(HeadsetThreads, VibrationFromAWorkerWhileTheGuiThreadSubmits) {
  constexpr int Frames = 60;
  Headset_Sim_Capture(true, 4);
  ASSERT_NO_FATAL_FAILURE(Open());
  std::atomic<bool> done{false};
  std::atomic<int> pulses{0};
  std::thread edit([&] {
    while (!done.load()) {
      const float amplitude = static_cast<float>(pulses.load() % 10) / 10.0f;
      EXPECT_EQ(ovr_SetControllerVibration(driver_.session, HEADSET_CONTROLLER_RIGHT, 0.0f, amplitude),
                HEADSET_SUCCESS);
      Headset_Perf_Stats stats{};
      EXPECT_EQ(ovr_GetPerfStats(driver_.session, &stats), HEADSET_SUCCESS);
      pulses.fetch_add(1);
      std::this_thread::yield();
    }
  });
  for (int f = 0; f < Frames; ++f) {
    ASSERT_EQ(driver_.Frame([](const headset_test::Mode_Driver::Eye_Draw& d) {
      headset_test::Draw_Top_Band(d.viewport.h, 3, 1, 1, 1);
    }), 1) << driver_.failed_in;
    (void)Headset_Sim_Vibrations().size();  // the control side reads the log meanwhile
  }
  while (pulses.load() < 10) std::this_thread::yield();  // the worker ran during the frames too
  done = true;
  edit.join();
  EXPECT_EQ(Headset_Sim_Frames(), Frames);
  EXPECT_EQ(Headset_Sim_Vibrations().size(), static_cast<std::size_t>(pulses.load()));
  EXPECT_EQ(Headset_Sim_Captured().size(), 4u);
}

}  // namespace
