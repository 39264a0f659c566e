// The locks the GUI thread may wait for: which one the calling thread
// holds (the GPU lock first), and the fatal path's leave of them all, after
// which another thread takes them at once.
#include <gtest/gtest.h>

#include <future>

#include "gpu/access/access_hold.h"
#include "gpu/access/held_locks.h"

namespace {

// A kind of lock of a layer above, as such a layer counts its holds.
thread_local int fake_depth = 0;
int Fake_Held() { return fake_depth > 0 ? 1 : 0; }
int Fake_Leave() {
  const int left = fake_depth;
  fake_depth = 0;
  return left;
}

bool Gpu_Lock_Free_For_Another_Thread() {
  return std::async(std::launch::async, [] { return Access_Cuda_Hold("Held_Locks_Probe", 5000).Held(); }).get();
}

TEST(HeldLocks, NamesWhatTheCallingThreadHoldsAndTheFatalPathLeavesItAll) {
  Access_Cuda_Create();
  ASSERT_EQ(Held_Lock_Add(Held_Lock{"Fake", Fake_Held, Fake_Leave}), 1);
  EXPECT_EQ(Held_Lock_Add(Held_Lock{"Fake again", Fake_Held, Fake_Leave}), 1);  // the same kind, once
  EXPECT_EQ(Held_Lock_Add(Held_Lock{"No leave", Fake_Held, nullptr}), 0);
  EXPECT_EQ(Held_Lock_Any(), nullptr);

  fake_depth = 2;
  EXPECT_STREQ(Held_Lock_Any(), "Fake");
  EXPECT_EQ(std::async(std::launch::async, [] { return Held_Lock_Any(); }).get(), nullptr);
  {
    // Nested holds, as a step inside a step takes them; their scopes never
    // end on the fatal path.
    auto* outer = new Access_Cuda_Hold("Held_Locks_Outer");
    auto* inner = new Access_Cuda_Hold("Held_Locks_Inner");
    EXPECT_STREQ(Held_Lock_Any(), "GPU");
    EXPECT_EQ(Held_Locks_Leave_All("Held_Locks_Test"), 4);
    EXPECT_EQ(Held_Lock_Any(), nullptr);
    EXPECT_EQ(fake_depth, 0);
    EXPECT_TRUE(Gpu_Lock_Free_For_Another_Thread());
    inner->Release();  // the holds know nothing of the leave; refused, and nothing changes
    EXPECT_TRUE(Gpu_Lock_Free_For_Another_Thread());
    delete inner;
    delete outer;
  }

  Held_Lock_Remove(Fake_Held);
  fake_depth = 1;
  EXPECT_EQ(Held_Lock_Any(), nullptr);
  EXPECT_EQ(Held_Locks_Leave_All("Held_Locks_Test"), 0);
  fake_depth = 0;
}

}  // namespace
