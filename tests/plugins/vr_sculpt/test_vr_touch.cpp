// The Touch controllers through the simulated headset's scripted input: the
// handler the headset modes share, run frame by frame on a session of the
// test's own with the mode's variables (the mode loaded beside the desktop
// sculpting mode, which owns `$SCULPT_RESTORE` and the "Sculpt:" command),
// a request word of its own and a step clock the test moves; then the
// sculpting mode's own frame with the handler in its steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/gpu_volume/undo_voxel.h"
#include "core/gpu_volume/volume_2d.h"
#include "core/model/pipeline_words.h"
#include "core/model/undo_ring.h"
#include "core/model/window_record.h"
#include "platform/headset/headset_sim.h"
#include "plugins/modes/common/mode_frame.h"
#include "tests/plugins/vr_sculpt/vr_world.h"
#include "tests/testkit/patience.h"
#include "vr/modes/common/vr_keys.h"
#include "vr/modes/common/vr_page_worker.h"
#include "vr/modes/common/vr_request.h"
#include "vr/modes/common/vr_scene.h"
#include "vr/modes/common/vr_stroke_queue.h"
#include "vr/modes/common/vr_touch.h"

namespace {

double touch_clock_ms = 0.0;
double Touch_Test_Clock() { return touch_clock_ms; }

int touch_applied[2] = {0, 0};  // undo, redo
int Touch_Test_Applier(std::uint8_t undo, void*) {
  ++touch_applied[undo != 0 ? 0 : 1];
  return 1;
}

// One frame's controls: buttons, then per hand (left, right) index and hand
// triggers and stick.
struct Touch_Input {
  unsigned buttons = 0;
  float index[2] = {0, 0};
  float grip[2] = {0, 0};
  float stick_x[2] = {0, 0};
  float stick_y[2] = {0, 0};
};

class Vr_Touch : public vrtest::Vr_World {
 protected:
  void SetUp() override {
    Vr_World::SetUp();
    Start_Vr("mode_vrsculpt", VORLAN_PLUGIN_BIN, {"mode_paint"});
    if (HasFatalFailure()) return;
    ASSERT_EQ(ovr_Initialize(nullptr), HEADSET_SUCCESS);
    Headset_Adapter_Id adapter{};
    ASSERT_EQ(ovr_Create(&session_, &adapter), HEADSET_SUCCESS);
    (void)request_.Start(nullptr, nullptr, 0);
    vr_touch::Touch_Reset();
    vr_touch::Touch_Clock(&Touch_Test_Clock);
    touch_clock_ms = 0.0;
    vr_scene::Grab_Matrix.init();
    vr_scene::Place_Matrix.init();
    vr_scene::View_Matrix.init();
    host_.session = session_;
    host_.request = &request_;
    host_.pending = &pending_;
    host_.ctrl_update = nullptr;
  }

  void TearDown() override {
    request_.Stop();
    vr_touch::Touch_Clock(nullptr);
    vr_touch::Touch_Reset();
    if (session_ != nullptr) ovr_Destroy(session_);
    ovr_Shutdown();
    Vr_World::TearDown();
  }

  // One frame with these controls; the handler's answer.
  int Touch(const Touch_Input& t, const Headset_Sim_State* base = nullptr) {
    Headset_Sim_State s = base != nullptr ? *base : Headset_Sim_State{};
    s.input.buttons = t.buttons;
    for (int h = 0; h < 2; ++h) {
      s.input.index_trigger[h] = t.index[h];
      s.input.hand_trigger[h] = t.grip[h];
      s.input.thumbstick[h] = Headset_Vector2{t.stick_x[h], t.stick_y[h]};
    }
    Headset_Sim_Set_State(s);
    return vr_touch::VR_Touch(host_, &window_, 0.0);
  }
  int Press(unsigned buttons) {
    Touch_Input t;
    t.buttons = buttons;
    return Touch(t);
  }

  std::uint8_t* Hand(const char* name) { return *Var<std::uint8_t*>(name); }
  std::uint16_t& Menu_Flag() { return *Var<std::uint16_t>("$VR_MENU_FLAG"); }
  std::uint16_t& Edit_Mode() { return *Var<std::uint16_t>("$CUDA_EDIT_MODE"); }
  std::uint8_t Grab_State() const { return vr_touch::Touch_State().grab_state; }

  Headset_Session* session_ = nullptr;
  mode_frame::Workers request_;
  std::uint32_t pending_ = 0;
  vr_touch::Host host_;
};

TEST_F(Vr_Touch, BrushRadiusFollowsTheStickWithinOneToFifty) {
  const struct {
    float start, stick, radius;
  } cases[] = {{49.95f, 1.0f, 50.0f}, {50.0f, 1.0f, 50.0f}, {1.05f, -1.0f, 1.0f}, {1.0f, -0.3f, 1.0f},
               {10.0f, 0.5f, 10.05f}, {10.0f, 0.0f, 10.0f}};
  float* radius = Var<float>("$CUDA_EDIT_RADIUS");
  ASSERT_NE(radius, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    *radius = c.start;
    Touch_Input t;
    t.stick_x[1] = c.stick;  // the dominant (right) stick sizes the brush
    EXPECT_EQ(Touch(t), 1);
    EXPECT_FLOAT_EQ(*radius, c.radius);
  }
  // Input that cannot be read, and no controller: nothing changes.
  *radius = 10.0f;
  Touch_Input t;
  t.stick_x[1] = 1.0f;
  Headset_Sim_Fail(Headset_Op::Get_Input_State, HEADSET_ERROR_CONTROLLERS, "simulated");
  EXPECT_EQ(Touch(t), 0);
  Headset_Sim_State none;
  none.input.controller_type = 0;
  EXPECT_EQ(Touch(t, &none), 1);
  EXPECT_FLOAT_EQ(*radius, 10.0f);
}

TEST_F(Vr_Touch, OpenMenuTakesTheDominantHandsGrab) {
  // Right-handed, the right hand trigger bound to the right hand's grab.
  ASSERT_EQ(Line("VR: key 1 \"Hand Trigger\" \"17\""), 1);
  ASSERT_EQ(Hand("$VR_HAND_RIGHT")[7], vr_keys::Action_Grab_Right);
  *Var<std::uint8_t>("$VR_HAPTIC") = 5;
  Menu_Flag() = 0x91;  // a page open
  Touch_Input grip;
  grip.grip[1] = 1.0f;
  EXPECT_EQ(Touch(grip), 1);
  EXPECT_EQ(Grab_State(), 0) << "the dominant hand points at the menu";
  EXPECT_EQ(Touch(Touch_Input{}), 1);
  Touch_Input left;
  left.index[0] = 1.0f;  // the second hand's grab (action 2)
  EXPECT_EQ(Touch(left), 1);
  EXPECT_EQ(Grab_State(), 1);
  EXPECT_EQ(Touch(Touch_Input{}), 1);
  EXPECT_EQ(Grab_State(), 0);

  // Menu closed: the right hand grabs, and the volume follows that hand.
  Menu_Flag() = 0x90;
  request_.Clear(~vr_request::Run);
  Headset_Sim_State at;
  EXPECT_EQ(Touch(grip, &at), 1);
  ASSERT_EQ(Grab_State(), 2);
  at.hand[1].position.x += 0.1f;
  EXPECT_EQ(Touch(grip, &at), 1);
  EXPECT_NEAR(vr_scene::Grab_Matrix[3][0], 0.1, 1e-6);
  EXPECT_NE(*Var<std::uint8_t>("$VR_MOTION_ON") & 1, 0);
  EXPECT_NE(request_.Word() & vr_request::View_Changed, 0u);
  EXPECT_EQ(Touch(Touch_Input{}, &at), 1);
  EXPECT_EQ(Grab_State(), 0);
  EXPECT_NEAR(vr_scene::Place_Matrix[3][0], 0.1, 1e-6) << "the release keeps the place";
  EXPECT_EQ(vr_scene::Grab_Matrix, Matrix_4x4());
  // Each grab pulsed its own controller, and the release stopped it.
  const std::vector<Headset_Sim_Vibration> v = Headset_Sim_Vibrations();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0].hand, 1u);
  EXPECT_FLOAT_EQ(v[0].amplitude, 0.5f);
  EXPECT_EQ(v[2].hand, 2u);
  EXPECT_FLOAT_EQ(v[3].amplitude, 0.0f);
}

TEST_F(Vr_Touch, LeftHandedSecondHandGrabsWithItsOwnPose) {
  std::uint8_t dominant[8], second[8];
  vr_keys::Defaults(1, dominant, second);
  EXPECT_EQ(second[6], vr_keys::Action_Grab_Right);
  vr_keys::Defaults(0, dominant, second);
  EXPECT_EQ(second[6], vr_keys::Action_Grab_Left);
  // A left-handed user on the default bindings.
  *Var<std::uint8_t>("$VR_HANDEDNESS") = 1;
  vr_keys::Defaults(1, Hand("$VR_HAND_DOMINANT"), Hand("$VR_HAND_SECOND"));
  ASSERT_EQ(Line("VR: handedness left"), 1);
  int saved = 0;
  EXPECT_EQ(Saved_Text(vr_, &saved), "");
  EXPECT_EQ(saved, -1) << "the defaults: nothing to save";
  Touch_Input right;
  right.index[1] = 1.0f;
  EXPECT_EQ(Touch(right), 1);
  EXPECT_EQ(Grab_State(), 2) << "the right controller grabs with its own pose";
}

TEST_F(Vr_Touch, HeldNextFrameRepeatsAfterTwoSecondsThenEverySecond) {
  Vorlan_2D_Volume parent(nullptr, 0);
  Vorlan_2D* frames[3];
  for (Vorlan_2D*& f : frames) {
    f = new Vorlan_2D_Volume(&parent, 0);
    ASSERT_EQ(parent.Child_Add(f), 1);
  }
  Vorlan_2D** group = Var<Vorlan_2D*>("$CUDA_GROUP");
  *group = frames[0];
  *Var<std::uint8_t>("$VR_FRAME") = 1;
  ASSERT_EQ(Line("VR: key 1 \"Thumb Press\" \"Next Frame\""), 1);  // right stick press
  ASSERT_EQ(Line("VR: key 0 \"Thumb Press\" \"Prev. Frame\""), 1);  // left stick press
  const unsigned next = HEADSET_BUTTON_RIGHT_STICK, prev = HEADSET_BUTTON_LEFT_STICK;
  const struct {
    double ms;
    unsigned buttons;
    bool step;
  } frames_held[] = {
      {0, next, true},     {1000, next, false}, {2000, next, false}, {2001, next, true}, {2500, next, false},
      {3001, next, true},  {3900, next, false}, {4001, next, true},  {4100, 0, false},
      // Pressed again: at once, then two seconds from this press.
      {4200, next, true},  {6100, next, false}, {6201, next, true},  {6300, 0, false},
      // The previous frame has its own control and its own repeat.
      {7000, prev, true},  {8000, prev, false}, {9001, prev, true},
  };
  int steps = 0;
  Vorlan_2D* expected = frames[0];
  for (const auto& f : frames_held) {
    SCOPED_TRACE(f.ms);
    touch_clock_ms = f.ms;
    pending_ = 0;
    request_.Clear(~vr_request::Run);
    EXPECT_EQ(Press(f.buttons), 1);
    if (f.step) {
      const int i = parent.Child_Get_Id(expected);
      expected = parent.Child_Get_Pt((f.buttons == next ? i + 1 : i + 2) % 3);
      ++steps;
    }
    EXPECT_EQ(*group, expected);
    EXPECT_EQ(pending_, f.step ? 0x2000001u : 0u);
    EXPECT_EQ((request_.Word() & vr_request::Refresh) != 0, f.step);
  }
  EXPECT_EQ(steps, 8);
  *group = nullptr;
}

TEST_F(Vr_Touch, BlockedFrameStepStillUndoesRedoesAndOpensTheMenu) {
  Undo_Appliers appliers;
  appliers.voxel_tag = Touch_Test_Applier;
  Undo_Appliers_Install(appliers);
  touch_applied[0] = touch_applied[1] = 0;
  ASSERT_EQ(Undo_Reset(), 1);
  void* payload = std::calloc(1, sizeof(Undo_Cuda_TAG));
  ASSERT_EQ(Undo_Save_Command(UNDO_KIND_CUDA_TAG, payload, "touch"), 1);

  // Right-handed: A steps frames, X (the second hand's A/X) undoes, Y
  // redoes, the left menu button opens the menu. Frames may not be stepped.
  ASSERT_EQ(Line("VR: key 1 \"A/X\" \"Next Frame\""), 1);
  *Var<std::uint8_t>("$VR_FRAME") = 0;
  Menu_Flag() = 0x90;
  EXPECT_EQ(Press(HEADSET_BUTTON_A | HEADSET_BUTTON_X | HEADSET_BUTTON_MENU), 1);
  EXPECT_EQ(touch_applied[0], 1) << "the undo of the same frame";
  EXPECT_EQ(pending_, 0x2010040u);
  EXPECT_NE(request_.Word() & vr_request::Refresh, 0u);
  EXPECT_EQ(Menu_Flag(), 0x91);
  EXPECT_EQ(Press(0), 1);
  pending_ = 0;
  EXPECT_EQ(Press(HEADSET_BUTTON_A | HEADSET_BUTTON_Y | HEADSET_BUTTON_MENU), 1);
  EXPECT_EQ(touch_applied[1], 1) << "the redo of the same frame";
  EXPECT_EQ(pending_, 0x2010040u);
  EXPECT_EQ(Menu_Flag(), 0x90) << "the second press closes the menu";

  (void)Undo_Reset();
  Undo_Appliers standard;
  standard.voxel_tag = Undo_Voxel_UndoRedo_TAG;
  standard.voxel_gli = Undo_Voxel_UndoRedo_GLI;
  Undo_Appliers_Install(standard);
}

// The stroke marks the frames queued since the last look (the queue then
// empty): no edit worker takes them here.
std::vector<vr_scene::Stroke_Mark> Marks_Queued() {
  std::vector<vr_scene::Stroke_Mark> marks;
  vr_scene::Stroke_Queue& q = vr_scene::Stroke_Marks();
  q.Peek(&marks, vr_scene::Stroke_Queue::Capacity);
  q.Pop(int(marks.size()));
  return marks;
}

// A stroke from the Paint trigger: its start, the place of every frame it
// is held and its end, at 0.8 / 0.2 in the label modes and at 0.1 in the
// grey modes.
TEST_F(Vr_Touch, PaintTriggerStartsAndEndsStrokes) {
  using What = vr_scene::Stroke_Mark::What;
  float* pressure = Var<float>("$CUDA_EDIT_PRESSURE");
  const auto marks_of = [](std::uint32_t bits) {
    std::vector<What> w;
    if ((bits & vr_request::Stroke_Start) != 0) {
      w.push_back(What::Start);
    } else if ((bits & vr_request::Stroke_Steps) != 0) {
      w.push_back(What::Place);
    }
    if ((bits & vr_request::Stroke_End) != 0) w.push_back(What::End);
    return w;
  };
  const struct {
    std::uint16_t mode;
    std::vector<float> trigger;
    std::vector<std::uint32_t> bits;  // start, step and end bits of each frame
  } cases[] = {
      {4,
       {0.15f, 0.12f, 0.05f},
       {vr_request::Stroke_Start | vr_request::Paint, vr_request::Paint, vr_request::Stroke_End}},
      {8, {0.09f, 0.11f, 0.0f}, {0, vr_request::Stroke_Start | vr_request::Paint, vr_request::Stroke_End}},
      {1,
       {0.15f, 0.5f, 0.85f, 0.3f, 0.15f},
       {0, 0, vr_request::Stroke_Start | vr_request::Paint, vr_request::Paint, vr_request::Stroke_End}},
  };
  const std::uint32_t watched = vr_request::Stroke_Start | vr_request::Stroke_End | vr_request::Stroke_Steps;
  Group(1.0f, 0.0f, 0.0f, 1.0f);  // a group to edit
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    vr_touch::Touch_Reset();
    Edit_Mode() = c.mode;
    for (std::size_t i = 0; i < c.trigger.size(); ++i) {
      SCOPED_TRACE(c.trigger[i]);
      request_.Clear(~vr_request::Run);
      Touch_Input t;
      t.index[1] = c.trigger[i];
      EXPECT_EQ(Touch(t), 1);
      EXPECT_EQ(request_.Word() & watched, c.bits[i]);
      const bool on = vr_touch::Touch_State().stroke_begun != 0;
      EXPECT_EQ((Edit_Mode() & 0x100) != 0, on);
      EXPECT_EQ(Edit_Mode() & 0xFF, c.mode);
      EXPECT_FLOAT_EQ(*pressure, vr_touch::Touch_State().paint_state != 0 ? std::max(c.trigger[i], 0.1f) : 0.1f);
      // Each frame's marks: the start at the press, a place in each frame
      // held, the end at the release (its own place read released).
      std::vector<What> queued;
      for (const vr_scene::Stroke_Mark& m : Marks_Queued()) queued.push_back(m.what);
      EXPECT_EQ(queued, marks_of(c.bits[i]));
    }
  }
  // Erase held: the stroke restores; Erase's release ends it, in a frame
  // whose place was read with Paint held.
  vr_touch::Touch_Reset();
  Edit_Mode() = 1;
  request_.Clear(~vr_request::Run);
  Touch_Input t;
  t.buttons = HEADSET_BUTTON_A;
  t.index[1] = 1.0f;
  EXPECT_EQ(Touch(t), 1);
  EXPECT_EQ(request_.Word() & watched, vr_request::Stroke_Start | vr_request::Restore);
  EXPECT_EQ(Edit_Mode(), 0x201);
  std::vector<vr_scene::Stroke_Mark> marks = Marks_Queued();
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].kind, 2) << "a restore";
  t.buttons = 0;
  request_.Clear(~vr_request::Run);
  EXPECT_EQ(Touch(t), 1);
  EXPECT_EQ(request_.Word() & watched, vr_request::Stroke_End | vr_request::Restore);
  EXPECT_EQ(Edit_Mode(), 1);
  marks = Marks_Queued();
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0].what, What::Place);
  EXPECT_EQ(marks[1].what, What::End);
  // A busy menu starts no stroke.
  Menu_Flag() = 0x190;
  request_.Clear(~vr_request::Run);
  EXPECT_EQ(Touch(Touch_Input{}), 1);
  EXPECT_EQ(Touch(t), 1);
  EXPECT_EQ(request_.Word() & watched, 0u);
  EXPECT_TRUE(Marks_Queued().empty());
}

// A stroke queues the brush's place of every frame read with the trigger
// held, in its own frame (the hand's pose of that frame, not the brush
// drawn in the one before): from the press, not past it to the frame that
// reads the release; a stroke pressed right after the last one's release
// starts at once, with nothing joining the two; a press while the brush
// may not brush starts the stroke where it may; and where it may not (the
// hand lost, the ray on a panel) the segment ends in a gap, and the next
// place begins a new one.
TEST_F(Vr_Touch, AStrokeQueuesTheBrushOfEveryFrameItIsHeld) {
  using What = vr_scene::Stroke_Mark::What;
  struct Queued {
    What what;
    float x;  // the brush's place, for a start or a place
  };
  const struct {
    const char* why;
    float x, trigger;
    bool panel, tracked;  // the ray on a panel; the right hand tracked
    std::vector<Queued> marks;
  } frames[] = {
      {"parked", 0.0f, 0.0f, false, true, {}},
      {"the press in the frame the hand arrives", 0.1f, 1.0f, false, true, {{What::Start, 0.1f}}},
      {"a move", 0.2f, 1.0f, false, true, {{What::Place, 0.2f}}},
      {"the release read with the hand moved on", 0.3f, 0.0f, false, true, {{What::End, 0.0f}}},
      {"a press in the next frame: a stroke of its own", 0.4f, 1.0f, false, true, {{What::Start, 0.4f}}},
      {"a move", 0.5f, 1.0f, false, true, {{What::Place, 0.5f}}},
      {"the release", 0.6f, 0.0f, false, true, {{What::End, 0.0f}}},
      {"a press with the ray on a panel", 0.7f, 1.0f, true, true, {}},
      {"the brush free to brush", 0.8f, 1.0f, false, true, {{What::Start, 0.8f}}},
      {"the hand lost: the segment ends", 0.9f, 1.0f, false, false, {{What::Gap, 0.0f}}},
      {"still lost", 1.0f, 1.0f, false, false, {}},
      {"back: a new segment", 1.1f, 1.0f, false, true, {{What::Place, 1.1f}}},
      {"the ray on a panel: the segment ends", 1.2f, 1.0f, true, true, {{What::Gap, 0.0f}}},
      {"the release out of sight: the end alone", 1.3f, 0.0f, false, false, {{What::End, 0.0f}}},
  };
  vr_touch::Touch_Reset();
  Edit_Mode() = 2;
  Group(1.0f, 0.0f, 0.0f, 1.0f);  // a group to edit
  std::uint32_t* flag = Var<std::uint32_t>("$CUDA_FLAG");
  ASSERT_NE(flag, nullptr);
  for (const auto& f : frames) {
    SCOPED_TRACE(f.why);
    vr_scene::Tool_Fresh = true;  // the brush drawn in the frame before
    if (f.panel) {
      *flag |= CUDA_FLAG_VR_MEASURE.bits;
    } else {
      *flag &= ~CUDA_FLAG_VR_MEASURE.bits;
    }
    Headset_Sim_State at;
    at.hand[1].position.x = f.x;
    if (!f.tracked) at.hand_status[1] = 0;
    Touch_Input t;
    t.index[1] = f.trigger;
    EXPECT_EQ(Touch(t, &at), 1);
    EXPECT_EQ(bool(vr_scene::Tool_Fresh), f.tracked) << "the brush goes with its hand";
    if (f.tracked) {
      mode_frame::Region::Hold hold(vr_scene::Vr_Region(), "test");
      ASSERT_TRUE(hold.Held());
      EXPECT_NEAR(vr_scene::Tool_Matrix[3][0], f.x, 1e-6) << "the brush of this frame";
    }
    const std::vector<vr_scene::Stroke_Mark> marks = Marks_Queued();
    ASSERT_EQ(marks.size(), f.marks.size());
    for (std::size_t i = 0; i < marks.size(); ++i) {
      EXPECT_EQ(marks[i].what, f.marks[i].what) << i;
      if (f.marks[i].what == What::Start || f.marks[i].what == What::Place) {
        EXPECT_NEAR(marks[i].pose.tool[3][0], f.marks[i].x, 1e-6) << i;
      }
    }
  }
  *flag &= ~CUDA_FLAG_VR_MEASURE.bits;
}

// A place carries the brush of its frame: the mode as the frame read it
// and the trigger's depth as its pressure, whatever is set when the worker
// comes to it. And no stroke starts while a page's whole-volume step waits
// or runs.
TEST_F(Vr_Touch, AStrokesPlacesCarryTheirFramesBrushAndNoneStartsUnderAPagesStep) {
  using What = vr_scene::Stroke_Mark::What;
  vr_touch::Touch_Reset();
  Group(1.0f, 0.0f, 0.0f, 1.0f);  // a group to edit
  std::atomic<bool> step_may_end{false};
  VR_Page_Worker page("test_vr_touch");
  ASSERT_EQ(page.Start("test step", [&] {
    while (!step_may_end) std::this_thread::yield();
  }, __LINE__), 1);
  Edit_Mode() = 2;
  Touch_Input t;
  t.index[1] = 1.0f;
  EXPECT_EQ(Touch(t), 1);
  EXPECT_TRUE(Marks_Queued().empty()) << "the press during the step starts nothing";
  t.index[1] = 0.0f;
  EXPECT_EQ(Touch(t), 1);
  step_may_end = true;
  page.Join();
  ASSERT_FALSE(VR_Page_Workers_Busy());

  const struct {
    float trigger;
    std::uint16_t mode;  // set before the frame, as the mode button does
    What what;
  } frames[] = {{0.9f, 2, What::Start}, {0.95f, 2, What::Place}, {1.0f, 4, What::Place}};
  for (const auto& f : frames) {
    Edit_Mode() = std::uint16_t((Edit_Mode() & 0xFF00) | f.mode);
    t.index[1] = f.trigger;
    EXPECT_EQ(Touch(t), 1);
    const std::vector<vr_scene::Stroke_Mark> marks = Marks_Queued();
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].what, f.what);
    EXPECT_EQ(marks[0].brush.Mode(), f.mode) << "the mode of its own frame";
    EXPECT_EQ(marks[0].brush.mode & 0x0300, 0) << "the stroke's kind is no setting of the brush";
    EXPECT_FLOAT_EQ(marks[0].brush.pressure, f.trigger);
  }
  // Switched again after the last place: nothing queued changes.
  Edit_Mode() = std::uint16_t((Edit_Mode() & 0xFF00) | 1);
  t.index[1] = 0.0f;
  EXPECT_EQ(Touch(t), 1);
  const std::vector<vr_scene::Stroke_Mark> end = Marks_Queued();
  ASSERT_EQ(end.size(), 1u);
  EXPECT_EQ(end[0].what, What::End);
}

// What each editing level leaves of the default bindings, seen through the
// controls: Erase (A), Brush Size (right stick), Smart (right hand trigger),
// Brush Mode (B) and Paint (right index trigger).
TEST_F(Vr_Touch, EditingLevelsStripTheBindings) {
  const struct {
    int level;
    bool erase, size, smart, mode_inc, paint;
  } cases[] = {
      {0, false, false, false, false, true},
      {1, true, true, false, false, true},
      {2, true, true, true, true, true},
  };
  float* radius = Var<float>("$CUDA_EDIT_RADIUS");
  std::uint8_t* restore = Var<std::uint8_t>("$SCULPT_RESTORE");
  ASSERT_NE(restore, nullptr);
  vr_scene::Tool_Fresh = true;  // a brush drawn: a stroke starts where it is
  Group(1.0f, 0.0f, 0.0f, 1.0f);  // a group to edit
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    ASSERT_EQ(Line("VR: edit " + std::to_string(c.level)), 1);
    vr_touch::Touch_Reset();
    Edit_Mode() = 1;
    *radius = 10.0f;
    request_.Clear(~vr_request::Run);
    Touch_Input t;
    t.buttons = HEADSET_BUTTON_A | HEADSET_BUTTON_B;
    t.stick_x[1] = 1.0f;
    t.grip[1] = 1.0f;
    t.index[1] = 1.0f;
    EXPECT_EQ(Touch(t), 1);
    EXPECT_EQ(*restore != 0, c.erase);
    EXPECT_EQ(*radius != 10.0f, c.size);
    EXPECT_EQ((Edit_Mode() & 0x1000) != 0, c.smart);
    EXPECT_EQ((Edit_Mode() & 0xFF) != 1, c.mode_inc) << "\"Sculpt: mode inc\"";
    EXPECT_EQ(vr_touch::Touch_State().paint_state != 0, c.paint);
    // With editing on the stroke starts, and the brush's new mode keeps its
    // kind; editing off starts none.
    EXPECT_EQ((request_.Word() & vr_request::Stroke_Start) != 0, c.paint && c.level > 0);
    EXPECT_EQ((Edit_Mode() & 0x300) != 0, c.paint && c.level > 0);
  }
}

// The second hand's stick bound to the sampling step (x) and the scale (y).
TEST_F(Vr_Touch, SamplingStepsRoundAndScaleFollowsTheStick) {
  ASSERT_EQ(Line("VR: key 0 \"Thumb Left/Right\" \"Grouping\""), 1);
  ASSERT_EQ(Line("VR: key 0 \"Thumb Up/Down\" \"Geom. Scale\""), 1);
  std::uint8_t* sampling = Var<std::uint8_t>("$CUDA_ROI_SAMPLING");
  ASSERT_NE(sampling, nullptr);
  const struct {
    std::uint8_t from;
    float stick;
    std::uint8_t to;
  } cases[] = {{1, 1.0f, 2}, {4, 0.9f, 1}, {1, -1.0f, 4}, {3, -0.85f, 2}, {2, 0.5f, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stick);
    *sampling = c.from;
    EXPECT_EQ(Touch(Touch_Input{}), 1);
    pending_ = 0;
    request_.Clear(~vr_request::Run);
    Touch_Input t;
    t.stick_x[0] = c.stick;
    EXPECT_EQ(Touch(t), 1);
    EXPECT_EQ(*sampling, c.to);
    const bool stepped = c.from != c.to;
    EXPECT_EQ(pending_, stepped ? 0x20100C0u : 0u);
    EXPECT_EQ((request_.Word() & vr_request::Refresh) != 0, stepped);
    EXPECT_EQ(Touch(t), 1);
    EXPECT_EQ(*sampling, c.to) << "one step a press";
  }
  Window_Record* w = Window_Record_Of(&window_);
  ASSERT_NE(w, nullptr);
  w->View_Extent = 2.0f;
  Touch_Input t;
  t.stick_y[0] = 1.0f;
  EXPECT_EQ(Touch(t), 1);
  EXPECT_FLOAT_EQ(w->View_Extent, 1.98f);
  t.stick_y[0] = -0.5f;
  EXPECT_EQ(Touch(t), 1);
  EXPECT_FLOAT_EQ(w->View_Extent, 1.98f * 1.005f);
}

TEST_F(Vr_Touch, MenuVariablesFollowTheDominantTrigger) {
  const struct {
    float trigger;
    int click, on;
  } frames[] = {{0.8f, 1, 1}, {0.9f, 0, 1}, {0.3f, 0, 0}, {0.8f, 0, 1}, {0.2f, 0, 0}, {0.76f, 1, 1}};
  std::uint8_t* click = Var<std::uint8_t>("$VR_MENU_CLICK");
  std::uint8_t* on = Var<std::uint8_t>("$VR_MENU_ON");
  float* scroll = Var<float>("$VR_MENU_SCROLL");
  for (const auto& f : frames) {
    SCOPED_TRACE(f.trigger);
    Touch_Input t;
    t.index[1] = f.trigger;
    t.index[0] = 1.0f - f.trigger;  // the other hand's trigger counts for nothing
    t.stick_x[1] = f.trigger - 0.5f;
    EXPECT_EQ(Touch(t), 1);
    EXPECT_EQ(*click, f.click);
    EXPECT_EQ(*on, f.on);
    EXPECT_FLOAT_EQ(*scroll, f.trigger - 0.5f);
  }
}

// The sculpting mode's own frame runs the handler: the stick sizes the
// brush, and the controller step is no longer among the steps not built.
TEST_F(Vr_Touch, SculptingFrameRunsTheHandler) {
  ovr_Destroy(session_);
  session_ = nullptr;
  ovr_Shutdown();
  float* radius = Var<float>("$CUDA_EDIT_RADIUS");
  *radius = 10.0f;
  ASSERT_EQ(vr_->Ctrl_Open(0), 1);
  Headset_Sim_State s;
  s.input.thumbstick[1] = Headset_Vector2{1.0f, 0.0f};
  Headset_Sim_Set_State(s);
  EXPECT_EQ(Frame(), 1);
  EXPECT_EQ(Frame(), 1);
  EXPECT_FLOAT_EQ(*radius, 10.2f);
  EXPECT_EQ(vr_->Ctrl_Close(), 1);
  EXPECT_TRUE(Headset_Sim_Misuse().empty());
}

// A stroke the close cut short, its trigger still held, ends with its
// session: in the next one the held trigger begins a stroke of its own,
// whose start reaches the edit worker (which frees the preview's colours
// and opens the stroke's undo record), not steps of the old one without a
// start.
TEST_F(Vr_Touch, AStrokeTheCloseCutShortEndsWithItsSession) {
  ovr_Destroy(session_);
  session_ = nullptr;
  ovr_Shutdown();
  const std::uint32_t stroke_start = (CUDA_UPDATE_FREE | CUDA_UPDATE_COLOR).bits;
  const auto started = [&] {
    const std::vector<std::uint32_t> c = Codes();
    return std::find(c.begin(), c.end(), stroke_start) != c.end();
  };
  Group(1.0f, 0.0f, 0.0f, 1.0f);
  *Var<std::uint8_t>("$VR_BOX") = 0;  // the ray on no panel: the brush in sight
  Headset_Sim_State held;
  held.input.index_trigger[1] = 1.0f;
  Headset_Sim_Set_State(held);  // through both sessions
  for (int session = 0; session < 2; ++session) {
    SCOPED_TRACE(session);
    Clear();
    ASSERT_EQ(vr_->Ctrl_Open(0), 1);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(long(20000 * testkit::Patience()));
    while (!started() && std::chrono::steady_clock::now() < limit) ASSERT_EQ(Frame(), 1);
    EXPECT_TRUE(started()) << "the stroke's start reached the edit worker";
    ASSERT_EQ(vr_->Ctrl_Close(), 1);
  }
}

// A runtime that tells a controller's aim from its grip (OpenXR): the hand
// the ray, brush and grabs go by is where it points from, the hand model
// sits where it is held.
TEST(Vr_Hand_Poses, TheHandIsTheAimAndTheModelSitsOnTheGrip) {
  const float eye_height = vr_scene::Eye_Height;
  const Matrix_4x4 kept[2] = {vr_scene::Hand_Matrix_Right, vr_scene::Grip_Matrix_Right};
  vr_scene::Eye_Height = 1.0f;  // the room not lowered
  Headset_Tracking t{};
  t.hand[1] = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.3f, 1.1f, -0.5f}};
  t.grip[1] = {{0.34202014f, 0.0f, 0.0f, 0.93969262f}, {0.3f, 1.07f, -0.46f}};
  t.hand_status[1] = t.grip_status[1] = HEADSET_TRACKED_ORIENTATION | HEADSET_TRACKED_POSITION;
  vr_touch::VR_Hand_Poses(HEADSET_CONTROLLER_TOUCH, t);
  EXPECT_TRUE(vr_scene::Hand_Shown[1]);
  const Matrix_4x4& hand = vr_scene::Hand_Matrix_Right;
  const Matrix_4x4& grip = vr_scene::Grip_Matrix_Right;
  EXPECT_NEAR(hand[3][1], 1.1, 1e-6);
  EXPECT_NEAR(hand[3][2], -0.5, 1e-6);
  EXPECT_NEAR(hand[2][1], 0.0, 1e-6);  // the ray level
  EXPECT_NEAR(grip[3][1], 1.07, 1e-6);
  EXPECT_NEAR(grip[3][2], -0.46, 1e-6);
  EXPECT_NEAR(std::fabs(grip[2][1]), std::sin(40.0 * 3.14159265358979 / 180.0), 1e-5);  // the handle's slant
  vr_scene::Eye_Height = eye_height;
  vr_scene::Hand_Matrix_Right = kept[0];
  vr_scene::Grip_Matrix_Right = kept[1];
}

}  // namespace
