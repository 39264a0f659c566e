// The main loop, the redraw pump and the update passes, on the headless
// window layer with fake variables and a fake module.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/model/broadcast.h"
#include "core/model/database_store.h"
#include "core/model/flag_words.h"
#include "core/model/frame_2d.h"
#include "core/model/root_2d.h"
#include "core/model/tree_2d.h"
#include "host/startup/host_hooks.h"
#include "host/startup/startup.h"
#include "host/startup/main_loop.h"
#include "host/startup/update_passes.h"
#include "host_test_support.h"

namespace {

struct Main_Loop_Calls {
  std::vector<std::uint64_t> a, b, drawn_2d;
  int layouts = 0;
  std::vector<unsigned> menus;
};
Main_Loop_Calls calls;

std::uint64_t Mask = ~0ull;
std::uint64_t Update_Register() { return Mask; }
int Update_A(std::uint64_t word) {
  calls.a.push_back(word);
  return 1;
}
int Update_B_Then_Quit(std::uint64_t word) {
  calls.b.push_back(word);
  Win_Post_Quit_Message(7);
  return 1;
}

class Main_Loop_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(main_.ok());
    calls = Main_Loop_Calls();
    Mask = ~0ull;
    vars_.Add("$FLAG_UPDATE", &update_);
    vars_.Add("$FLAG_REDRAW", &redraw_);
    vars_.Add("$FCT_REDRAW", &pump_);
    auto& f = module_.functions();
    f.Update_Register = Update_Register;
    f.Update_A = Update_A;
    f.Update_B = Update_B_Then_Quit;
  }
  hosttest::Headless_Main main_;
  hosttest::Fake_Vars vars_;
  hosttest::Fake_Module module_;
  std::uint64_t update_ = 0, redraw_ = 0;
  Redraw_Pump_Fct pump_ = Main_Redraw_Pump;
};

TEST_F(Main_Loop_Test, TwoUpdatesBeforeTheWakeGiveOnePassAAndOnePassB) {
  ASSERT_EQ(Fct_Update(Update_Word{0x1}, nullptr, nullptr, nullptr), 1);
  ASSERT_EQ(Fct_Update(Update_Word{0x100000000ull}, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(Main_Loop(hwnd), 7);  // Update_B posts the quit
  ASSERT_EQ(calls.a.size(), 1u);
  EXPECT_EQ(calls.a[0], 0x100000001ull);
  ASSERT_EQ(calls.b.size(), 1u);
  EXPECT_EQ(calls.b[0], 0x100000001ull);
  EXPECT_EQ(update_, 0u);
}

TEST_F(Main_Loop_Test, ModuleWhoseMaskMissesTheWordIsNotCalled) {
  Mask = 0;
  Main_Update_A(0xFFull);
  Main_Update_B(0xFFull);
  EXPECT_TRUE(calls.a.empty());
  EXPECT_TRUE(calls.b.empty());
}

TEST_F(Main_Loop_Test, HostBitsOfPassA) {
  Host_Update_Hooks hooks;
  hooks.layout_all = [] { ++calls.layouts; };
  hooks.rebuild_menus = [](unsigned which) { calls.menus.push_back(which); };
  struct Case {
    std::uint64_t word;
    int layouts;
    std::vector<unsigned> menus;
  };
  const Case cases[] = {
      {0x1000FFFFFFFFFFFFull, 1, {0xF}},          // exactly the layout word (it holds bit 12 and 0-3 too)
      {0x1000FFFFFFFFFFFFull | (1ull << 50), 0, {0xF}},  // one more bit: no layout
      {0x1ull, 0, {}},                            // bit 0 without bit 12: no menu
      {0x1000ull, 0, {}},                         // bit 12 alone rebuilds nothing
      {0x1005ull, 0, {0x5}},                      // File and Tools
  };
  for (const Case& c : cases) {
    calls = Main_Loop_Calls();
    Main_Update_A(c.word, hooks);
    EXPECT_EQ(calls.layouts, c.layouts) << std::hex << c.word;
    EXPECT_EQ(calls.menus, c.menus) << std::hex << c.word;
  }
}

TEST_F(Main_Loop_Test, RedrawBitsAreClearedOnlyAsDrawn) {
  Host_Draw_Hooks draw;
  draw.draw_2d = [](std::uint64_t redraw) -> std::uint64_t {
    calls.drawn_2d.push_back(redraw);
    return redraw & 0x3FFFFFFFull;
  };
  redraw_ = (1ull << 28) | (1ull << 5) | (1ull << 40);
  EXPECT_EQ(Main_Redraw_Pump(&update_, &redraw_, draw), 0u);
  ASSERT_EQ(calls.drawn_2d.size(), 1u);  // one 2D pass for both bits
  EXPECT_EQ(redraw_, 0u);                // 3D pass not installed: its half counts as drawn
}

// A redraw asked for while a pass draws (a worker's broadcast, here made
// from inside the pass) stays in the word for the next round, also when it
// asks for a bit the pass is drawing; what a pass leaves undrawn stays too.
TEST_F(Main_Loop_Test, RedrawAskedForWhileAPassDrawsIsKept) {
  struct Case {
    const char* why;
    std::uint64_t before, asked, answered, after;
  };
  const Case cases[] = {
      {"2D, a bit being drawn", 1ull << 5, 1ull << 5, ~0ull, 1ull << 5},
      {"2D, another bit", 1ull << 5, 1ull << 2, ~0ull, 1ull << 2},
      {"3D, a bit being drawn", 1ull << 35, 1ull << 35, ~0ull, 1ull << 35},
      {"3D, the first call of a series", (1ull << 60) | (1ull << 35), 0, 1ull << 60, 1ull << 35},
      {"nothing asked", (1ull << 5) | (1ull << 35), 0, ~0ull, 0},
  };
  static const Case* now;
  const auto pass = [](std::uint64_t redraw, std::uint64_t half) -> std::uint64_t {
    if (now->asked & half) {
      EXPECT_EQ(Fct_Redraw(Redraw_Word{now->asked}, nullptr, nullptr, nullptr), 1);
    }
    return redraw & half & now->answered;
  };
  static decltype(pass) draw_with = pass;
  Host_Draw_Hooks draw;
  draw.draw_2d = [](std::uint64_t redraw) { return draw_with(redraw, 0x3FFFFFFFull); };
  draw.draw_3d = [](std::uint64_t redraw) { return draw_with(redraw, 0x3FFFFFFF00000000ull); };
  for (const Case& c : cases) {
    now = &c;
    redraw_ = c.before;
    (void)Main_Redraw_Pump(&update_, &redraw_, draw);
    EXPECT_EQ(redraw_, c.after) << c.why;
  }
}

TEST_F(Main_Loop_Test, BackgroundBitsAloneStartTheTwoDPassSoTheLoopCanSleep) {
  for (std::uint64_t bit : {1ull << 28, 1ull << 29}) {
    calls = Main_Loop_Calls();
    Host_Draw_Hooks draw;
    draw.draw_2d = [](std::uint64_t redraw) -> std::uint64_t {
      calls.drawn_2d.push_back(redraw);
      return redraw & 0x3FFFFFFFull;
    };
    redraw_ = bit;
    (void)Main_Redraw_Pump(&update_, &redraw_, draw);
    EXPECT_EQ(calls.drawn_2d.size(), 1u);
    EXPECT_EQ(redraw_, 0u);
  }
}

TEST_F(Main_Loop_Test, PassAHoldsBroadcastingSoChangesGoOutAsOneBatch) {
  static std::uint64_t* update_word;
  update_word = &update_;
  module_.functions().Update_A = [](std::uint64_t word) {
    calls.a.push_back(word);
    if (word == 0x1) {
      EXPECT_EQ(Fct_Update(Update_Word{0x2}, nullptr, nullptr, nullptr), 1);
      EXPECT_EQ(*update_word, 0u);  // held until the pass ends
    }
    return 1;
  };
  update_ = 0x1;
  EXPECT_EQ(Main_Redraw_Pump(&update_, &redraw_), 0x3u);
  EXPECT_EQ(calls.a, (std::vector<std::uint64_t>{0x1, 0x2}));
}

// The program's own update table runs the 2D tree's pass: a frame holding a
// label update (the threshold mode's, broadcast to the whole tree) gets its
// Update_A, which drops its label display and asks for its redraw; the
// tree's words are cleared after the pass.
TEST_F(Main_Loop_Test, InstalledHooksRunTheFramesUpdateAndClearTheTreeWords) {
  Host_Hooks hooks;
  Main_Host_Hooks_Install(hooks);
  auto* root = new Vorlan_2D_Root();
  auto* group = new Vorlan_2D();
  ASSERT_EQ(root->Child_Add(group), 1);
  auto* frame = new Vorlan_2D_Frame(group, nullptr, 0, 0, 4, 4, 4);
  ASSERT_EQ(group->Child_Add(frame), 1);
  Model_2D_Store().root = root;
  const Vorlan_Window* none = Window_Code(WINDOW_CODE_NONE);

  // What a label update broadcast to the whole tree leaves in a frame.
  frame->Update_A_Set_On(0x10, none, UPDATE_DATA_TAG | UPDATE_DISPLAY_TAG);
  EXPECT_EQ(frame->Redraw_Get_Bit(0x10, none, 0x400), 0u);
  Main_Update_A(UPDATE_DATA_TAG | UPDATE_DISPLAY_TAG, hooks.update);
  EXPECT_NE(frame->Redraw_Get_Bit(0x10, none, 0x400), 0u);
  EXPECT_EQ(frame->Update_A_Get_Bit(0x10, none, ~0ull), 0u);

  Model_2D_Store().root = nullptr;
  delete root;
}

TEST_F(Main_Loop_Test, BitThirtyOneRedrawRunsThePumpAtOnce) {
  update_ = 0x4;
  ASSERT_EQ(Fct_Redraw(Redraw_Word{REDRAW_IMMEDIATE | 0x1}, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(calls.a, (std::vector<std::uint64_t>{0x4}));
  EXPECT_EQ(redraw_, 0u);
}

}  // namespace
