// The 2D and 3D draw passes on synthetic redraw words: which phases run, in
// which order, what each call answers, and what the pump clears.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/model/tree_2d.h"
#include "host/draw/draw_2d.h"
#include "host/draw/draw_3d.h"
#include "host/startup/main_loop.h"
#include "host/plugins/plugin_host.h"
#include "support/utilcore/identity.h"
#include "tests/core/model/model_world.h"
#include "tests/testkit/capture_sink.h"

namespace {

// The recorder lives outside the fixture because the draw hooks are plain function pointers with
// no object behind them. Modules and database phases append to this one list, so its order is the
// order of the whole pass. A test clears it before each further call whose trace it compares.
std::vector<std::string>& Draw_Passes_Calls() {
  static std::vector<std::string> calls;
  return calls;
}

// The bit must not be zero, since counting trailing zeros of 0 is undefined. With several bits set
// the lowest one would be named.
int Bit_Index(std::uint64_t bit) { return __builtin_ctzll(bit); }

// Builds a label from what the call received: bit 44 on window 0 with argument 4 gives "m44w0a4".
// A null window drops the "w" part and a zero argument drops the "a" part, so the expected lists
// also show which bits are drawn without a window.
int Module_Draw(std::uint64_t bit, Vorlan_Window* window, int arg) {
  Draw_Passes_Calls().push_back("m" + std::to_string(Bit_Index(bit)) + (window ? "w" + std::to_string(window->Class_B_Get()) : "") +
                    (arg ? "a" + std::to_string(arg) : ""));
  return 1;
}

int db_answer = 1;
// A phase whose mask shares a bit with this one answers 0, whatever db_answer holds.
std::uint64_t db_fail_mask = 0;
// Records the mask in hex and the window number, then picks the answer. The window is read without
// a check, so a database phase must be called with one. The call is recorded before the answer is
// chosen, so a failing phase still shows in the trace.
int Db(const char* name, std::uint64_t mask, Vorlan_Window* window) {
  char text[64];
  std::snprintf(text, sizeof text, "%s:%llx w%d", name, static_cast<unsigned long long>(mask), window->Class_B_Get());
  Draw_Passes_Calls().push_back(text);
  return (mask & db_fail_mask) ? 0 : db_answer;
}
int Db_Back(std::uint64_t m, Vorlan_Window* w, Vorlan_2D*) { return Db("back", m, w); }
int Db_OpenGL(std::uint64_t m, Vorlan_Window* w, Vorlan_2D*) { return Db("opengl", m, w); }
int Db_Stencil(std::uint64_t m, Vorlan_Window* w, Vorlan_2D*) { return Db("stencil", m, w); }
int Db_Highlight(std::uint64_t m, Vorlan_Window* w, Vorlan_2D*) { return Db("highlight", m, w); }

// Two windows, a 2D tree with one child, one module registered on every
// redraw bit, the database phases recorded.
class Draw_Pass_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    Draw_Passes_Calls().clear();
    db_answer = 1;
    db_fail_mask = 0;
    // The phase table is global, so it is kept here before being replaced and put back in
    // TearDown.
    saved_ = Main_Draw_2D_Phases;
    Main_Draw_2D_Phases = {Db_Back, Db_OpenGL, Db_Stencil, Db_Highlight};
    module_.Draw = Module_Draw;
    // The redraw bits share one list holding one module, so a bit handed to the modules gives one
    // record per call, and a test that replaces module_.Draw changes it for the whole range.
    for (int k = 0; k < Redraw_Bit_Nb; ++k) {
      Module_Draw_Pt[k] = list_;
      Module_Draw_Nb[k] = 1;
    }
    for (int i = 0; i < 2; ++i) {
      // The number set here is what the recorders print after "w". State 1 switches the window on;
      // tests set it to 0 to have the window skipped.
      windows_[i].Class_B_Set(static_cast<std::uint16_t>(i));
      windows_[i].State = 1;
      world_.windows[i] = &windows_[i];
    }
    world_.window_nb = 2;
    world_.root = &root_;
    // The child makes the tree non-empty. Without it a pass draws only the bits checked in
    // EmptyTreeShowsOnlyTheSplash.
    root_.Child_Add(new Vorlan_2D());
    // The variable is registered by address, so a test changes the speed just by writing speed_.
    world_.vars.Add("$OPENGL_SPEED", &speed_);
  }
  // The global tables point into this fixture, so they are emptied before its members go. The
  // world's root is cleared for the same reason: root_ is declared after world_ and is therefore
  // destroyed first.
  void TearDown() override {
    Main_Draw_2D_Phases = saved_;
    for (int k = 0; k < Redraw_Bit_Nb; ++k) {
      Module_Draw_Pt[k] = nullptr;
      Module_Draw_Nb[k] = 0;
    }
    world_.root = nullptr;
  }

  testkit::Capture_Sink sink_;
  coretest::Model_World world_;
  Vorlan_2D root_;
  Vorlan_Window windows_[2];
  Module_Functions module_{};
  Module_Functions* list_[1] = {&module_};
  Host_Draw_2D_Phases saved_{};
  std::uint32_t speed_ = 1;
};

struct Trace_Case {
  const char* why;
  std::uint64_t flags;
  std::vector<std::string> calls;
};

TEST_F(Draw_Pass_Test, PhaseOrderFollowsTheWord) {
  // Word 0x0B holds bits 0, 1 and 3: the first two are drawn once with no window, bit 3 once for
  // each window. In the long case a window goes through its phases completely before the next one
  // starts, and the order is not that of the bit numbers: bit 28 comes first, then 24, 9, 12, 15,
  // 18, 21, 25 and 26.
  const Trace_Case cases[] = {
      {"background bits alone", 0x30000000ull, {"back:10000000 w0", "back:20000000 w0", "back:10000000 w1",
                                                "back:20000000 w1"}},
      {"general bits once, window bits per window", 0x0Bull, {"m0", "m1", "m3w0", "m3w1"}},
      {"every phase in its place",
       (1ull << 12) | (1ull << 18) | (1ull << 24) | (1ull << 25) | (1ull << 26) | 0x200ull | 0x8000ull | 0x200000ull |
           0x10000000ull,
       {"back:10000000 w0", "m24w0", "opengl:200 w0", "m12w0", "stencil:8000 w0", "m18w0", "highlight:200000 w0",
        "m25w0", "m26w0", "back:10000000 w1", "m24w1", "opengl:200 w1", "m12w1", "stencil:8000 w1", "m18w1",
        "highlight:200000 w1", "m25w1", "m26w1"}},
      {"bits 6, 8, 30 and 31 have no phase", 0xC0000140ull, {}},
  };
  for (const Trace_Case& c : cases) {
    Draw_Passes_Calls().clear();
    // The answer is the word without bits 30 and up, not the list of what was drawn: 0xC0000140
    // draws nothing and still answers 0x140.
    EXPECT_EQ(Main_2D_Draw_Image(c.flags), c.flags & 0x3FFFFFFFull) << c.why;
    EXPECT_EQ(Draw_Passes_Calls(), c.calls) << c.why;
  }
}

TEST_F(Draw_Pass_Test, FailedDatabasePhaseEndsThePassButReportsEveryBit) {
  // The mask covers bits 9 to 11, so the phase called with 0x200 fails. Bit 5 is drawn before it;
  // bit 12, the 0x8000 phase and the whole of window 1 come after it and must not appear.
  db_fail_mask = 0xE00;
  windows_[0].Redraw = 0x80;
  const std::uint64_t flags = 0x200ull | (1ull << 12) | 0x8000ull | (1ull << 5);
  EXPECT_EQ(Main_2D_Draw_Image(flags), flags);
  EXPECT_EQ(Draw_Passes_Calls(), (std::vector<std::string>{"m5w0", "opengl:200 w0"}));
  EXPECT_EQ(windows_[0].Redraw, 0x80u) << "the window that stopped keeps its word";
}

TEST_F(Draw_Pass_Test, DrawnWindowsLoseTheirWordAndTheTreeItsBits) {
  windows_[0].Redraw = windows_[1].Redraw = 0x30000200ull;
  // The bits are set through the root alone. The checks then read the root for window 0 and its
  // child for window 1, so both tree levels and both windows are covered.
  root_.Redraw_Set_On(0x30, nullptr, 0x30000200ull);
  (void)Main_2D_Draw_Image(0x30000200ull);
  EXPECT_EQ(windows_[0].Redraw, 0u);
  EXPECT_EQ(windows_[1].Redraw, 0u);
  EXPECT_EQ(root_.Redraw_Get_Bit(0, &windows_[0], ~0ull), 0u);
  EXPECT_EQ(root_.Child_At(0)->Redraw_Get_Bit(0, &windows_[1], ~0ull), 0u);
}

// A window's word while the window draws, in both passes: its modules see
// the word as the draw found it (the frame module draws a border only while
// the word asks for something), and a new request made during the draw (by a
// module or a worker) outlives it; only what was asked before is taken off.
TEST_F(Draw_Pass_Test, AWindowsWordIsSeenWhileItDrawsAndARequestMadeThenIsKept) {
  struct Case {
    const char* why;
    std::uint16_t mode;  // 4: a 3D view
    std::uint64_t flags;
    int bit;  // the module that looks and asks again
    std::uint64_t before, asked;
  };
  // In the second case bit 7 is in the pass's flags but not in the window's word of 0x208. The
  // module asks for it during the draw, so clearing the word by the flags would lose the request;
  // clearing only the 0x208 found at the start leaves 0x80.
  const Case cases[] = {
      {"2D pass, a new bit", 0, (1ull << 4) | 0x200, 4, 0x210, 0x20},
      {"2D pass, a clear asked before the context", 0, (1ull << 3) | 0x80 | 0x200, 3, 0x208, 0x80},
      {"3D pass, the first group", 4, (1ull << 60) | (1ull << 33), 33, 1ull << 33, 1ull << 41},
  };
  // Static, because a lambda stored in a plain function pointer can not capture locals.
  static int probe;
  static std::uint64_t seen, request;
  module_.Draw = [](std::uint64_t bit, Vorlan_Window* window, int arg) {
    // Bits drawn without a window also come through here, hence the null test.
    if (window != nullptr && bit == (1ull << probe)) {
      seen = window->Redraw;
      window->Redraw |= request;
    }
    return Module_Draw(bit, window, arg);
  };
  // With window 1 on, its call would overwrite what was seen for window 0.
  windows_[1].State = 0;
  for (const Case& c : cases) {
    windows_[0].Class_A_Set(c.mode);
    windows_[0].Redraw = c.before;
    probe = c.bit;
    request = c.asked;
    // Each case has a non-zero word before the draw, so a module that is never called fails the
    // first check.
    seen = 0;
    (void)(c.mode == 4 ? Main_3D_Draw_Image(c.flags) : Main_2D_Draw_Image(c.flags));
    EXPECT_EQ(seen, c.before) << c.why;
    EXPECT_EQ(windows_[0].Redraw, c.asked) << c.why;
  }
}

TEST_F(Draw_Pass_Test, OffAnd3DWindowsAreSkipped) {
  // Each window is left out for its own reason: window 0 is off, window 1 is on but is a 3D view.
  // The word of the 3D view must survive, since this pass did not draw it.
  windows_[0].State = 0;
  windows_[1].Class_A_Set(4);
  windows_[1].Redraw = 5;
  (void)Main_2D_Draw_Image(0x10000038ull);
  EXPECT_TRUE(Draw_Passes_Calls().empty());
  EXPECT_EQ(windows_[1].Redraw, 5u);
}

TEST_F(Draw_Pass_Test, EmptyTreeShowsOnlyTheSplash) {
  (void)root_.Child_Delete();
  // This word must outlast the call: a pass over an empty tree does not count as having drawn the
  // window.
  windows_[0].Redraw = 0x80;
  (void)Main_2D_Draw_Image(0x10000E0Cull);  // bits 2, 3, 9-11, 28
  EXPECT_EQ(Draw_Passes_Calls(), (std::vector<std::string>{"m2", "m3w0", "m3w1"}));
  EXPECT_EQ(windows_[0].Redraw, 0x80u);
}

TEST_F(Draw_Pass_Test, TracesEachPhaseByName) {
  // The level is global, so it goes back to 0 right after the call. Bit 24 gives the
  // DRAW_XOR_CLEAR line and bit 9 the DRAW_DB_OPENGL line.
  Flag_Trace = 5;
  (void)Main_2D_Draw_Image(0x01000200ull);
  Flag_Trace = 0;
  EXPECT_TRUE(sink_.contains(Level_Trace_1, "in  Main_2D_Draw_Image(flag:0000 0000 0100 0200)"));
  EXPECT_TRUE(sink_.contains(Level_Trace_2, "->  Main_2D_Draw_Image(DRAW_XOR_CLEAR)"));
  EXPECT_TRUE(sink_.contains(Level_Trace_2, "->  Main_2D_Draw_Image(DRAW_DB_OPENGL)"));
  EXPECT_TRUE(sink_.contains(Level_Trace_1, "out Main_2D_Draw_Image()"));
}

// A word holding only a background bit is drawn and cleared, so the main
// loop does not keep waking for it.
TEST_F(Draw_Pass_Test, PumpClearsBackgroundOnlyWords) {
  Host_Draw_Hooks draw;
  draw.draw_2d = Main_2D_Draw_Image;
  for (std::uint64_t bits : {0x10000000ull, 0x20000000ull}) {
    // The pump takes its words by address and clears in place what was drawn. The two calls
    // expected are one background phase for each window.
    std::uint64_t update = 0, redraw = bits;
    Draw_Passes_Calls().clear();
    (void)Main_Redraw_Pump(&update, &redraw, draw);
    EXPECT_EQ(redraw, 0u);
    EXPECT_EQ(Draw_Passes_Calls().size(), 2u);
  }
}

// ---- 3D -------------------------------------------------------------------

TEST(Draw_3D_Series, PlanFollowsTheSpeedAndClampsIt) {
  // The expected period is 1000 divided by the speed, rounded down, with the speed held between 1
  // and 100. The passes are 1000 divided by that period, rounded up: speed 3 gives 333 and then 4
  // passes, speed 6 gives 166 and then 7.
  const struct {
    std::uint32_t speed;
    int period;
    unsigned passes;
  } cases[] = {{1, 1000, 1}, {2, 500, 2}, {3, 333, 4}, {4, 250, 4}, {6, 166, 7}, {100, 10, 100},
               {0, 1000, 1}, {101, 10, 100}, {1000, 10, 100}, {0xFFFFFFFFu, 10, 100}};
  for (const auto& c : cases) {
    const Draw_3D_Series_Plan plan = Main_3D_Series_Plan(c.speed);
    EXPECT_EQ(plan.period, c.period) << c.speed;
    EXPECT_EQ(plan.passes, c.passes) << c.speed;
  }
}

// Turns both windows into 3D views and leaves only window 0 on, so the traces name one window.
class Draw_3D_Test : public Draw_Pass_Test {
 protected:
  void SetUp() override {
    Draw_Pass_Test::SetUp();
    windows_[0].Class_A_Set(4);
    windows_[1].Class_A_Set(4);
    windows_[1].State = 0;
  }
  // The pump's view: the returned bits leave the word.
  std::uint64_t Call(std::uint64_t* word) {
    // Clearing first makes each trace cover one call only, which matters when a redraw is spread
    // over several.
    Draw_Passes_Calls().clear();
    const std::uint64_t done = Main_3D_Draw_Image(*word);
    *word &= ~done;
    return done;
  }
};

TEST_F(Draw_3D_Test, SpeedFourSpreadsOneRedrawOverFourCalls) {
  speed_ = 4;
  const std::uint64_t bit = 1;
  // Bit 60 starts the series and is the only bit answered by the first call; the others stay in
  // the word and bring the pass back. Bit 32 is drawn in each call with the pass number as
  // argument, bit 44 only in the first, bit 56 only in the last, and bit 57 in each.
  std::uint64_t word = (bit << 60) | (bit << 32) | (bit << 44) | (bit << 56) | (bit << 57) | (bit << 61);
  windows_[0].Redraw = 0x123;
  EXPECT_EQ(Call(&word), bit << 60);
  EXPECT_EQ(Draw_Passes_Calls(), (std::vector<std::string>{"m32w0", "m44w0a4", "m57w0"}));
  // The word is the same in both calls and yet the argument goes from 1 to 2, so the pass number
  // is kept between calls outside the word.
  for (unsigned pass = 1; pass <= 2; ++pass) {
    EXPECT_EQ(Call(&word), 0u) << pass;
    EXPECT_EQ(Draw_Passes_Calls(), (std::vector<std::string>{"m32w0a" + std::to_string(pass), "m57w0"})) << pass;
  }
  EXPECT_EQ(windows_[0].Redraw, 0x123u) << "not before the last pass";
  EXPECT_EQ(Call(&word), (bit << 32) | (bit << 44) | (bit << 56) | (bit << 57) | (bit << 61));
  EXPECT_EQ(Draw_Passes_Calls(), (std::vector<std::string>{"m32w0a3", "m56w0", "m57w0"}));
  EXPECT_EQ(word, 0u);
  EXPECT_EQ(windows_[0].Redraw, 0u);
}

TEST_F(Draw_3D_Test, SpeedOneIsOneCall) {
  // At speed 1 the first pass is also the last, so the start bit and the drawn bit are answered
  // together.
  std::uint64_t word = (1ull << 60) | (1ull << 35);
  EXPECT_EQ(Call(&word), (1ull << 60) | (1ull << 35));
  EXPECT_EQ(Draw_Passes_Calls(), (std::vector<std::string>{"m35w0"}));
}

TEST_F(Draw_3D_Test, ZeroSpeedSetDirectlyDoesNotDivideByZero) {
  speed_ = 0;
  // The plan treats speed 0 as 1, so the whole word must be answered in one call.
  const std::uint64_t asked = (1ull << 60) | (1ull << 35);
  std::uint64_t word = asked;
  EXPECT_EQ(Call(&word), asked) << "one pass, as at speed 1";
}

TEST_F(Draw_3D_Test, HeadsetBits) {
  // With both bits set only bit 59's module runs, both bits are answered, and bit 35 stays in the
  // word undrawn.
  std::uint64_t word = (1ull << 58) | (1ull << 59) | (1ull << 35);
  EXPECT_EQ(Call(&word), (1ull << 58) | (1ull << 59));
  EXPECT_EQ(Draw_Passes_Calls(), (std::vector<std::string>{"m59w0"}));
  word = 1ull << 58;
  EXPECT_EQ(Call(&word), 0u);
  EXPECT_EQ(Draw_Passes_Calls(), (std::vector<std::string>{"m58w0"}));
  EXPECT_EQ(word, 1ull << 58) << "the headset frame stays pending";
}

TEST_F(Draw_3D_Test, HeadsetInUseLeavesTheWindowAfterTheClear) {
  // With this flag value bit 32 is still drawn, but bits 35 and 57 are not, and the window keeps
  // its word because its drawing was not finished.
  std::uint32_t cuda = 0x1000000;
  world_.vars.Add("$CUDA_FLAG", &cuda);
  windows_[0].Redraw = 7;
  std::uint64_t word = (1ull << 60) | (1ull << 32) | (1ull << 35) | (1ull << 57);
  (void)Call(&word);
  EXPECT_EQ(Draw_Passes_Calls(), (std::vector<std::string>{"m32w0"}));
  EXPECT_EQ(windows_[0].Redraw, 7u);
}

// A mode's worker broadcasts into a window's word while the 3D pass draws
// it (the pass is outside "Critical_Region"): the request must outlive the
// pass. The module drawing bit 35 stands in for the worker.
TEST_F(Draw_3D_Test, RedrawAskedForWhileTheWindowDrawsIsKept) {
  // Static so that the lambda can reach the window without a capture, as a worker would, and not
  // through its argument.
  static Vorlan_Window* drawn;
  drawn = &windows_[0];
  module_.Draw = [](std::uint64_t bit, Vorlan_Window* window, int arg) {
    if (bit == (1ull << 35)) drawn->Redraw |= 0x40;
    return Module_Draw(bit, window, arg);
  };
  windows_[0].Redraw = 0x123;
  std::uint64_t word = (1ull << 60) | (1ull << 35);
  (void)Call(&word);
  EXPECT_EQ(Draw_Passes_Calls(), (std::vector<std::string>{"m35w0"}));
  EXPECT_EQ(windows_[0].Redraw, 0x40u) << "the word before the pass is drawn, the request during it stays";
}

TEST_F(Draw_3D_Test, TwoDimensionalWindowsAreNotTouched) {
  // The window is still on; only its class keeps the 3D pass away from it.
  windows_[0].Class_A_Set(2);
  std::uint64_t word = (1ull << 60) | (1ull << 35);
  (void)Call(&word);
  EXPECT_TRUE(Draw_Passes_Calls().empty());
}

}  // namespace
