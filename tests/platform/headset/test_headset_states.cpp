// What the simulated headset reports as its scripted state changes: the
// session status the modes derive, the Touch input, the poses by frame and
// the text script that sets them for by-hand runs.
#include "tests/platform/headset/sim_fixture.h"
#include "tests/platform/headset/touch_table.h"

namespace {

// Changes the simulator's state and checks what the ovr_ calls and the driver report in turn. A
// state arrives in one of three ways: at once by Headset_Sim_Set_State, from a given frame on by
// Headset_Sim_Schedule, or from a text script with the same frame rule. The frame count moves on
// with submits, so the tests run frames to reach a scheduled change. The HeadsetScript tests use
// no fixture and no OpenGL context: they reset the simulator themselves, and the one that opens a
// session also sets the environment and submits frames without layers.
class HeadsetStates : public headset_test::Sim_Test {};

TEST_F(HeadsetStates, SessionStatusFollowsTheHeadsetAndTheSubmit) {
  struct Case {
    const char* why;
    bool mounted, visible, refuse_submit;
    // Bit 1 stands for an accepted submit, 2 for mounted and 4 for visible, so taken off is 7 - 2
    // = 5 and not visible is 7 - 4 = 3. A refused submit gives 0 whatever the other two are.
    int status;  // the modes' Session_Status after the frame
  };
  const Case cases[] = {
      {"on the head and shown", true, true, false, 0x7},
      {"taken off", false, true, false, 0x5},
      {"not visible (another application shows)", true, false, false, 0x3},
      {"neither", false, false, false, 0x1},
      {"submit refused", true, true, true, 0x0},
  };
  ASSERT_NO_FATAL_FAILURE(Open());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Headset_Sim_State s;
    s.mounted = c.mounted;
    s.visible = c.visible;
    Headset_Sim_Set_State(s);
    // Fails a single submit, the next one.
    if (c.refuse_submit) Headset_Sim_Fail(Headset_Op::Submit, HEADSET_ERROR_NOT_RUNNING, "display lost", 1, 1);
    // Gives 1 for the refused submit too; the refusal is to be read from the status and failed_in.
    ASSERT_EQ(Plain_Frame(), 1);
    EXPECT_EQ(driver_.session_status, c.status);
    EXPECT_EQ(driver_.failed_in, c.refuse_submit ? "ovr_SubmitFrame" : "");
    if (c.refuse_submit) {
      EXPECT_EQ(driver_.error.result, HEADSET_ERROR_NOT_RUNNING);
      EXPECT_STREQ(driver_.error.text, "display lost");
    }
  }
}

// The runtime ending the session, the headset going and submits failing
// for good: the status says the session is over, and submits are refused.
TEST_F(HeadsetStates, AnEndedOrLostSessionIsInTheStatus) {
  struct Case {
    const char* why;
    const char* script;  // from frame 2 on
    bool submits_fail_for_good;
    int should_quit, display_lost;
  };
  const Case cases[] = {
      {"the runtime's user quits", "quit 1\n", false, 1, 0},
      {"the headset is unplugged", "lost 1\n", false, 0, 1},
      {"every submit fails from now on", "", true, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A quit, a loss or a lasting submit failure would otherwise reach into the next case.
    Headset_Sim_Reset();
    Headset_Sim_Configure(headset_test::Small_Config());
    std::string why;
    ASSERT_TRUE(Headset_Sim_Script_Load(std::string("frame 2\n") + c.script, &why)) << why;
    // The third submit belongs to frame 2, so this failure starts at the same frame as the
    // scripted ones; -1 keeps it up from there.
    if (c.submits_fail_for_good) Headset_Sim_Fail(Headset_Op::Submit, HEADSET_ERROR_GENERAL, "unplugged", 3, -1);
    ASSERT_NO_FATAL_FAILURE(Open());
    Headset_Session_Status status{};
    ASSERT_EQ(Plain_Frame(), 1);
    ASSERT_EQ(ovr_GetSessionStatus(driver_.session, &status), HEADSET_SUCCESS);
    // A sum of 0 checks both flags at once: nothing may show before frame 2.
    EXPECT_EQ(status.should_quit + status.display_lost, 0);
    ASSERT_EQ(Plain_Frame(), 1);
    EXPECT_EQ(driver_.failed_in, "");
    // This is frame 2, where the change takes hold. Frame still gives 1, with the submit refused.
    ASSERT_EQ(Plain_Frame(), 1);
    EXPECT_EQ(driver_.failed_in, "ovr_SubmitFrame");
    ASSERT_EQ(ovr_GetSessionStatus(driver_.session, &status), HEADSET_SUCCESS);
    EXPECT_EQ(status.should_quit, c.should_quit);
    // In the last case the script sets no loss: the lasting submit failure alone must raise
    // display_lost.
    EXPECT_EQ(status.display_lost, c.display_lost);
    // Closed before the next round resets the simulator and opens a session of its own.
    driver_.Close();
  }
}

TEST_F(HeadsetStates, TouchInputComesBackAsScripted) {
  ASSERT_NO_FATAL_FAILURE(Open());
  for (const headset_test::Touch_Case& c : headset_test::Touch_Cases()) {
    SCOPED_TRACE(c.why);
    Headset_Sim_State s;
    s.input = c.input;
    // Read back below without a frame in between: a state set this way counts at once.
    Headset_Sim_Set_State(s);
    Headset_Input got{};
    ASSERT_EQ(ovr_GetInputState(driver_.session, HEADSET_CONTROLLER_TOUCH, &got), HEADSET_SUCCESS);
    headset_test::Expect_Input(got, c.input);
  }
}

TEST_F(HeadsetStates, ControllersMissingAtTheStartAreAWarningOnly) {
  Headset_Sim_State s;
  s.input.controller_type = 0;
  // Set before Open, because the driver looks for the controllers there and keeps its finding in
  // controller_note.
  Headset_Sim_Set_State(s);
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_EQ(driver_.controller_note, "Hand controllers not detected!");
  EXPECT_EQ(Plain_Frame(), 1);
}

TEST_F(HeadsetStates, ScheduledStatesHoldFromTheirFrameUntilTheNextChange) {
  Headset_Sim_State a, b;
  a.hand[1].position = {0.1f, 0.2f, 0.3f};
  b.hand[1].position = {0.4f, 0.5f, 0.6f};
  b.hand_status[1] = HEADSET_TRACKED_ORIENTATION;
  // Scheduled before the session, in frame numbers that count from its start at 0.
  Headset_Sim_Schedule(2, a);
  Headset_Sim_Schedule(4, b);
  ASSERT_NO_FATAL_FAILURE(Open());
  // Frames 0 and 1 show the default hand, 2 and 3 show a, 4 and 5 show b: a state holds until the
  // next one replaces it.
  const float expected_x[] = {0.2f, 0.2f, 0.1f, 0.1f, 0.4f, 0.4f};
  for (int f = 0; f < 6; ++f) {
    ASSERT_EQ(Plain_Frame(), 1);
    EXPECT_FLOAT_EQ(driver_.tracking.hand[1].position.x, expected_x[f]) << "frame " << f;
    // 3 has both tracking flags set, and b leaves orientation alone, which is 1. The position is
    // still reported as scripted without its flag.
    EXPECT_EQ(driver_.tracking.hand_status[1], f >= 4 ? 1u : 3u) << "frame " << f;
  }
}

TEST(HeadsetScript, LinesSetTheStateFromTheirFrameOn) {
  Headset_Sim_Reset();
  std::string why;
  ASSERT_TRUE(Headset_Sim_Script_Load(
      "# idle\n"
      "rate 60\n"
      "head 0 1.6 0 0 0 0 2   # the quaternion is normalised\n"
      "hand left -0.2 1.2 -0.4 0 0 0 1 1\n"
      "connected 2\n"
      "frame 3\n"
      "buttons 0x100004\n"
      "index right 0.75\n"
      "grip left 0.5\n"
      "stick left -1 0.25\n"
      "mounted 0\n"
      "visible 0\n"
      "gpu_time 0.008\n",
      &why))
      << why;
  EXPECT_EQ(Headset_Sim_Configuration().display_rate, 60.0);
  setenv("VORLAN_HEADSET", "sim", 1);
  // With no script file named, the lines loaded above are the ones in force when the runtime
  // starts.
  unsetenv("VORLAN_HEADSET_SCRIPT");
  ASSERT_EQ(ovr_Initialize(nullptr), HEADSET_SUCCESS);
  Headset_Session* session = nullptr;
  ASSERT_EQ(ovr_Create(&session, nullptr), HEADSET_SUCCESS);
  // Taken before any submit, so this is frame 0: the lines above "frame 3" apply, and buttons and
  // mounted keep their defaults.
  Headset_Sim_State s = Headset_Sim_Current_State();
  // The script gave w = 2 with x, y and z at 0, which normalises to 1.
  EXPECT_FLOAT_EQ(s.head.orientation.w, 1.0f);
  EXPECT_FLOAT_EQ(s.head.position.y, 1.6f);
  EXPECT_EQ(s.hand_status[0], 1u);
  EXPECT_EQ(s.input.controller_type, 2u);
  EXPECT_EQ(s.input.buttons, 0u);
  EXPECT_TRUE(s.mounted);
  // A submit without layers still ends a frame, so no chain or OpenGL context is needed. Three of
  // them end frames 0, 1 and 2 and make frame 3 the current one.
  for (int f = 0; f < 3; ++f) ASSERT_EQ(ovr_SubmitFrame(session, 0, nullptr, nullptr, 0), HEADSET_SUCCESS);
  s = Headset_Sim_Current_State();
  EXPECT_EQ(s.input.buttons, 0x100004u);
  EXPECT_FLOAT_EQ(s.input.index_trigger[1], 0.75f);
  EXPECT_FLOAT_EQ(s.input.hand_trigger[0], 0.5f);
  EXPECT_FLOAT_EQ(s.input.thumbstick[0].x, -1.0f);
  EXPECT_FLOAT_EQ(s.head.position.y, 1.6f);  // held from frame 0
  EXPECT_FALSE(s.mounted);
  Headset_Perf_Stats perf{};
  ASSERT_EQ(ovr_GetPerfStats(session, &perf), HEADSET_SUCCESS);
  EXPECT_DOUBLE_EQ(perf.app_gpu_time, 0.008);
  // 60 frames a second on the frame clock.
  EXPECT_DOUBLE_EQ(ovr_GetTimeInSeconds(), 3.0 / 60.0);
  // No fixture closes this session, so the test does, the session before the runtime.
  ovr_Destroy(session);
  ovr_Shutdown();
}

TEST(HeadsetScript, BadLinesAreRefusedWithTheirNumber) {
  struct Case {
    const char* text;
    const char* why;  // expected start of the reason
  };
  const Case cases[] = {
      {"head 0 0 0 0 0 0 1\nhead 1 2 3\n", "line 2: head needs"},
      {"head 0 0 0 0 0 0 0\n", "line 1: head needs"},
      {"hand middle 0 0 0 0 0 0 1\n", "line 1: hand needs"},
      {"hand left 0 0 0 0 0 0 1 4\n", "line 1: hand status flags"},
      {"index left 1.5\n", "line 1: index needs"},
      {"stick right 0 nan\n", "line 1: stick needs"},
      {"connected 7\n", "line 1: connected needs"},
      {"buttons 0x1zz\n", "line 1: buttons needs"},
      {"frame 5\nframe 2\n", "line 2: frames must not go back"},
      {"frame -1\n", "line 1: frame needs"},
      {"mounted yes\n", "line 1: mounted needs"},
      {"quit 2\n", "line 1: quit needs"},
      {"clock fast\n", "line 1: clock needs"},
      {"rate 0\n", "line 1: rate needs"},
      {"gpu_time -1\n", "line 1: gpu_time needs"},
      {"capture every 0\n", "line 1: capture needs"},
      {"\n\n  jump 3\n", "line 3: unknown word \"jump\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each text meets a fresh simulator, so its result cannot depend on the case before.
    Headset_Sim_Reset();
    std::string why;
    EXPECT_FALSE(Headset_Sim_Script_Load(c.text, &why));
    EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
  }
}

}  // namespace
