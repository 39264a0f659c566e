// One frame of the Touch controllers: the controls through the bindings,
// then the actions in a fixed order (brush, scale, sampling, grab, stroke,
// frame steps, undo and redo, menu).
#include "vr/modes/common/vr_touch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/gpu_volume/cuda_db.h"
#include "core/model/change_words.h"
#include "core/model/pipeline_words.h"
#include "core/model/shared_word.h"
#include "core/model/tree_2d.h"
#include "core/model/undo_ring.h"
#include "core/model/window_record.h"
#include "core/services/script_engine.h"
#include "vr/modes/common/vr_after_strokes.h"
#include "vr/modes/common/vr_brush.h"
#include "vr/modes/common/vr_page_worker.h"
#include "vr/modes/common/vr_request.h"
#include "vr/modes/common/vr_scene.h"
#include "vr/modes/common/vr_stroke_queue.h"
#include "vr/modes/common/vr_touch_internal.h"
#include "vr/modes/common/vr_vars.h"

namespace vr_touch {

namespace {

using namespace vr_keys;
using detail::Bound;

// Stage bits the handler leaves for the refresh worker.
constexpr Dispatch_Word Step_Frame = CUDA_UPDATE_FULL | CUDA_UPDATE_LOAD;
constexpr Dispatch_Word Sampling = CUDA_UPDATE_FULL | CUDA_UPDATE_COLOR | CUDA_UPDATE_CLIP;
constexpr Dispatch_Word Undone_Labels = CUDA_UPDATE_FULL | CUDA_UPDATE_COLOR | CUDA_UPDATE_CLIP_TAG;
constexpr Dispatch_Word Undone_Grey = CUDA_UPDATE_FULL | CUDA_UPDATE_COLOR | CUDA_UPDATE_CLIP_GLI |
                                      CUDA_UPDATE_THRESHOLD | CUDA_UPDATE_FILTER;

// $CUDA_EDIT_MODE: the grey edit modes, the smart flag, the stroke kinds.
constexpr std::uint16_t Grey_Modes = 0xC, Smart_Bit = 0x1000, Stroke_Paint = 0x100, Stroke_Restore = 0x200;
// The mode's own change bits after "Sculpt: mode inc" (its panel's row).
constexpr std::uint64_t Own_Mode_Row = 0x8;

constexpr char Region_Touch[] = "edit_VR: VR_Touch";
constexpr char Region_Stroke[] = "edit_VR: VR_Thread_Edit";
constexpr char Line_Mode[] = "Sculpt: mode inc";
constexpr char Line_Shape[] = "Sculpt: shape inc";

// The controls of each side, in the order they are read.
struct Digital {
  bool right;
  int control;
  unsigned button;
};
constexpr Digital Digitals[] = {
    {true, 0, HEADSET_BUTTON_A},          {true, 1, HEADSET_BUTTON_B},
    {false, 0, HEADSET_BUTTON_X},         {false, 1, HEADSET_BUTTON_Y},
    {false, 2, HEADSET_BUTTON_MENU},      {true, 3, HEADSET_BUTTON_RIGHT_STICK},
    {false, 3, HEADSET_BUTTON_LEFT_STICK},
};
enum Axis { Stick_X = 4, Stick_Y = 5, Index = 6, Grip = 7 };
struct Analog {
  bool right;
  int control;
};
constexpr Analog Analogs[] = {{false, Stick_X}, {false, Stick_Y}, {true, Stick_X}, {true, Stick_Y},
                              {false, Index},   {true, Index},    {false, Grip},   {true, Grip}};

float Reading(const Headset_Input& in, bool right, int control) {
  const int h = right ? 1 : 0;
  switch (control) {
    case Stick_X: return in.thumbstick[h].x;
    case Stick_Y: return in.thumbstick[h].y;
    case Index: return in.index_trigger[h];
    default: return in.hand_trigger[h];
  }
}

void Hand_States(const Headset_Input& in) {
  std::memset(vr_scene::Hand_State_Left, 0, sizeof vr_scene::Hand_State_Left);
  std::memset(vr_scene::Hand_State_Right, 0, sizeof vr_scene::Hand_State_Right);
  const auto fill = [&](std::uint8_t* s, int h, unsigned a, unsigned b, unsigned stick) {
    s[0] = (in.buttons & a) != 0;
    s[1] = (in.buttons & b) != 0;
    s[3] = std::fabs(in.thumbstick[h].x) > 0.1f || std::fabs(in.thumbstick[h].y) > 0.1f || (in.buttons & stick) != 0;
    s[4] = in.index_trigger[h] > 0.1f;
    s[5] = in.hand_trigger[h] > 0.1f;
  };
  fill(vr_scene::Hand_State_Left, 0, HEADSET_BUTTON_X, HEADSET_BUTTON_Y, HEADSET_BUTTON_LEFT_STICK);
  fill(vr_scene::Hand_State_Right, 1, HEADSET_BUTTON_A, HEADSET_BUTTON_B, HEADSET_BUTTON_RIGHT_STICK);
  vr_scene::Hand_State_Left[2] = (in.buttons & HEADSET_BUTTON_MENU) != 0;
}

}  // namespace

void VR_Hand_Poses(unsigned connected, const Headset_Tracking& tracking) {
  constexpr unsigned Tracked = HEADSET_TRACKED_ORIENTATION | HEADSET_TRACKED_POSITION;
  Matrix_4x4* matrices[2] = {&vr_scene::Hand_Matrix_Left, &vr_scene::Hand_Matrix_Right};
  Matrix_4x4* grips[2] = {&vr_scene::Grip_Matrix_Left, &vr_scene::Grip_Matrix_Right};
  Vector_4* dirs[2] = {&vr_scene::Hand_Dir_Left, &vr_scene::Hand_Dir_Right};
  Vector_4* positions[2] = {&vr_scene::Hand_Pos_Left, &vr_scene::Hand_Pos_Right};
  const unsigned bits[2] = {HEADSET_CONTROLLER_LEFT, HEADSET_CONTROLLER_RIGHT};
  for (int h = 0; h < 2; ++h) {
    const bool hand = (tracking.hand_status[h] & Tracked) != 0, grip = (tracking.grip_status[h] & Tracked) != 0;
    vr_scene::Hand_Shown[h] = (connected & bits[h]) != 0 && (hand || grip);
    if (!vr_scene::Hand_Shown[h]) continue;
    const Matrix_4x4 m = VR_Hand_Matrix(tracking.hand[h], vr_scene::Eye_Height);
    const Matrix_4x4 g = VR_Hand_Matrix(tracking.grip[h], vr_scene::Eye_Height);
    // The turn's z axis, the row of the turned matrix.
    const Vector_4 dir{float(m[2][0]), float(m[2][1]), float(m[2][2]), 0.0f};
    const Vector_4 pos{float(m[3][0]), float(m[3][1]), float(m[3][2]), 0.0f};
    mode_frame::Region::Hold hold(vr_scene::Vr_Region(), Region_Touch);
    if (!hold.Held()) continue;
    if (hand) {
      *matrices[h] = m;
      *dirs[h] = dir;
      *positions[h] = pos;
    }
    if (grip) *grips[h] = g;
  }
}

namespace {

std::uint32_t Step_Of(std::uint8_t kind) { return kind == 2 ? vr_request::Restore : vr_request::Paint; }

// The brush of this frame: where the eyes draw it after this handler (the
// hand's pose of this frame, with its shape and size and through this
// frame's grab), and whether it may brush there: its hand tracked, editing
// on, a group to edit, no panel under the ray and none of the menu bits
// that hold the mode's edit worker back. The ray and the menu are those of
// the frame before (they are picked after this handler), as the brush
// drawing's own choice is. The hand that holds the brush gone takes the
// brush with it.
vr_scene::Stroke_Place Brush_Here(const Host& host, const Bound& b) {
  vr_scene::Stroke_Place here;
  if (!vr_scene::Hand_Shown[vr_brush::VR_Tool_Hand()]) {
    vr_scene::Tool_Fresh = false;
    return here;
  }
  here.pose.tool = vr_brush::VR_Tool_Place();
  here.pose.grab = vr_scene::Grab_Matrix;
  here.pose.place = vr_scene::Place_Matrix;
  const bool editing = (Shared_Load(b.edit) & vr_vars::Edit_Level) != 0 && Shared_Acquire(b.group) != nullptr;
  const bool held_back = (Shared_Load(b.menu_flag) & host.menu_holds) != 0 ||
                         Cuda_Flag_Word(Shared_Load(b.cuda_flag)).Meets(CUDA_FLAG_VR_MEASURE);
  here.seen = editing && !held_back;
  return here;
}

// Appends a mark to the stroke queue with the brush's settings of this
// frame (its pressure `pressure`), which its place is brushed with however
// late the edit worker reaches it; the frame waits here while the queue is
// full (no lock of the mode is held).
void Mark(vr_scene::Stroke_Mark::What what, std::uint8_t kind, const vr_scene::Stroke_Place& here, float pressure) {
  vr_scene::Stroke_Mark m;
  m.what = what;
  m.kind = kind;
  m.pose = here.pose;
  m.brush = cuda_vars::Edit_Brush_Now();
  m.brush.pressure = pressure;
  (void)vr_scene::Stroke_Marks().Push(m);
}

// The stroke the trigger held ends: its end queued and its kind cleared
// from the mode word (`edit_mode`, NULL while unbound) when it had begun.
// True when it had.
bool End_Stroke(State& st, std::uint16_t* edit_mode) {
  const bool begun = st.stroke_begun != 0;
  if (begun) {
    vr_scene::Stroke_Mark end;
    end.what = vr_scene::Stroke_Mark::What::End;
    end.kind = st.paint_state;
    (void)vr_scene::Stroke_Marks().Push(end);
    if (edit_mode != nullptr) (void)Shared_Clear_Bits(edit_mode, std::uint16_t(0xFF00));
  }
  st.stroke_begun = 0;
  st.stroke_gap = 0;
  st.paint_state = 0;
  return begun;
}

// Starts and ends strokes and queues the brush's place of every frame that
// reads the trigger held, in order, for the edit worker. A stroke starts at
// the first such place where the brush may brush (pressed before, it
// begins where the brush comes into sight); a frame where it may not ends
// the segment there (a gap), and the next place begins a new one. The
// frame that reads the release ends the stroke; its own place was read
// with the trigger up and is not the stroke's, unless that frame also
// pressed (Erase let go as Paint goes down: one brush).
void Stroke(const Host& host, const Bound& b, State& st) {
  using What = vr_scene::Stroke_Mark::What;
  // No stroke starts while a page's whole-volume step waits or runs.
  const bool pressed = st.press[Action_Paint] != 0 && (Shared_Load(b.menu_flag) & vr_vars::Menu_Busy) == 0 &&
                       !VR_Page_Workers_Busy();
  const bool released = st.release[Action_Paint] != 0 || st.release[Action_Erase] != 0;
  const vr_scene::Stroke_Place here = Brush_Here(host, b);
  // Another press during the stroke (a second control bound to Paint) takes
  // the kind again without a new start.
  if (pressed) st.paint_state = std::uint8_t(Shared_Load(b.restore) + 1);
  const bool held = st.paint_state != 0 && (pressed || st.release[Action_Paint] == 0);
  // The pressure of this frame's place: the trigger's depth.
  const float pressure = st.paint_state != 0 ? std::max(st.value[Action_Paint], 0.1f) : 0.1f;
  // The brush in sight moves to the hand's new place before the eyes draw
  // it there, for a preview that comes between.
  if (vr_scene::Tool_Fresh) {
    mode_frame::Region::Hold hold(vr_scene::Vr_Region(), Region_Stroke);
    if (hold.Held()) vr_scene::Tool_Matrix = here.pose.tool;
  }
  std::uint32_t bits = 0;
  if (held && here.seen) {
    if (st.stroke_begun == 0) {
      Mark(What::Start, st.paint_state, here, pressure);
      // The kind reaches the pipeline with the start.
      (void)Shared_Set_Bits(b.edit_mode, st.paint_state == 2 ? Stroke_Restore : Stroke_Paint);
      st.stroke_begun = 1;
      bits |= vr_request::Stroke_Start;
    } else {
      Mark(What::Place, st.paint_state, here, pressure);
    }
    st.stroke_gap = 0;
    bits |= Step_Of(st.paint_state);
  } else if (held && st.stroke_begun != 0 && st.stroke_gap == 0) {
    Mark(What::Gap, st.paint_state, here, pressure);
    st.stroke_gap = 1;
  }
  if (released && End_Stroke(st, b.edit_mode)) bits |= vr_request::Stroke_End;
  Shared_Store(b.edit_pressure, st.paint_state != 0 ? std::max(st.value[Action_Paint], 0.1f) : 0.1f);
  // Wakes the edit worker: the marks are queued before it looks.
  if (bits != 0) host.request->Set(bits);
}

void Refresh(const Host& host, Dispatch_Word stages) {
  (void)Shared_Set_Bits(host.pending, stages.bits);
  host.request->Set(vr_request::Refresh);
}

void Vibrate(const Host& host, const Bound& b, unsigned hand, bool on) {
  if (*b.haptic == 0) return;
  (void)ovr_SetControllerVibration(host.session, hand, 0.0f, on ? float(*b.haptic) / 10.0f : 0.0f);
}

// The grab of one pose: grab state 1 with the left controller's pose
// (action 2), 2 with the right one's (action 17).
void Grab(const Host& host, const Bound& b, State& st, int action, std::uint8_t kind, bool may_grab) {
  const Matrix_4x4& hand = kind == 1 ? vr_scene::Hand_Matrix_Left : vr_scene::Hand_Matrix_Right;
  const unsigned controller = kind == 1 ? HEADSET_CONTROLLER_LEFT : HEADSET_CONTROLLER_RIGHT;
  if (st.press[action] != 0 && st.grab_state == 0 && may_grab) {
    st.grab_ref = !(hand * !vr_scene::View_Matrix);
    st.grab_state = kind;
    Vibrate(host, b, controller, true);
  }
  if (st.release[action] != 0 && st.grab_state == kind) {
    st.grab_state = 0;
    {
      mode_frame::Region::Hold hold(vr_scene::Vr_Region(), Region_Touch);
      if (hold.Held()) {
        vr_scene::Place_Matrix = vr_scene::Place_Matrix * vr_scene::Grab_Matrix;
        vr_scene::Grab_Matrix.init();
      }
    }
    Vibrate(host, b, controller, false);
  }
  if (st.grab_state == kind) {
    const Matrix_4x4 grab = st.grab_ref * hand * !vr_scene::View_Matrix;
    mode_frame::Region::Hold hold(vr_scene::Vr_Region(), Region_Touch);
    if (hold.Held()) vr_scene::Grab_Matrix = grab;
  }
}

// Whether the frame-step action wants a step this frame (d 0 next, 1
// previous): at the press, then each time the hold passes the threshold,
// which grows by a second per step after the first two seconds.
bool Step_Wanted(State& st, int action, int d) {
  const double now = detail::Now_Ms();
  if (st.press[action] != 0) st.start[d] = now;
  double t = 0.0, T = 2000.0;
  if (st.value[action] > 0.9f) {
    t = now - st.start[d];
    T = st.threshold[d];
  } else {
    st.threshold[d] = 2000.0;
  }
  if (t > T) st.threshold[d] = T + 1000.0;
  return st.press[action] != 0 || t > T;
}

// Moves `$CUDA_GROUP` to the next (or previous) child of its parent, round
// the ends. False when frames may not be stepped or there is nowhere to go.
bool Step_Frame_To(const Host& host, const Bound& b, bool next) {
  if ((*b.frame & vr_vars::Frame_Step) == 0) return false;
  Vorlan_2D* group = Shared_Acquire(b.group);
  if (group == nullptr) return false;
  Vorlan_2D* parent = group->Parent_Get_Pt();
  if (parent == nullptr) return false;
  const int n = parent->Child_Get_Nb();
  const int i = parent->Child_Get_Id(group);
  if (n <= 1 || i < 0) return false;
  Vorlan_2D* to = parent->Child_Get_Pt(next ? (i + 1) % n : (i + n - 1) % n);
  if (to == nullptr) return false;
  Shared_Publish(b.group, to);
  Refresh(host, Step_Frame);
  return true;
}

void Undo_Redo(const Host& host, int result) {
  if (result == 1) Refresh(host, Undone_Labels);
  if (result == 2) Refresh(host, Undone_Grey);
}

// The work volume sampled anew (grouping action): one coarser (`up`) or
// finer, round the ends.
void Resample(const Host& host, const Bound& b, bool up) {
  std::uint8_t s = Shared_Load(b.roi_sampling);
  if (up) {
    s = s >= 4 ? 1 : std::uint8_t(s + 1);
  } else {
    s = s <= 1 ? 4 : std::uint8_t(s - 1);
  }
  Shared_Store(b.roi_sampling, s);
  Cuda_Wrk_Reset(nullptr);
  Refresh(host, Sampling);
}

}  // namespace

void Touch_End_Stroke() { (void)End_Stroke(detail::Mutable_State(), cuda_vars::edit_mode.Get()); }

Matrix_4x4 VR_Hand_Matrix(const Headset_Pose& pose, float eye_height) {
  Matrix_4x4 m;
  (void)m.quaternion(pose.orientation.x, pose.orientation.y, pose.orientation.z, pose.orientation.w,
                     COMBINE_REPLACE);
  m = !m;
  (void)m.translate(pose.position.x, pose.position.y, pose.position.z - (eye_height - 1.0f), COMBINE_POST);
  return m;
}

int VR_Touch(const Host& host, Vorlan_Window* window, double display_time) {
  if (host.request == nullptr || host.pending == nullptr) return 0;
  // What earlier frames (and the undo board) asked once the strokes before
  // it were brushed.
  vr_scene::After_Strokes_Run();
  // The hands follow the controllers whatever the bindings can do with them.
  Headset_Input in{};
  const bool read = ovr_GetInputState(host.session, HEADSET_CONTROLLER_TOUCH, &in) == HEADSET_SUCCESS;
  const bool touch = read && (in.controller_type & HEADSET_CONTROLLER_TOUCH) != 0;
  if (touch) {
    Hand_States(in);
    VR_Hand_Poses(in.controller_type, ovr_GetTrackingState(host.session, display_time, 0));
  } else {
    vr_scene::Hand_Shown[0] = vr_scene::Hand_Shown[1] = false;
  }
  Bound b;
  if (!read || !detail::Bind(&b)) return 0;
  if (!touch) return 1;
  State& st = detail::Mutable_State();
  std::memset(st.press, 0, sizeof st.press);
  std::memset(st.release, 0, sizeof st.release);

  const std::uint8_t* right = *b.hand_right;
  const std::uint8_t* left = *b.hand_left;
  for (const Digital& d : Digitals)
    VR_Touch_Button((d.right ? right : left)[d.control], (in.buttons & d.button) != 0);
  const bool grey = (Shared_Load(b.edit_mode) & Grey_Modes) != 0;
  for (const Analog& a : Analogs)
    VR_Touch_Analog((a.right ? right : left)[a.control], Reading(in, a.right, a.control), grey);
  const bool left_handed = *b.handedness != 0;
  VR_Touch_Menu(Reading(in, !left_handed, Index), Reading(in, !left_handed, Stick_X));

  // Brush: size from the stick, erase and smart while held.
  if (const float v = st.value[Action_Brush_Size]; v != 0.0f) {
    const float r = Shared_Load(b.edit_radius) + 0.1f * v;
    Shared_Store(b.edit_radius, r <= 1.0f ? 1.0f : r >= 50.0f ? 50.0f : r);
  }
  Shared_Store(b.restore, st.value[Action_Erase] > 0.5f ? 1 : 0);
  if (st.value[Action_Smart] > 0.5f) {
    (void)Shared_Set_Bits(b.edit_mode, Smart_Bit);
  } else {
    (void)Shared_Clear_Bits(b.edit_mode, Smart_Bit);
  }
  if (st.press[Action_Brush_Mode] != 0) {
    // The command writes the whole mode word: the stroke's kind and the
    // smart flag, which this handler owns, are kept through it.
    const std::uint16_t kept = Shared_Load(b.edit_mode) & 0xFF00;
    (void)Script_Read_Line("%s", Line_Mode);
    if (kept != 0) (void)Shared_Set_Bits(b.edit_mode, kept);
    if (host.ctrl_update != nullptr) (void)host.ctrl_update(UPDATE_MODULE_OWN.bits | Own_Mode_Row);
  }
  if (st.press[Action_Brush_Shape] != 0) (void)Script_Read_Line("%s", Line_Shape);

  if (const float v = st.value[Action_Geom_Scale]; v != 0.0f)
    if (Window_Record* w = Window_Record_Of(window)) w->View_Extent *= 1.0f - 0.01f * v;
  if (st.press[Action_Grouping] != 0) {
    // The places queued are brushed in the work volume they were read in.
    const bool up = st.value[Action_Grouping] > 0.0f;
    vr_scene::After_Strokes([host, b, up] { Resample(host, b, up); });
  }

  // A menu page takes the dominant hand's grab.
  const bool page_open = (Shared_Load(b.menu_flag) & vr_vars::Menu_Page) != 0;
  Grab(host, b, st, Action_Grab_Left, 1, !(page_open && left_handed));
  Grab(host, b, st, Action_Grab_Right, 2, !(page_open && !left_handed));
  if (st.grab_state != 0) {
    (void)Shared_Set_Bits(b.motion_on, vr_vars::Motion_Moved);
    host.request->Set(vr_request::View_Changed);
  }
  // After what moves or changes the brush in this frame (size, mode,
  // shape, grab): its press and release places are those the eyes draw.
  Stroke(host, b, st);

  // A step that cannot be made leaves the rest of the frame to run: the
  // undo, redo and menu presses of the same frame still count. Each waits
  // for the strokes drawn before it: a frame step would take their places
  // into the next frame's volume, an undo would take back the stroke before
  // the one just drawn (and its record would hold both).
  if (Step_Wanted(st, Action_Next_Frame, 0)) vr_scene::After_Strokes([host, b] { (void)Step_Frame_To(host, b, true); });
  if (Step_Wanted(st, Action_Prev_Frame, 1))
    vr_scene::After_Strokes([host, b] { (void)Step_Frame_To(host, b, false); });

  if (st.press[Action_Undo] != 0) vr_scene::After_Strokes([host] { Undo_Redo(host, Undo_Undo_Command()); });
  if (st.press[Action_Redo] != 0) vr_scene::After_Strokes([host] { Undo_Redo(host, Undo_Redo_Command()); });
  if (st.press[Action_Menu] != 0) {
    const std::uint16_t flag = Shared_Load(b.menu_flag);
    Shared_Store(b.menu_flag, std::uint16_t((flag & ~vr_vars::Menu_Page) | ((flag & vr_vars::Menu_Page) == 0 ? 1 : 0)));
  }
  return 1;
}

}  // namespace vr_touch
