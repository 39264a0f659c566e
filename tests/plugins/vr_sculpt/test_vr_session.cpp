// The headset mode's session with the simulated headset: opening, frames,
// closing and opening again; the runtime's failures and what each leaves;
// the frame group given back at the close.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/model/pipeline_words.h"
#include "gpu/access/access_lock.h"
#include "platform/headset/headset_sim.h"
#include "tests/plugins/vr_sculpt/vr_world.h"
#include "vr/modes/common/vr_frame_clock.h"
#include "vr/modes/common/vr_scene.h"
#include "vr/modes/common/vr_session.h"

namespace {

using vrtest::Headset_Bit;
using vrtest::Headset_End_Bit;

constexpr std::uint32_t Vr_Bit = 0x1000000, State_Colours_Bit = 0x40000000;
constexpr std::uint32_t Closing_Colours = 0x1010000, Closing_Group = 0x1020000, Colours = 0x10000;

class Vr_Session : public vrtest::Vr_World {
 protected:
  void SetUp() override {
    Vr_World::SetUp();
    Start_Vr();
  }
  bool Dispatched(std::uint32_t word) {
    const std::vector<std::uint32_t> c = Codes();
    return std::find(c.begin(), c.end(), word) != c.end();
  }
  bool Redrawn(std::uint64_t bit) {
    for (std::uint64_t r : Redraws())
      if ((r & bit) != 0) return true;
    return false;
  }
  // Pixels of `colour` (0x00BBGGRR) in the window's bottom-left corner,
  // where the mirror writes the headset's status.
  int Status_Corner(std::uint32_t colour) {
    const std::vector<std::uint32_t> p = Window_Pixels();
    int n = 0;
    for (int y = 0; y < 30 && !p.empty(); ++y)
      for (int x = 0; x < 150; ++x) n += (p[std::size_t(y) * vrtest::Window_W + x] & 0xFFFFFF) == colour;
    return n;
  }
  static constexpr std::uint32_t Red = 0x0000FF, Yellow = 0x00FFFF;
};

TEST_F(Vr_Session, FramesWhileOpenAndTheWindowBackAfter) {
  EXPECT_STREQ(vr_->Register(0), "Edit VR");
  EXPECT_EQ(vr_->Draw_Register(), Headset_Bit);
  EXPECT_EQ(vr_->Ctrl_Query(), 0);
  Headset_Sim_Capture(true, 8);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    sink_.clear();
    Clear();
    ASSERT_EQ(vr_->Ctrl_Open(0), 1);
    EXPECT_NE(vr_->Ctrl_Query(), 0);
    EXPECT_EQ(Cuda_Flag() & (Vr_Bit | State_Colours_Bit), Vr_Bit | State_Colours_Bit);
    EXPECT_TRUE(Dispatched(Colours)) << "the surface's colours made with the state colours at once, as after a stroke";
    EXPECT_EQ(Delay_Loop.load(), 1);
    EXPECT_TRUE(Redrawn(Headset_Bit)) << "the host is asked for headset frames";
    const long long before = Headset_Sim_Frames();
    constexpr int N = 3;
    for (int i = 0; i < N; ++i) EXPECT_EQ(Frame(), 1);
    EXPECT_EQ(Headset_Sim_Frames() - before, N);
    EXPECT_EQ(Said_Count(Level_Trace, "Frame Buffer OK"), 1);
    EXPECT_TRUE(Said(Level_Report, "VR Buffers       = 1344x1600 + 1344x1600"));
    // The end bit makes a frame return at once.
    EXPECT_EQ(Frame(Headset_Bit | Headset_End_Bit), 1);
    EXPECT_EQ(Headset_Sim_Frames() - before, N);
    ASSERT_EQ(vr_->Ctrl_Close(), 1);
    EXPECT_EQ(vr_->Ctrl_Query(), 0);
    EXPECT_EQ(Cuda_Flag() & Vr_Bit, 0u);
    EXPECT_NE(Cuda_Flag() & State_Colours_Bit, 0u) << "the state colours stay";
    EXPECT_EQ(Delay_Loop.load(), 0);
    EXPECT_TRUE(Dispatched(Closing_Colours));
    EXPECT_EQ(Headset_Sim_Session_Open(), 0);
  }
  EXPECT_EQ(Headset_Sim_Calls(Headset_Op::Create_Chain), 2) << "the chain is built again for the second session";
  // Both eyes reach the headset, each in its half of the one texture.
  const std::vector<Headset_Sim_Capture_Frame> frames = Headset_Sim_Captured();
  ASSERT_FALSE(frames.empty());
  const Headset_Sim_Capture_Frame& f = frames.back();
  EXPECT_EQ(f.viewport[0].x, 0);
  EXPECT_EQ(f.viewport[1].x, 1344);
  EXPECT_EQ(f.viewport[0].w, 1344);
  EXPECT_FALSE(f.eye[0].empty());
  EXPECT_FALSE(f.eye[1].empty());
  EXPECT_TRUE(Headset_Sim_Misuse().empty()) << Headset_Sim_Misuse()[0];
  EXPECT_EQ(Headset_Sim_Contexts_Seen(), 1) << "the frames keep to the window's context";
}

// The frame's clock: each submitted frame is timed, its parts within the
// whole; a frame that draws nothing leaves the last times; the host's
// lookup does not know the name.
TEST_F(Vr_Session, EachSubmittedFrameIsTimed) {
  int count = 0;
  Var_Type type = 0;
  void* slot = vr_->Variable_Get(vr_frame_clock::Variable_Name, &count, &type, nullptr);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(type, Var_Type(Var_Pointer | Var_Read_Only));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(Var(vr_frame_clock::Variable_Name), nullptr) << "no script lists the frame's times";
  const auto* times = *static_cast<const vr_frame_clock::Frame_Times* const*>(slot);
  ASSERT_NE(times, nullptr);
  const std::uint64_t before = times->frames;
  EXPECT_EQ(Frame(), 1);
  EXPECT_EQ(times->frames, before) << "closed: no frame";
  ASSERT_EQ(vr_->Ctrl_Open(0), 1);
  for (std::uint8_t mirror : {0, 1}) {
    SCOPED_TRACE(int(mirror));
    *Var<std::uint8_t>("$VR_MIRROR") = mirror;
    const long long submitted = Headset_Sim_Frames();
    ASSERT_EQ(Frame(), 1);
    ASSERT_EQ(Frame(), 1);
    EXPECT_EQ(Headset_Sim_Frames() - submitted, 2);
    EXPECT_EQ(times->frames - before, 2u * (mirror + 1u));
    for (int e = 0; e < 2; ++e) EXPECT_GT(times->eye_ms[e], 0.0) << "eye " << e;
    EXPECT_GT(times->mirror_ms, 0.0);
    EXPECT_GE(times->frame_ms, times->eye_ms[0] + times->eye_ms[1] + times->mirror_ms);
  }
  const vr_frame_clock::Frame_Times last = *times;
  EXPECT_EQ(Frame(Headset_Bit | Headset_End_Bit), 1);
  EXPECT_EQ(times->frames, last.frames);
  EXPECT_EQ(times->frame_ms, last.frame_ms);
  ASSERT_EQ(vr_->Ctrl_Close(), 1);
}

TEST_F(Vr_Session, ClosedModeTakesNoUpdatesAndDrawsNothing) {
  EXPECT_EQ(vr_->Update_A(0x502), 1);
  EXPECT_EQ(Frame(), 1);
  EXPECT_TRUE(Codes().empty());
  EXPECT_EQ(Headset_Sim_Calls(Headset_Op::Submit), 0);
}

// Each failure of the runtime: the lines it gives, what Ctrl_Open and the
// frame answer, and what a failed open leaves behind.
TEST_F(Vr_Session, RuntimeFailures) {
  const struct {
    Headset_Op op;
    const char* line;
    int open;   // Ctrl_Open's answer
    int frame;  // the first frame's answer (open sessions)
  } cases[] = {
      {Headset_Op::Initialize, "Failed in ovr_Initialize", 0, 1},
      {Headset_Op::Create, "Failed in ovr_Create", 0, 1},
      {Headset_Op::Get_Input_State, "Failed to access hand controllers!", 1, 1},
      {Headset_Op::Create_Chain, "Failed in ovr_CreateTextureSwapChainGL", 1, 0},
      {Headset_Op::Chain_Length, "Failed in ovr_GetTextureSwapChainLength", 1, 0},
      {Headset_Op::Chain_Current_Index, "Failed in ovr_GetTextureSwapChainCurrentIndex", 1, 0},
      {Headset_Op::Chain_Buffer, "Failed in ovr_GetTextureSwapChainBufferGL", 1, 0},
      {Headset_Op::Submit, "VR Edit: Rendering failed", 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Headset_Op_Name(c.op));
    Headset_Sim_Reset();
    sink_.clear();
    Clear();
    Redraws().clear();
    // The chain's buffer is asked for once per chain entry before the
    // frame's own call: fail from the fourth call on.
    const int from = c.op == Headset_Op::Chain_Buffer ? 4 : 1;
    Headset_Sim_Fail(c.op, HEADSET_ERROR_GENERAL, "simulated", from, -1);
    EXPECT_EQ(vr_->Ctrl_Open(0), c.open);
    if (c.open == 0) {
      // The box names the runtime's reason under the operation.
      EXPECT_TRUE(Said(Level_Error, std::string(c.line) + "\nsimulated"));
      EXPECT_TRUE(Said(Level_Warning, c.line));
      EXPECT_EQ(vr_->Ctrl_Query(), 0) << "no session, so the mode is not open";
      EXPECT_EQ(Delay_Loop.load(), 0);
      EXPECT_FALSE(Redrawn(Headset_Bit));
      EXPECT_TRUE(Dispatched(Closing_Colours));
      EXPECT_EQ(Cuda_Flag() & Vr_Bit, 0u);
      EXPECT_EQ(Frame(), 1) << "nothing to draw";
      continue;
    }
    EXPECT_EQ(Frame(), c.frame);
    EXPECT_EQ(Frame(), c.frame);
    EXPECT_EQ(Said_Count(c.op == Headset_Op::Get_Input_State ? Level_Warning : Level_Trace, c.line),
              c.op == Headset_Op::Submit || c.op == Headset_Op::Get_Input_State ? 1 : 0)
        << "a failed submit is written once until a good one";
    if (c.frame == 0) {
      EXPECT_EQ(Said_Count(Level_Error, c.line), 1) << "one box until a frame has its target again";
      EXPECT_TRUE(Said(Level_Error, std::string(c.line) + "\nsimulated"));
    }
    EXPECT_EQ(vr_->Ctrl_Close(), 1);
  }
}

// A chain texture without an image leaves the frame buffer incomplete: the
// frame says so by name, draws and submits nothing, and builds the chain
// again on the next frame rather than drawing into a broken target.
TEST_F(Vr_Session, IncompleteFrameBufferIsNamedAndNothingIsSubmitted) {
  Headset_Sim_Config config;
  config.chain_without_image = true;
  Headset_Sim_Configure(config);
  ASSERT_EQ(vr_->Ctrl_Open(0), 1);
  EXPECT_EQ(Frame(), 0);
  EXPECT_TRUE(Said(Level_Warning, "Problems with frame buffer!"));
  EXPECT_TRUE(Said(Level_Warning, "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT"));
  EXPECT_EQ(Said_Count(Level_Trace, "Frame Buffer OK"), 0);
  const int chains = Headset_Sim_Calls(Headset_Op::Create_Chain);
  EXPECT_EQ(Frame(), 0);
  EXPECT_EQ(Headset_Sim_Calls(Headset_Op::Create_Chain), chains + 1) << "the chain is made again";
  EXPECT_EQ(Headset_Sim_Calls(Headset_Op::Submit), 0);
  EXPECT_EQ(vr_->Ctrl_Close(), 1);
}

TEST_F(Vr_Session, NoTouchControllersIsOnlyAWarning) {
  Headset_Sim_State state;
  state.input.controller_type = 0;
  Headset_Sim_Set_State(state);
  EXPECT_EQ(vr_->Ctrl_Open(0), 1);
  EXPECT_TRUE(Said(Level_Warning, "Hand controllers not detected!"));
  EXPECT_EQ(Frame(), 1);
}

// A close whose window cannot take its context still ends the session and
// the VR bit, and says it failed.
TEST_F(Vr_Session, CloseWithoutContextStillEndsTheSession) {
  ASSERT_EQ(vr_->Ctrl_Open(0), 1);
  ASSERT_EQ(Frame(), 1);
  window_.Draw_Handle = nullptr;
  EXPECT_EQ(vr_->Ctrl_Close(), 0);
  EXPECT_EQ(Headset_Sim_Session_Open(), 0);
  EXPECT_EQ(Cuda_Flag() & Vr_Bit, 0u);
  EXPECT_EQ(Delay_Loop.load(), 0);
  window_.Draw_Handle = gl_window_;
  ASSERT_EQ(vr_->Ctrl_Open(0), 1) << "a new session after it";
  EXPECT_EQ(Frame(), 1);
}

TEST_F(Vr_Session, StatusLineFollowsTheHeadset) {
  // Not visible but on the head: "In Oculus Interface" in red; visible:
  // "OK" in yellow.
  ASSERT_EQ(vr_->Ctrl_Open(0), 1);
  Headset_Sim_State hidden;
  hidden.visible = false;
  Headset_Sim_Set_State(hidden);
  ASSERT_EQ(Frame(), 1);
  ASSERT_EQ(Frame(), 1);
  EXPECT_GT(Status_Corner(Red), 0);
  EXPECT_EQ(Status_Corner(Yellow), 0);
  Headset_Sim_Set_State(Headset_Sim_State{});
  ASSERT_EQ(Frame(), 1);
  ASSERT_EQ(Frame(), 1);
  EXPECT_GT(Status_Corner(Yellow), 0);
  EXPECT_EQ(Status_Corner(Red), 0);
}

// While the headset takes no frame the mode draws none at the pace of the
// host's loop: after a refused submission each pass waits a display period
// and offers the runtime an empty frame, the mirror says "Failed" in red,
// and the first frame taken again brings the eyes back.
TEST_F(Vr_Session, NothingIsDrawnWhileTheHeadsetTakesNoFrame) {
  ASSERT_EQ(vr_->Ctrl_Open(0), 1);
  ASSERT_EQ(Frame(), 1);
  Headset_Sim_Fail(Headset_Op::Submit, HEADSET_ERROR_NOT_RUNNING, "another application shows", 2, 3);
  ASSERT_EQ(Frame(), 1);
  const int targets = Headset_Sim_Calls(Headset_Op::Chain_Current_Index);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(Frame(), 1);
  EXPECT_GT(Status_Corner(Red), 0);
  ASSERT_EQ(Frame(), 1);
  EXPECT_GE(std::chrono::steady_clock::now() - start, vr_session::Retry_Period)
      << "a pass waits a display period after the last try";
  EXPECT_EQ(Headset_Sim_Calls(Headset_Op::Chain_Current_Index), targets) << "no eye drawn";
  EXPECT_EQ(Headset_Sim_Calls(Headset_Op::Submit), 4) << "an empty frame offered at each pass";
  ASSERT_EQ(Frame(), 1);
  EXPECT_EQ(Headset_Sim_Calls(Headset_Op::Chain_Current_Index), targets + 1) << "taken again: the eyes are drawn";
  EXPECT_GT(Status_Corner(Yellow), 0);
  EXPECT_EQ(Said_Count(Level_Trace, "VR Edit: Rendering failed"), 1);
  EXPECT_NE(vr_->Ctrl_Query(), 0) << "a headset that shows another application is not left";
}

// The runtime ending the session or the headset going, seen after a frame:
// the mode leaves the headset with one warning, closes (no session, no VR
// bit) and ends the host's headset loop; chosen again, it opens anew.
TEST_F(Vr_Session, AnEndedOrLostSessionLeavesTheHeadset) {
  struct Case {
    const char* why;
    const char* script;
    bool submits_fail_for_good;
    const char* said;
  };
  const Case cases[] = {
      {"the runtime's user quits", "frame 2\nquit 1\n", false, "runtime ended the session: leaving VR"},
      {"the headset is unplugged", "frame 2\nlost 1\n", false, "headset is lost"},
      {"every submit fails from now on", "", true, "headset is lost"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Headset_Sim_Reset();
    sink_.clear();
    Redraws().clear();
    std::string why;
    ASSERT_TRUE(Headset_Sim_Script_Load(c.script, &why)) << why;
    if (c.submits_fail_for_good) Headset_Sim_Fail(Headset_Op::Submit, HEADSET_ERROR_GENERAL, "unplugged", 3, -1);
    ASSERT_EQ(vr_->Ctrl_Open(0), 1);
    for (int f = 0; f < 4 && vr_->Ctrl_Query() != 0; ++f) EXPECT_EQ(Frame(), 1);
    EXPECT_EQ(vr_->Ctrl_Query(), 0) << "the mode left the headset";
    EXPECT_EQ(Said_Count(Level_Warning, "leaving VR"), 1);
    EXPECT_TRUE(Said(Level_Warning, c.said));
    EXPECT_EQ(Headset_Sim_Session_Open(), 0);
    EXPECT_EQ(Cuda_Flag() & Vr_Bit, 0u);
    EXPECT_TRUE(Redrawn(Headset_End_Bit)) << "the host's headset loop ends";
    const int submits = Headset_Sim_Calls(Headset_Op::Submit);
    EXPECT_EQ(Frame(), 1);
    EXPECT_EQ(Headset_Sim_Calls(Headset_Op::Submit), submits) << "nothing is drawn after";
  }
  Headset_Sim_Reset();
  ASSERT_EQ(vr_->Ctrl_Open(0), 1) << "chosen again";
  EXPECT_EQ(Frame(), 1);
  EXPECT_EQ(Headset_Sim_Frames(), 1);
}

TEST_F(Vr_Session, ClosingAfterAnotherFrameRefreshesTheSlices) {
  Group(1.0f, 0.0f, 0.0f, 1.0f);
  ASSERT_EQ(vr_->Ctrl_Open(0), 1);
  ASSERT_EQ(vr_->Ctrl_Close(), 1);
  EXPECT_FALSE(Dispatched(Closing_Group)) << "the same frame: nothing to give back";
  ASSERT_EQ(vr_->Ctrl_Open(0), 1);
  Vorlan_2D_Volume other(nullptr, 0);
  Store<Vorlan_2D*>("$CUDA_GROUP", &other);
  Clear();
  ASSERT_EQ(vr_->Ctrl_Close(), 1);
  EXPECT_TRUE(Dispatched(Closing_Group));
  Store<Vorlan_2D*>("$CUDA_GROUP", group_);
}

// Every step of the frame, every menu page and every panel of the ray is
// built: the frame names nothing as missing, however many frames are drawn.
TEST_F(Vr_Session, EveryStepAndPageIsBuilt) {
  ASSERT_EQ(vr_->Ctrl_Open(0), 1);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Frame(), 1);
  for (const testkit::Message& m : sink_.messages())
    EXPECT_EQ(m.text.find("not built yet"), std::string::npos) << m.text;
}

// The workers run while the session is open; closing it and ending the
// plug-in each stop and join them before answering.
TEST_F(Vr_Session, CloseAndExitJoinTheWorkers) {
  for (bool exit : {false, true}) {
    SCOPED_TRACE(exit ? "Exit" : "Ctrl_Close");
    sink_.clear();
    ASSERT_EQ(vr_->Ctrl_Open(0), 1);
    ASSERT_EQ(Frame(), 1);
    EXPECT_EQ(Said_Count(Level_Trace, "Stopping"), 0);
    if (exit) {
      EXPECT_EQ(vr_->Exit(), 1);
    } else {
      (void)vr_->Ctrl_Close();
    }
    EXPECT_EQ(Said_Count(Level_Trace, "VR_Thread_Edit: Stopping"), 1);
    EXPECT_EQ(Said_Count(Level_Trace, "VR_Thread_Refresh: Stopping"), 1);
  }
}

// The session with the controller files in an icon folder of the test's
// own, and what of the hands the headset got.
class Vr_Session_Hands : public Vr_Session {
 protected:
  void SetUp() override {
    Vr_Session::SetUp();
    if (HasFatalFailure()) return;
    vrtest::Hand_Files(icons_.path());
    folder_ = icons_.dir();
    icon_path_ = Var<char*>("$DEFAULT_ICON_PATH");
    ASSERT_NE(icon_path_, nullptr);
    saved_ = *icon_path_;
    *icon_path_ = folder_.data();
  }
  void TearDown() override {
    if (icon_path_ != nullptr) *icon_path_ = saved_;
    Vr_Session::TearDown();
  }
  // White pixels of eye `e` in the last frame the headset got.
  static int White(int e) {
    const std::vector<Headset_Sim_Capture_Frame> frames = Headset_Sim_Captured();
    int n = 0;
    if (frames.empty()) return n;
    const std::vector<std::uint8_t>& px = frames.back().eye[e];
    for (std::size_t i = 0; i + 3 < px.size(); i += 4) n += px[i] > 200 && px[i + 1] > 200 && px[i + 2] > 200;
    return n;
  }

  // Pixels of eye `e` in the last frame the headset got that are not black.
  static int Lit(int e) {
    const std::vector<Headset_Sim_Capture_Frame> frames = Headset_Sim_Captured();
    int n = 0;
    if (frames.empty()) return n;
    const std::vector<std::uint8_t>& px = frames.back().eye[e];
    for (std::size_t i = 0; i + 3 < px.size(); i += 4) n += (px[i] | px[i + 1] | px[i + 2]) != 0;
    return n;
  }

  testkit::Temp_Dir icons_;
  std::string folder_;
  char** icon_path_ = nullptr;
  char* saved_ = nullptr;
};

// Both eyes reach the headset in every mirror mode. The hands are wire
// cubes where the simulated controllers rest, in front of both eyes.
TEST_F(Vr_Session_Hands, BothEyesDrawnInEveryMirrorMode) {
  *Var<std::uint8_t>("$VR_HAND_MODEL") = 1;
  Headset_Sim_Capture(true, 4);
  ASSERT_EQ(vr_->Ctrl_Open(0), 1);
  for (std::uint8_t mode = 0; mode <= 3; ++mode) {
    SCOPED_TRACE(int(mode));
    *Var<std::uint8_t>("$VR_MIRROR") = mode;
    ASSERT_EQ(Frame(), 1);
    for (int e = 0; e < 2; ++e) EXPECT_GT(White(e), 0) << "eye " << e;
  }
  ASSERT_EQ(vr_->Ctrl_Close(), 1);
}

// A controller that disconnects or loses its tracking is not drawn where it
// was last seen: the eyes show no more of the hands' cubes than with no
// hands at all, until it is back.
TEST_F(Vr_Session_Hands, HandsThatGoAreNotDrawn) {
  std::uint8_t* model = Var<std::uint8_t>("$VR_HAND_MODEL");
  Headset_Sim_Capture(true, 2);
  ASSERT_EQ(vr_->Ctrl_Open(0), 1);
  *Var<std::uint8_t>("$VR_EDIT") = 0;  // no brush at the hand
  const auto white = [] { return White(0) + White(1); };
  *model = 0;
  ASSERT_EQ(Frame(), 1);
  const int without = white();
  *model = 1;
  ASSERT_EQ(Frame(), 1);
  EXPECT_GT(white(), without) << "both cubes drawn";
  Headset_Sim_State disconnected, untracked;
  disconnected.input.controller_type = 0;
  untracked.hand_status[0] = untracked.hand_status[1] = 0;
  for (const Headset_Sim_State* state : {&disconnected, &untracked}) {
    SCOPED_TRACE(state == &disconnected ? "disconnected" : "not tracked");
    Headset_Sim_Set_State(*state);
    ASSERT_EQ(Frame(), 1);
    EXPECT_EQ(white(), without);
    Headset_Sim_Set_State(Headset_Sim_State{});
    ASSERT_EQ(Frame(), 1);
    EXPECT_GT(white(), without) << "back";
  }
  ASSERT_EQ(vr_->Ctrl_Close(), 1);
}

// The brush goes with the hand that holds it, and the controller ray with
// its hand: while that controller is disconnected or not tracked the eyes
// show nothing of them, as they show no hand. With no room and no hand
// models, the brush (editing on) or the ray (editing off) is all they show.
TEST_F(Vr_Session_Hands, TheBrushAndTheRayGoWithTheirHand) {
  Headset_Sim_Capture(true, 2);
  ASSERT_EQ(vr_->Ctrl_Open(0), 1);
  *Var<std::uint8_t>("$VR_HAND_MODEL") = 0;
  *Var<std::uint8_t>("$VR_BOX") = 0;
  Headset_Sim_State there, disconnected, untracked;
  disconnected.input.controller_type = HEADSET_CONTROLLER_LEFT;
  untracked.hand_status[1] = 0;
  const struct {
    const char* why;
    const Headset_Sim_State* state;
    bool shown;
  } cases[] = {{"there", &there, true}, {"disconnected", &disconnected, false}, {"not tracked", &untracked, false},
               {"back", &there, true}};
  for (const auto& [what, edit] : {std::pair{"the brush", 2}, std::pair{"the ray", 0}}) {
    *Var<std::uint8_t>("$VR_EDIT") = static_cast<std::uint8_t>(edit);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(what) + ", " + c.why);
      Headset_Sim_Set_State(*c.state);
      ASSERT_EQ(Frame(), 1);
      const int lit = Lit(0) + Lit(1);
      if (c.shown) {
        EXPECT_GT(lit, 0) << "drawn";
      } else {
        EXPECT_EQ(lit, 0) << "drawn where the hand was last seen";
      }
    }
  }
  ASSERT_EQ(vr_->Ctrl_Close(), 1);
}

// Both builds load and register "Edit VR" with their variables; they differ
// in the menu's page count, and neither misses a page.
class Vr_Builds : public vrtest::Vr_World {
 protected:
  // True when the console names a menu page as not built.
  bool Pages_Missing() const {
    for (const testkit::Message& m : sink_.messages())
      if (m.text.find("skipped: menu page ") != std::string::npos) return true;
    return false;
  }
};

// The eyes of a frame: the runtime's views when it locates them (turned and
// widened as canted displays and a changing field of view make them), else
// the head moved by the start's eye offsets with the start's fields of view.
TEST(Vr_Session_Eyes, TheRuntimesViewsWhenItLocatesThemElseTheHeadAndOffsets) {
  using vr_scene::VR_Eye_Layer;
  const Headset_Eye_Layer kept = VR_Eye_Layer;
  vr_session::Session s;
  for (int e = 0; e < 2; ++e) {
    s.eye_offsets[e] = {e == 0 ? -0.032f : 0.032f, 0.0f, 0.0f};
    s.eye_desc[e].fov = {1.33f, 1.33f, e == 0 ? 1.19f : 1.0f, e == 0 ? 1.0f : 1.19f};
  }
  Headset_Tracking t{};
  t.head = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.6f, 0.0f}};
  t.eye[0] = {{0.0f, 0.0871557f, 0.0f, 0.9961947f}, {-0.031f, 1.6f, 0.0f}};
  t.eye[1] = {{0.0f, -0.0871557f, 0.0f, 0.9961947f}, {0.031f, 1.6f, 0.0f}};
  t.eye_fov[0] = {1.6f, 1.6f, 1.5f, 1.2f};
  t.eye_fov[1] = {1.6f, 1.6f, 1.2f, 1.5f};
  vr_session::Eyes(s, t);  // not located
  EXPECT_NEAR(VR_Eye_Layer.render_pose[1].position.x, 0.032f, 1e-6);
  EXPECT_NEAR(VR_Eye_Layer.render_pose[1].position.y, 1.6f, 1e-6);
  EXPECT_EQ(VR_Eye_Layer.render_pose[0].orientation.y, 0.0f);
  EXPECT_EQ(VR_Eye_Layer.fov[0].left, 1.19f);
  t.eyes_located = 1;
  vr_session::Eyes(s, t);
  for (int e = 0; e < 2; ++e) {
    EXPECT_EQ(VR_Eye_Layer.render_pose[e].orientation.y, t.eye[e].orientation.y);
    EXPECT_EQ(VR_Eye_Layer.render_pose[e].position.x, t.eye[e].position.x);
    EXPECT_EQ(VR_Eye_Layer.fov[e].left, t.eye_fov[e].left);
    EXPECT_EQ(VR_Eye_Layer.fov[e].up, t.eye_fov[e].up);
  }
  VR_Eye_Layer = kept;
}

TEST_F(Vr_Builds, NinePages) {
  Start_Vr("mode_vrsculpt", VORLAN_VR_SCULPT_BIN);
  ASSERT_NE(vr_, nullptr);
  EXPECT_STREQ(vr_->Register(0), "Edit VR");
  for (const char* name : {"$VR_BACKFACE", "$VR_BOX", "$VR_FRAME", "$VR_HAND_MODEL", "$VR_HANDEDNESS",
                           "$VR_HAPTIC", "$VR_MIRROR"})
    EXPECT_NE(Var(name), nullptr) << name << ", read by the configuration pages";
  ASSERT_EQ(vr_->Ctrl_Open(0), 1);
  EXPECT_EQ(*Var<std::uint16_t>("$VR_MENU_FLAG"), 0x90) << "menu closed, nine pages";
  ASSERT_EQ(Frame(), 1);
  EXPECT_FALSE(Pages_Missing());
}

TEST_F(Vr_Builds, EightPages) {
  Start_Vr("mode_vrsculpt_b", VORLAN_VR_SCULPT_B_BIN);
  ASSERT_NE(vr_, nullptr);
  EXPECT_STREQ(vr_->Register(0), "Edit VR");
  ASSERT_EQ(vr_->Ctrl_Open(0), 1);
  EXPECT_EQ(*Var<std::uint16_t>("$VR_MENU_FLAG"), 0x80);
  ASSERT_EQ(Frame(), 1);
  EXPECT_FALSE(Pages_Missing()) << "Mask is page 8";
}

}  // namespace
