// Strokes played frame by frame against a headset mode's edit worker: the
// controller handler both modes share runs each frame on the simulated
// headset, with the variables it binds added to a worker world's; then the
// eyes' part, the brush drawn where the hand holds it (its transform and
// `Tool_Fresh` written under the region, as the drawing writes them); and
// the edit worker's passes come where a row puts them. Between passes the
// worker is held back as the ray on a panel holds it (`$CUDA_FLAG`'s
// CUDA_FLAG_VR_MEASURE), so a row plays a busy machine whose passes come
// frames apart, or a pass that falls between the handler and the eyes.
//
// The worlds place the volume in the room with the identity view, so the
// brush's place in the room is its place in volume millimetres. A sphere of
// radius 2.5 mm (the radius setting 500: radius / 200 room units) marks
// every voxel whose middle lies within 2.5 of its centre; with the stroke's
// places half a radius apart or closer along a line from one voxel middle
// to another, what a stroke changes is exactly the voxels whose middles lie
// within 2.5 of that line (no middle lies between 2.42 and 2.5 of it).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/model/pipeline_words.h"
#include "core/model/shared_word.h"
#include "core/services/script_vars.h"
#include "platform/headset/headset.h"
#include "platform/headset/headset_sim.h"
#include "plugin_api/names/system_gpu_names.h"
#include "plugin_api/names/vr_mode_names.h"
#include "plugins/modes/common/mode_frame.h"
#include "plugins/modes/mode_paint/mode_paint_names.h"
#include "tests/core/model/fake_variables.h"
#include "tests/testkit/patience.h"
#include "vr/modes/common/vr_brush.h"
#include "vr/modes/common/vr_keys.h"
#include "vr/modes/common/vr_scene.h"
#include "vr/modes/common/vr_touch.h"

class Vorlan_Window;

namespace vrstroke {

// Where a row lets the edit worker take what the frame raised.
enum Pass : std::uint8_t {
  No_Pass,      // held back: a busy machine
  After_Eyes,   // after the frame's brush was drawn
  Before_Eyes,  // between the controller handler and the eyes
};

// A place in volume millimetres (the middle of voxel i is i + 0.5).
struct Place {
  float x, y, z;
};

// One frame: the brush's centre (the hand is 0.2 behind it), the trigger
// bound to Paint, the button bound to Erase, and the worker's pass.
struct Frame {
  Place brush;
  float paint;
  Pass pass;
  bool erase = false;
};

// A stroke's line: from the place of its press to that of its release.
struct Line {
  Place from, to;
};

struct Row {
  const char* why;
  std::vector<Frame> frames;
  std::vector<Line> strokes;  // what the frames should brush, and nothing else
  bool left_handed = false;   // the brush on the left hand
  bool paint_left = false;    // Paint on the left index trigger (else the dominant one's)
};

inline constexpr Place A{8.5f, 8.5f, 3.5f}, B{8.5f, 8.5f, 12.5f};
// A place inside the volume farther than the brush from the line A-B.
inline constexpr Place Parked{4.5f, 12.5f, 8.5f};
inline constexpr Place Z(float z) { return {8.5f, 8.5f, z}; }

// Every frame boundary of a stroke. The first three show what a user lost:
// a flick of the controller, a release one frame after the last move, and a
// press in the frame the hand arrives.
inline std::vector<Row> Rows() {
  return {
      {"a one-frame flick: the press, one move, the release, then the worker's pass",
       {{A, 0, After_Eyes}, {A, 1, No_Pass}, {B, 1, No_Pass}, {B, 0, After_Eyes}},
       {{A, B}}},
      {"the release one frame after the last move, the worker's pass after it",
       {{A, 0, After_Eyes},
        {A, 1, After_Eyes},
        {Z(6.5f), 1, After_Eyes},
        {Z(9.5f), 1, After_Eyes},
        {B, 1, No_Pass},
        {B, 0, After_Eyes}},
       {{A, B}}},
      {"the press in the frame the hand arrives from a place in the volume",
       {{Parked, 0, After_Eyes}, {A, 1, After_Eyes}, {B, 1, After_Eyes}, {B, 0, After_Eyes}},
       {{A, B}}},
      {"a pass between the handler and the eyes in the frame of the press",
       {{Parked, 0, After_Eyes}, {A, 1, Before_Eyes}, {B, 1, After_Eyes}, {B, 0, After_Eyes}},
       {{A, B}}},
      {"the release in the frame of the last move",
       {{A, 0, After_Eyes}, {A, 1, After_Eyes}, {B, 0, After_Eyes}},
       {{A, B}}},
      {"a pass between the handler and the eyes in the frame of the release",
       {{A, 0, After_Eyes}, {A, 1, After_Eyes}, {Z(9.5f), 1, No_Pass}, {B, 0, Before_Eyes}, {Z(14.5f), 0, After_Eyes}},
       {{A, B}}},
      {"the press and the release between two passes, and the hand on past the release",
       {{Z(2.5f), 0, After_Eyes},
        {A, 1, No_Pass},
        {Z(8.5f), 1, After_Eyes},
        {B, 0, No_Pass},
        {Z(14.5f), 0, After_Eyes}},
       {{A, B}}},
      {"the worker's pass several frames late, after the release",
       {{A, 0, After_Eyes}, {A, 1, No_Pass}, {Z(6.5f), 1, No_Pass}, {Z(9.5f), 1, No_Pass}, {B, 1, No_Pass},
        {B, 0, No_Pass}, {B, 0, After_Eyes}},
       {{A, B}}},
      {"a press and a release in one frame (Erase let go as Paint goes down): one brush",
       {{A, 0, After_Eyes, true}, {A, 1, After_Eyes, false}, {B, 1, After_Eyes}, {B, 0, After_Eyes}},
       {{A, A}}},
      {"two strokes before one pass: the second waits for the worker to take the first's end",
       {{{4.5f, 4.5f, 3.5f}, 0, After_Eyes},
        {{4.5f, 4.5f, 3.5f}, 1, No_Pass},
        {{4.5f, 4.5f, 12.5f}, 1, No_Pass},
        {{4.5f, 4.5f, 12.5f}, 0, No_Pass},
        {{11.5f, 11.5f, 3.5f}, 0, No_Pass},
        {{11.5f, 11.5f, 3.5f}, 1, No_Pass},
        {{11.5f, 11.5f, 12.5f}, 1, No_Pass},
        {{11.5f, 11.5f, 12.5f}, 0, After_Eyes},
        {{11.5f, 11.5f, 12.5f}, 0, After_Eyes}},
       {{{4.5f, 4.5f, 3.5f}, {4.5f, 4.5f, 12.5f}}, {{11.5f, 11.5f, 3.5f}, {11.5f, 11.5f, 12.5f}}}},
      {"a flick with Paint on the other hand's trigger: the brush is the dominant hand's",
       {{A, 0, After_Eyes}, {A, 1, No_Pass}, {B, 1, No_Pass}, {B, 0, After_Eyes}},
       {{A, B}},
       false,
       true},
      {"a left-handed flick: the brush and Paint on the left hand",
       {{A, 0, After_Eyes}, {A, 1, No_Pass}, {B, 1, No_Pass}, {B, 0, After_Eyes}},
       {{A, B}},
       true,
       true},
  };
}

// Whether the middle of voxel (i, j, k) lies within `r` of a line.
inline bool In_Tube(const Line& l, int i, int j, int k, double r) {
  const double p[3] = {i + 0.5, j + 0.5, k + 0.5};
  const double a[3] = {l.from.x, l.from.y, l.from.z}, b[3] = {l.to.x, l.to.y, l.to.z};
  double ab2 = 0.0, t = 0.0;
  for (int c = 0; c < 3; ++c) {
    ab2 += (b[c] - a[c]) * (b[c] - a[c]);
    t += (p[c] - a[c]) * (b[c] - a[c]);
  }
  t = ab2 > 0.0 ? std::clamp(t / ab2, 0.0, 1.0) : 0.0;
  double d2 = 0.0;
  for (int c = 0; c < 3; ++c) d2 += std::pow(p[c] - (a[c] + t * (b[c] - a[c])), 2.0);
  return d2 <= r * r;
}

// Whether the labels changed from `before` to `after` (volumes of side³
// voxels) are exactly those whose middles lie within the brush of one of
// `strokes`; the first few voxels that differ are named.
inline testing::AssertionResult Changed_Exactly(const std::vector<std::uint8_t>& before,
                                                const std::vector<std::uint8_t>& after, int side,
                                                const std::vector<Line>& strokes, double r) {
  long missed = 0, extra = 0, tube = 0;
  testing::Message named;
  for (int k = 0; k < side; ++k)
    for (int j = 0; j < side; ++j)
      for (int i = 0; i < side; ++i) {
        const std::size_t at = (std::size_t(k) * side + j) * side + i;
        const bool in =
            std::any_of(strokes.begin(), strokes.end(), [&](const Line& l) { return In_Tube(l, i, j, k, r); });
        const bool changed = after[at] != before[at];
        tube += in ? 1 : 0;
        if (in == changed) continue;
        (in ? missed : extra) += 1;
        if (missed + extra <= 6) named << " (" << i << ' ' << j << ' ' << k << (in ? " unchanged)" : " changed)");
      }
  if (missed == 0 && extra == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << missed << " of the tube's " << tube << " voxels unchanged, " << extra
                                     << " changed outside it:" << named;
}

// The handler's variables a worker world lacks, its own session on the
// simulated headset (or the world's), and the frames.
class Stroke_Frames {
 public:
  static constexpr float Radius_Setting = 500.0f;  // a brush of 2.5 mm
  static constexpr double Radius = 2.5;

  // `workers` is the mode's request word, `window` the world's first window;
  // `session` the world's headset session, or NULL for one of our own.
  Stroke_Frames(coretest::Fake_Variables& vars, mode_frame::Workers& workers, Vorlan_Window* window,
                Headset_Session* session)
      : workers_(workers), window_(window), session_(session) {
    const struct {
      const char* name;
      void* storage;
    } own[] = {
        {var_names::CUDA_EDIT_RADIUS, &radius_},   {var_names::CUDA_EDIT_SHAPE, &shape_},
        {var_names::CUDA_EDIT_PRESSURE, &pressure_}, {var_names::VR_HANDEDNESS, &handedness_},
        {var_names::VR_HAPTIC, &haptic_},         {var_names::VR_MENU_FLAG, &menu_flag_},
        {var_names::VR_MENU_CLICK, &menu_click_}, {var_names::VR_MENU_ON, &menu_on_},
        {var_names::VR_MENU_SCROLL, &menu_scroll_}, {var_names::VR_MOTION_ON, &motion_on_},
        {var_names::VR_EDIT, &edit_},             {var_names::VR_HAND_RIGHT, &right_pt_},
        {var_names::VR_HAND_LEFT, &left_pt_},     {var_names::VR_FRAME, &frame_},
        {var_names::SCULPT_RESTORE, &restore_},
    };
    // The world's own words stay the ones its workers read.
    for (const auto& v : own)
      if (Fct_Main_Var_Get(v.name, nullptr, nullptr, nullptr) == nullptr) vars.Add(v.name, v.storage);
    flag_ = static_cast<std::uint32_t*>(Fct_Main_Var_Get(var_names::CUDA_FLAG, nullptr, nullptr, nullptr));
    // The workers may run: the words they read are stored whole.
    Shared_Store(static_cast<float*>(Fct_Main_Var_Get(var_names::CUDA_EDIT_RADIUS, nullptr, nullptr, nullptr)),
                 Radius_Setting);
    Shared_Store(static_cast<std::uint8_t*>(Fct_Main_Var_Get(var_names::CUDA_EDIT_SHAPE, nullptr, nullptr, nullptr)),
                 std::uint8_t{vr_brush::Shape_Sphere});
    handedness_pt_ = static_cast<std::uint8_t*>(Fct_Main_Var_Get(var_names::VR_HANDEDNESS, nullptr, nullptr, nullptr));
    eye_height_ = vr_scene::Eye_Height;
    vr_scene::Eye_Height = 1.0f;  // the room not lowered: the hands are where the headset puts them
    if (session_ == nullptr) {
      setenv("VORLAN_HEADSET", "sim", 1);
      unsetenv("VORLAN_HEADSET_SCRIPT");
      unsetenv("VORLAN_HEADSET_CAPTURE");
      Headset_Sim_Reset();
      Headset_Adapter_Id adapter{};
      if (ovr_Initialize(nullptr) == HEADSET_SUCCESS && ovr_Create(&own_session_, &adapter) == HEADSET_SUCCESS)
        session_ = own_session_;
    }
    vr_touch::Touch_Reset();
  }
  ~Stroke_Frames() {
    vr_touch::Touch_Reset();
    vr_scene::Eye_Height = eye_height_;
    if (own_session_ != nullptr) {
      ovr_Destroy(own_session_);
      ovr_Shutdown();
    }
  }
  Stroke_Frames(const Stroke_Frames&) = delete;
  Stroke_Frames& operator=(const Stroke_Frames&) = delete;

  // Binds the row's hands and holds the worker back until a frame's pass.
  bool Begin(const Row& row) {
    Shared_Store(handedness_pt_, std::uint8_t(row.left_handed ? 1 : 0));
    std::fill(std::begin(right_), std::end(right_), std::uint8_t{0});
    std::fill(std::begin(left_), std::end(left_), std::uint8_t{0});
    (row.paint_left ? left_ : right_)[Index_Control] = vr_keys::Action_Paint;
    right_[0] = vr_keys::Action_Erase;  // A
    paint_left_ = row.paint_left;
    left_handed_ = row.left_handed;
    Hold_Worker(true);
    return session_ != nullptr && vr_touch::VR_Touch_Bind() == 1;
  }

  // One frame of the row.
  bool Play(const Frame& f) {
    Headset_Sim_State s;
    const int brush_hand = left_handed_ ? 0 : 1;
    s.hand[brush_hand].position = {f.brush.x, f.brush.y, f.brush.z + 0.2f};
    s.input.index_trigger[paint_left_ ? 0 : 1] = f.paint;
    s.input.buttons = f.erase ? unsigned(HEADSET_BUTTON_A) : 0u;
    Headset_Sim_Set_State(s);
    const bool touched = vr_touch::VR_Touch(Host(), window_, 0.0) == 1;
    bool passed = true;
    if (f.pass == Before_Eyes) passed = Worker_Pass();
    Eyes();
    if (f.pass == After_Eyes) passed = Worker_Pass() && passed;
    return touched && passed;
  }

  // The worker free again, and what it has left to do done.
  bool Finish() {
    Hold_Worker(false);
    workers_.Set(0);
    return workers_.Wait_Idle(std::chrono::milliseconds(static_cast<long long>(20000 * testkit::Patience())));
  }

 private:
  static constexpr int Index_Control = 6;

  vr_touch::Host Host() {
    vr_touch::Host h;
    h.session = session_;
    h.request = &workers_;
    h.pending = &pending_;
    return h;
  }

  // What the brush drawing leaves for the worker (without GL): the brush
  // at the hand that holds it, drawn.
  void Eyes() {
    const std::uint8_t shape = vr_brush::Shape_Sphere;
    const Matrix_4x4 tool = vr_brush::VR_Tool_Transform(
        left_handed_ ? vr_scene::Hand_Matrix_Left : vr_scene::Hand_Matrix_Right, shape, Radius_Setting);
    mode_frame::Region::Hold hold(vr_scene::Vr_Region(), "test");
    ASSERT_TRUE(hold.Held());
    vr_scene::Tool_Matrix = tool;
    vr_scene::Tool_Fresh = true;
  }

  void Hold_Worker(bool held) {
    if (held) {
      (void)Shared_Set_Bits(flag_, CUDA_FLAG_VR_MEASURE.bits);
    } else {
      (void)Shared_Clear_Bits(flag_, CUDA_FLAG_VR_MEASURE.bits);
    }
  }

  // The worker takes what the frames raised so far, and is held back again.
  bool Worker_Pass() {
    if (!Finish()) return false;
    Hold_Worker(true);
    return true;
  }

  mode_frame::Workers& workers_;
  Vorlan_Window* window_;
  Headset_Session* session_;
  Headset_Session* own_session_ = nullptr;
  std::uint32_t* flag_ = nullptr;
  std::uint8_t* handedness_pt_ = nullptr;
  bool paint_left_ = false, left_handed_ = false;
  float eye_height_ = 0.0f;
  std::uint32_t pending_ = 0;
  // The storage of the variables the world lacks.
  float radius_ = 0.0f, pressure_ = 0.1f, menu_scroll_ = 0.0f;
  std::uint8_t shape_ = 0, handedness_ = 0, haptic_ = 0, menu_click_ = 0, menu_on_ = 0, motion_on_ = 0, edit_ = 2,
               frame_ = 0, restore_ = 0;
  std::uint16_t menu_flag_ = 0;
  std::uint8_t right_[8] = {}, left_[8] = {};
  std::uint8_t* right_pt_ = right_;
  std::uint8_t* left_pt_ = left_;
};

}  // namespace vrstroke
