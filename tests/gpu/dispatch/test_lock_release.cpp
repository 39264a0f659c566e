// Every way out of the GPU entry points leaves the GPU lock free: the brush
// steps on their early returns (no volume, a brush outside the volume, a
// grey-level restore without its save copy, a locate that misses) and on
// their whole runs, every stage's main function without a group, and a
// dispatch without a group. A missed release would hang the next thread
// that wants the device, so "free" is checked by taking the lock on
// another thread.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>

#include "gpu/access/access_hold.h"
#include "gpu/dispatch/edit_brush.h"
#include "gpu/dispatch/update_dispatch.h"
#include "tests/modes/surface_world.h"

namespace {

using namespace std::chrono_literals;

// True when no thread holds the lock: another thread takes and leaves it.
// A lock still held here is given up, so that the next case starts clean.
bool Lock_Free() {
  const bool counted_free = Access_Cuda_Count() == 0;
  auto other = std::async(std::launch::async, [] {
    Access_Cuda_Hold hold("probe");
    return true;
  });
  const bool taken = other.wait_for(10s) == std::future_status::ready;
  if (!taken) (void)Access_Cuda_Leave_All("test: left held");
  other.wait();
  return counted_free && taken;
}

class Lock_Release : public ::testing::Test, public modetest::Surface_World {
 protected:
  Lock_Release() : Surface_World(8) {}

 public:

  // A hit in the middle of the volume's surface, in volume units.
  static Edit_Hit Middle() { return Edit_Hit{2, 4.0f, 4.0f, 4.0f}; }
  // Runs `body` with the regular labels unpublished (no volume).
  void Without_Volume(const std::function<void()>& body) {
    std::uint8_t* const kept = w.car_tag;
    w.car_tag = nullptr;
    body();
    w.car_tag = kept;
  }
};

TEST_F(Lock_Release, EveryBrushExitLeavesTheLockFree) {
  struct Case {
    const char* what;
    std::function<int(Lock_Release&)> call;
    int result;
  };
  const Case cases[] = {
      {"sculpt without a volume",
       [](Lock_Release& t) {
         int r = -1;
         t.Without_Volume([&] { r = Cuda_Edit_Sculpt(Middle(), EDIT_MODE_FILL | EDIT_MODE_LEFT); });
         return r;
       },
       1},
      {"sculpt outside the box",
       [](Lock_Release&) { return Cuda_Edit_Sculpt(Edit_Hit{2, 500.0f, -500.0f, 500.0f}, EDIT_MODE_FILL | EDIT_MODE_LEFT); },
       1},
      {"sculpt of labels inside the volume",
       [](Lock_Release&) { return Cuda_Edit_Sculpt(Middle(), EDIT_MODE_REMOVE | EDIT_MODE_LEFT); }, 1},
      {"grey-level restore without a save copy",
       [](Lock_Release&) { return Cuda_Edit_Sculpt(Middle(), EDIT_MODE_GREY_UP | EDIT_MODE_RIGHT); }, 1},
      {"grey-level step",
       [](Lock_Release&) { return Cuda_Edit_Sculpt(Middle(), EDIT_MODE_GREY_DOWN | EDIT_MODE_LEFT); }, 1},
      {"mark set without a volume",
       [](Lock_Release& t) {
         int r = -1;
         t.Without_Volume([&] { r = Cuda_Edit_Mark_Set(Middle()); });
         return r;
       },
       1},
      {"mark set and clear", [](Lock_Release&) { return Cuda_Edit_Mark_Set(Middle()) + Cuda_Edit_Mark_Del(); }, 2},
      {"locate without a volume",
       [](Lock_Release& t) {
         int r = -1;
         Edit_Hit hit;
         t.Without_Volume([&] { r = Cuda_Edit_Locate(&t.window, &hit, EDIT_MODE_FILL); });
         return r;
       },
       0},
      {"locate that misses the volume",
       [](Lock_Release& t) {
         t.Look_From(5.0);
         Edit_Hit hit;
         const int r = Cuda_Edit_Locate(&t.window, &hit, EDIT_MODE_FILL);
         t.Look_From(-1.0);
         return r;
       },
       0},
      {"locate that hits",
       [](Lock_Release& t) {
         Edit_Hit hit;
         return Cuda_Edit_Locate(&t.window, &hit, EDIT_MODE_FILL);
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(*this), c.result);
    EXPECT_TRUE(Lock_Free());
  }
}

TEST_F(Lock_Release, EveryStageWithoutAGroupLeavesTheLockFree) {
  w.group = nullptr;
  for (int i = 0; i < static_cast<int>(Cuda_Stage::Count); ++i) {
    const Cuda_Stage_Entry e = Cuda_Stage_Get(static_cast<Cuda_Stage>(i));
    SCOPED_TRACE(e.name);
    Dispatch_Word word = CUDA_UPDATE_REGION;
    if (e.main != nullptr) (void)e.main(&word);
    if (e.mask != nullptr) (void)e.mask(0);
    EXPECT_TRUE(Lock_Free());
  }
  // Without a group a dispatch frees what the stages hold.
  EXPECT_EQ(Fct_Cuda_Dispatch(DISPATCH_NEW_DATA), 1);
  EXPECT_TRUE(Lock_Free());
}

}  // namespace
