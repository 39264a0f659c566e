// The simulated headset as the program has it: loaded by the loader at
// every mode's entry and let go at every ovr_Shutdown (this program does
// not link it, which would keep it loaded), under AddressSanitizer's leak
// check. Its state, with the frame read-back buffer it grows, is made at
// the first load and kept: entries leave nothing behind.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/headset/headset.h"

namespace {

TEST(Headset_Sim_Reload, EntriesLeaveNoStateBehind) {
  setenv("VORLAN_HEADSET", "sim", 1);
  unsetenv("VORLAN_HEADSET_SCRIPT");
  unsetenv("VORLAN_HEADSET_CAPTURE");
  for (int entry = 0; entry < 3; ++entry) {
    SCOPED_TRACE(entry);
    ASSERT_EQ(ovr_Initialize(nullptr), HEADSET_SUCCESS);
    Headset_Session* session = nullptr;
    ASSERT_EQ(ovr_Create(&session, nullptr), HEADSET_SUCCESS);
    EXPECT_EQ(ovr_SubmitFrame(session, 0, nullptr, nullptr, 0), HEADSET_SUCCESS);
    ovr_Destroy(session);
    ovr_Shutdown();
  }
}

}  // namespace
