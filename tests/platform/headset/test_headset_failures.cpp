// Every failure the VR modes handle, made to happen in the simulated
// headset, and the misuse the layer refuses instead of letting it pass.
#include <thread>

#include "tests/platform/headset/sim_fixture.h"

namespace {

using headset_test::Mode_Driver;

// Injects failures and misuse into the simulated headset and checks where they come out: in the
// driver's return values, failed_in, error and session_status, or in the error record and misuse
// list read back from the simulator. The tests start from the fixture's reset simulator with its
// OpenGL context current, and most open a session through driver_ or a local Mode_Driver. Tables
// that open a session per case reset and configure the simulator again first, because injected
// faults and logs live in the simulator and not in the driver. TearDown expects an empty misuse
// list unless a test clears expect_no_misuse_.
class HeadsetFailures : public headset_test::Sim_Test {};

// Where a failure of an operation shows in the modes' calls.
enum class Shows { Open_Fails, Open_Warns, Frame_Fails, Submit_Status_0 };

TEST_F(HeadsetFailures, EachFailingOperationTakesItsFailurePath) {
  struct Case {
    Headset_Op op;
    int code;
    Shows shows;
  };
  const Case cases[] = {
      {Headset_Op::Initialize, HEADSET_ERROR_RUNTIME_NOT_FOUND, Shows::Open_Fails},
      {Headset_Op::Create, HEADSET_ERROR_NO_HEADSET, Shows::Open_Fails},
      {Headset_Op::Get_Input_State, HEADSET_ERROR_CONTROLLERS, Shows::Open_Warns},
      {Headset_Op::Create_Chain, HEADSET_ERROR_CHAIN, Shows::Frame_Fails},
      {Headset_Op::Chain_Length, HEADSET_ERROR_GENERAL, Shows::Frame_Fails},
      {Headset_Op::Chain_Current_Index, HEADSET_ERROR_GENERAL, Shows::Frame_Fails},
      {Headset_Op::Chain_Buffer, HEADSET_ERROR_GENERAL, Shows::Frame_Fails},
      {Headset_Op::Submit, HEADSET_ERROR_NOT_RUNNING, Shows::Submit_Status_0},
  };
  for (const Case& c : cases) {
    // The name serves as trace, as part of the injected text and as the expected failed_in, so
    // Headset_Op_Name and the driver must spell an operation alike.
    const std::string name = Headset_Op_Name(c.op);
    SCOPED_TRACE(name);
    Headset_Sim_Reset();
    Headset_Sim_Configure(headset_test::Small_Config());
    // The chain's buffer is asked for at the chain's build, unchecked, and
    // then for the current texture: fail that second kind of call.
    const int from = c.op == Headset_Op::Chain_Buffer ? 4 : 1;
    // The last two arguments are the first call to fail and how many fail from there. For
    // Chain_Buffer, 4 and 1 let three calls through and fail the fourth; the call after that
    // succeeds again.
    Headset_Sim_Fail(c.op, c.code, ("injected " + name).c_str(), from, 1);
    // A driver per case, so that no error or note from the case before can satisfy the checks.
    Mode_Driver d;
    const int opened = d.Open();
    switch (c.shows) {
      case Shows::Open_Fails:
        EXPECT_EQ(opened, 0);
        EXPECT_EQ(d.failed_in, name);
        EXPECT_EQ(d.error.result, c.code);
        EXPECT_EQ(d.error.text, "injected " + name);
        d.Close();
        // Goes to the next case of the table, past the closing checks below: without a session
        // there is no next frame to run.
        continue;
      case Shows::Open_Warns:
        // Missing input does not stop the session: Open still gives 1 and the failure shows as a
        // note.
        ASSERT_EQ(opened, 1);
        EXPECT_EQ(d.controller_note, "Failed to access hand controllers!");
        break;
      case Shows::Frame_Fails:
        ASSERT_EQ(opened, 1);
        EXPECT_EQ(d.Frame([](const Mode_Driver::Eye_Draw&) {}), 0);
        EXPECT_EQ(d.failed_in, name);
        EXPECT_EQ(d.error.result, c.code);
        break;
      case Shows::Submit_Status_0:
        ASSERT_EQ(opened, 1);
        // A refused submit is not a failed frame. Frame gives 1, and the failure is to be read
        // from failed_in and from the status of 0.
        EXPECT_EQ(d.Frame([](const Mode_Driver::Eye_Draw&) {}), 1);
        EXPECT_EQ(d.failed_in, name);
        EXPECT_EQ(d.session_status, 0);
        break;
    }
    // The next frame runs: a failure lasts only as long as its cause.
    EXPECT_EQ(d.Frame([](const Mode_Driver::Eye_Draw&) {}), 1) << d.failed_in << ": " << d.error.text;
    // All three status bits: 1 for an accepted submit, 2 for a mounted headset, 4 for a visible
    // one.
    EXPECT_EQ(d.session_status, 0x7);
    d.Close();
  }
}

TEST_F(HeadsetFailures, AMissingPerfHudEntryReadsAsTheDefaultAndRefusesWrites) {
  for (const bool entry : {true, false}) {
    SCOPED_TRACE(entry ? "with the entry" : "without it");
    Headset_Sim_Reset();
    Headset_Sim_Config c = headset_test::Small_Config();
    c.perf_hud_entry = entry;
    Headset_Sim_Configure(c);
    Mode_Driver d;
    ASSERT_EQ(d.Open(), 1);
    // Reads 0 in both rounds, but for different reasons: the entry's own value in the first, the
    // caller's default in the second. The read after the write tells them apart.
    EXPECT_EQ(ovr_GetInt(d.session, "PerfHudMode", 0), 0);
    const int set = ovr_SetInt(d.session, "PerfHudMode", 3);
    EXPECT_EQ(set, entry ? HEADSET_SUCCESS : HEADSET_ERROR_NO_ENTRY);
    EXPECT_EQ(ovr_GetInt(d.session, "PerfHudMode", 0), entry ? 3 : 0);
    // A default other than 0 shows that the caller's value comes back and not a fixed 0.
    EXPECT_EQ(ovr_GetInt(d.session, "NoSuchEntry", 7), 7);
    // A refused write is logged too, with its result. One entry in the second round also shows
    // that the log does not carry over from the first.
    const auto calls = Headset_Sim_Set_Int_Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "PerfHudMode");
    EXPECT_EQ(calls[0].value, 3);
    EXPECT_EQ(calls[0].result, set);
    d.Close();
  }
}

TEST_F(HeadsetFailures, NoBackendGivesTheInitializeFailureWithCodeAndText) {
  struct Case {
    const char* value;
    const char* text;  // the start of the error text
  };
  const Case cases[] = {
      {"none", "headset runtime not found"},
      {"../../tmp/evil", "headset runtime not found: VORLAN_HEADSET must be sim, openxr or none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Replaces the sim that SetUp chose, and must come before ovr_Initialize. SetUp sets sim again
    // for the next test.
    setenv("VORLAN_HEADSET", c.value, 1);
    EXPECT_EQ(ovr_Initialize(nullptr), HEADSET_ERROR_RUNTIME_NOT_FOUND);
    Headset_Error_Info e{};
    ovr_GetLastErrorInfo(&e);
    EXPECT_EQ(e.result, HEADSET_ERROR_RUNTIME_NOT_FOUND);
    // rfind with position 0 tests for a prefix, so the result is 0 when the text starts as
    // expected.
    EXPECT_EQ(std::string(e.text).rfind(c.text, 0), 0u) << e.text;
    // The longer message starts with the same words, so the prefix test alone would accept it for
    // none as well. This asks for the exact text.
    if (std::string(c.value) == "none") {
      EXPECT_STREQ(e.text, "headset runtime not found");
    }
    // Nothing was started: no clock, no session.
    EXPECT_EQ(ovr_GetTimeInSeconds(), 0.0);
    Headset_Session* s = nullptr;
    EXPECT_EQ(ovr_Create(&s, nullptr), HEADSET_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(s, nullptr);
  }
}

TEST_F(HeadsetFailures, AWorkersFailureLeavesTheGuiThreadsErrorAlone) {
  ASSERT_NO_FATAL_FAILURE(Open());
  // Leaves a known error on this thread first, for the worker's failure to be compared with.
  Headset_Sim_Fail(Headset_Op::Create_Chain, HEADSET_ERROR_CHAIN, "no textures", 1, 1);
  ASSERT_EQ(Plain_Frame(), 0);
  ASSERT_EQ(driver_.failed_in, "ovr_CreateTextureSwapChainGL");
  Headset_Sim_Fail(Headset_Op::Vibration, HEADSET_ERROR_CONTROLLERS, "controller asleep", 1, -1);
  // Filled inside the worker, because the last error is kept per thread: asking for it here would
  // give this thread's error.
  Headset_Error_Info worker{};
  std::thread edit([&] {
    EXPECT_EQ(ovr_SetControllerVibration(driver_.session, HEADSET_CONTROLLER_RIGHT, 0.0f, 0.5f),
              HEADSET_ERROR_CONTROLLERS);
    ovr_GetLastErrorInfo(&worker);
  });
  // The join must come before worker is read, and it keeps the captured locals alive for as long
  // as the thread uses them.
  edit.join();
  EXPECT_STREQ(worker.text, "controller asleep");
  Headset_Error_Info gui{};
  ovr_GetLastErrorInfo(&gui);
  EXPECT_EQ(gui.result, HEADSET_ERROR_CHAIN);
  EXPECT_STREQ(gui.text, "no textures");
}

TEST_F(HeadsetFailures, VibrationsAreLoggedWithTheirTimeHandAndStrength) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_EQ(Plain_Frame(), 1);
  EXPECT_EQ(ovr_SetControllerVibration(driver_.session, HEADSET_CONTROLLER_LEFT, 0.0f, 0.3f), HEADSET_SUCCESS);
  EXPECT_EQ(ovr_SetControllerVibration(driver_.session, HEADSET_CONTROLLER_RIGHT, 0.0f, 7.0f), HEADSET_SUCCESS);
  EXPECT_EQ(ovr_SetControllerVibration(driver_.session, HEADSET_CONTROLLER_LEFT, 0.0f, 0.0f), HEADSET_SUCCESS);
  // A vibration goes to one hand, so the Touch pair is refused as a parameter. TearDown's check
  // shows that this does not count as misuse.
  EXPECT_EQ(ovr_SetControllerVibration(driver_.session, HEADSET_CONTROLLER_TOUCH, 0.0f, 0.5f),
            HEADSET_ERROR_INVALID_PARAMETER);
  const auto v = Headset_Sim_Vibrations();
  // Four calls but three entries: the refused one is not logged.
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0].hand, 1u);
  EXPECT_FLOAT_EQ(v[0].amplitude, 0.3f);
  EXPECT_DOUBLE_EQ(v[0].time, 1.0 / 90.0);  // after one frame on the frame clock
  EXPECT_EQ(v[1].hand, 2u);
  EXPECT_FLOAT_EQ(v[1].amplitude, 1.0f);  // clamped to full strength
  EXPECT_FLOAT_EQ(v[2].amplitude, 0.0f);
}

TEST_F(HeadsetFailures, MisuseIsRefusedAndRecorded) {
  // The list is filled on purpose here, so TearDown must not expect it to be empty.
  expect_no_misuse_ = false;
  ASSERT_NO_FATAL_FAILURE(Open());
  Headset_Chain_Desc desc{HEADSET_TEXTURE_2D, HEADSET_FORMAT_RGBA8_SRGB, 1, driver_.buffer_w, driver_.buffer_h, 1, 1, 0};
  Headset_Chain* chain = nullptr;

  // A chain needs a current context.
  Gl_Context_Release();
  EXPECT_EQ(ovr_CreateTextureSwapChainGL(driver_.session, &desc, &chain), HEADSET_ERROR_MISUSE);
  EXPECT_EQ(chain, nullptr);
  // Current again before the next checks, so that they fail for their descriptions and not for the
  // context.
  ASSERT_EQ(Gl_Context_Make_Current(context_), 1);

  // Descriptions other than the one the modes make.
  Headset_Chain_Desc odd = desc;
  odd.format = 1;
  EXPECT_EQ(ovr_CreateTextureSwapChainGL(driver_.session, &odd, &chain), HEADSET_ERROR_INVALID_PARAMETER);
  odd = desc;
  odd.width = 0;
  EXPECT_EQ(ovr_CreateTextureSwapChainGL(driver_.session, &odd, &chain), HEADSET_ERROR_INVALID_PARAMETER);

  // A submit whose chain was not committed this frame.
  ASSERT_EQ(Plain_Frame(), 1);
  // The driver's layer from the frame just submitted. That submit used up the commit, so sending
  // the layer again has none behind it.
  const Headset_Layer_Header* layers[1] = {&driver_.layer.header};
  EXPECT_EQ(ovr_SubmitFrame(driver_.session, 0, nullptr, layers, 1), HEADSET_ERROR_MISUSE);

  // Viewports that leave the texture.
  const Headset_Rect outside[] = {{driver_.buffer_w / 2 + 1, 0, driver_.buffer_w / 2, driver_.buffer_h},
                                  {0, -1, 10, 10},
                                  {0, 0, 0, driver_.buffer_h},
                                  {0, 1, driver_.buffer_w / 2, driver_.buffer_h}};
  // With the 76 x 34 buffer: 39 + 38 = 77 passes the right edge, y = -1 lies outside, a width of 0
  // is no picture, and 1 + 34 = 35 passes the height.
  for (const Headset_Rect& r : outside) {
    // Committed in each round, so that the viewport is the one reason left to refuse the submit.
    ASSERT_EQ(ovr_CommitTextureSwapChain(driver_.session, driver_.chain), HEADSET_SUCCESS);
    // A copy, so that driver_.layer stays good for the frame at the end. Eye 0 keeps its valid
    // viewport, so it is eye 1 that is caught.
    Headset_Eye_Layer bad = driver_.layer;
    bad.viewport[1] = r;
    const Headset_Layer_Header* one[1] = {&bad.header};
    EXPECT_EQ(ovr_SubmitFrame(driver_.session, 0, nullptr, one, 1), HEADSET_ERROR_MISUSE);
  }

  // A chain used under another context than its own.
  Gl_Target t;
  const int number = Gl_Format_Choose(t, Gl_Format_Request{});
  ASSERT_EQ(Gl_Format_Set(t, number), 1);
  Gl_Context* other = Gl_Context_Create(t, number);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(Gl_Context_Make_Current(other), 1);
  EXPECT_EQ(ovr_CommitTextureSwapChain(driver_.session, driver_.chain), HEADSET_ERROR_MISUSE);
  ASSERT_EQ(Gl_Context_Make_Current(context_), 1);
  EXPECT_EQ(Gl_Context_Destroy(other), 1);
  // The refused call's context is counted too: context_ and other make 2.
  EXPECT_EQ(Headset_Sim_Contexts_Seen(), 2);

  // A second session while one is open.
  Headset_Session* second = nullptr;
  EXPECT_EQ(ovr_Create(&second, nullptr), HEADSET_ERROR_MISUSE);

  const std::vector<std::string> misuse = Headset_Sim_Misuse();
  // One for the missing context, one for the missing commit, four viewports, one foreign context
  // and one second session make 8. The two odd descriptions gave INVALID_PARAMETER and are not in
  // the list.
  ASSERT_EQ(misuse.size(), 8u);
  EXPECT_NE(misuse[0].find("without a current OpenGL context"), std::string::npos);
  EXPECT_NE(misuse[1].find("not committed"), std::string::npos);
  for (int i = 2; i < 6; ++i) EXPECT_NE(misuse[i].find("leaves the 76 x 34 texture"), std::string::npos) << misuse[i];
  EXPECT_NE(misuse[6].find("without its own OpenGL context"), std::string::npos);
  EXPECT_NE(misuse[7].find("second session"), std::string::npos);
  Headset_Error_Info e{};
  ovr_GetLastErrorInfo(&e);
  EXPECT_EQ(std::string(e.text).rfind("misuse: ", 0), 0u);

  // The frames go on once the caller keeps to the rules.
  EXPECT_EQ(Plain_Frame(), 1) << driver_.failed_in << ": " << driver_.error.text;
}

TEST_F(HeadsetFailures, DestroyedHandlesAreRefusedNotFollowed) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_EQ(Plain_Frame(), 1);
  // Copies of the handles, to be used after they are destroyed and after driver_ has forgotten
  // them.
  Headset_Session* session = driver_.session;
  Headset_Chain* chain = driver_.chain;
  ovr_DestroyTextureSwapChain(session, chain);
  int index = 0;
  EXPECT_EQ(ovr_GetTextureSwapChainCurrentIndex(session, chain, &index), HEADSET_ERROR_INVALID_SESSION);
  EXPECT_EQ(ovr_CommitTextureSwapChain(session, chain), HEADSET_ERROR_INVALID_SESSION);
  ovr_Destroy(session);
  // Cleared so that TearDown's Close does not meet handles that are already destroyed.
  driver_.chain = nullptr;
  driver_.session = nullptr;
  Headset_Input input{};
  EXPECT_EQ(ovr_GetInputState(session, HEADSET_CONTROLLER_TOUCH, &input), HEADSET_ERROR_INVALID_SESSION);
  EXPECT_EQ(ovr_GetPredictedDisplayTime(session, 0), 0.0);
  // Starts as ones, so that the 0 read below proves that the refused call still wrote the struct.
  Headset_Session_Status status{1, 1, 1, 1};
  EXPECT_EQ(ovr_GetSessionStatus(session, &status), HEADSET_ERROR_INVALID_SESSION);
  EXPECT_EQ(status.is_visible, 0);
  // A chain handle is no session, and NULL is none either.
  EXPECT_EQ(ovr_GetInputState(reinterpret_cast<Headset_Session*>(chain), 3, &input), HEADSET_ERROR_INVALID_SESSION);
  EXPECT_EQ(ovr_GetInputState(nullptr, 3, &input), HEADSET_ERROR_INVALID_SESSION);
  ovr_Destroy(session);  // twice: harmless
  ovr_Shutdown();
  // After the shutdown the missing runtime is reported ahead of the stale handle, so the code
  // changes.
  EXPECT_EQ(ovr_GetInputState(session, 3, &input), HEADSET_ERROR_NOT_INITIALIZED);
}

}  // namespace
