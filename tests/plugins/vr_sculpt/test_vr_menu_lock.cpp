// The headset menu's pages and the GPU lock. A dispatch takes the
// pipeline's own mutex and then the GPU lock; the eyes draw under the GPU
// lock. A page that dispatched when entered from the eyes' drawing took the
// two in the other order, and a refresh or a build on another thread could
// then deadlock with the frame. Every page of the sculpting mode is opened
// in turn as the controller handler opens it, then the menu is closed; every
// dispatch meanwhile, on any thread, is seen with whether its thread held
// the GPU lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/model/pipeline_words.h"
#include "core/model/shared_word.h"
#include "gpu/access/access_lock.h"
#include "gpu/dispatch/dispatch_stand_in.h"
#include "tests/plugins/vr_sculpt/vr_world.h"
#include "vr/modes/common/vr_vars.h"

namespace {

struct Dispatch_Seen {
  std::uint32_t word;
  bool gpu_lock_held;
};

std::mutex seen_mutex;
std::vector<Dispatch_Seen> seen;

int Note(Dispatch_Word word) {
  const bool held = Access_Cuda_Owned() == 1;
  const std::lock_guard<std::mutex> hold(seen_mutex);
  seen.push_back({word.bits, held});
  return 1;
}

std::vector<Dispatch_Seen> Seen() {
  const std::lock_guard<std::mutex> hold(seen_mutex);
  return seen;
}

class Vr_Menu_Lock : public vrtest::Vr_World {};

TEST_F(Vr_Menu_Lock, PagesEnteredAndLeftDispatchWithoutTheGpuLock) {
  Start_Vr();
  ASSERT_NE(vr_, nullptr);
  ASSERT_EQ(vr_->Ctrl_Open(0), 1);
  ASSERT_EQ(Frame(), 1);
  std::uint16_t* flag = Var<std::uint16_t>("$VR_MENU_FLAG");
  ASSERT_NE(flag, nullptr);
  const int pages = vr_vars::Menu_Count(Shared_Load(flag));
  ASSERT_GT(pages, 1);
  {
    const std::lock_guard<std::mutex> hold(seen_mutex);
    seen.clear();
  }
  // The world's recorder goes back before its tear-down puts its own back.
  const Cuda_Dispatch_Fct world = Cuda_Dispatch_Stand_In(&Note);
  for (int p = 1; p <= pages; ++p) {
    SCOPED_TRACE(p);
    (void)Shared_Change_Bits(flag, vr_vars::Menu_Page, std::uint16_t(p));
    ASSERT_EQ(Frame(), 1);
    ASSERT_EQ(Frame(), 1);
  }
  (void)Shared_Clear_Bits(flag, vr_vars::Menu_Page);
  ASSERT_EQ(Frame(), 1);
  (void)Cuda_Dispatch_Stand_In(world);

  const std::vector<Dispatch_Seen> s = Seen();
  // The VR page's own enter (the colours, carried) and leave were asked for.
  const std::uint32_t vr_enter = (CUDA_UPDATE_COLOR | CUDA_UPDATE_CARRIED).bits;
  EXPECT_TRUE(std::any_of(s.begin(), s.end(), [&](const Dispatch_Seen& d) { return d.word == vr_enter; }))
      << "the VR page was not entered";
  for (const Dispatch_Seen& d : s) EXPECT_FALSE(d.gpu_lock_held) << std::hex << "dispatch 0x" << d.word;
  ASSERT_EQ(vr_->Ctrl_Close(), 1);
}

}  // namespace
