// The controller handler's input side: the variables it binds, its state
// between frames, the step clock, and how a control's reading becomes an
// action's value and its press and release edges.
#include <chrono>
#include <cmath>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/model_variables.h"
#include "plugins/modes/mode_paint/mode_paint_names.h"
#include "support/utilcore/messages.h"
#include "vr/modes/common/vr_after_strokes.h"
#include "vr/modes/common/vr_stroke_queue.h"
#include "vr/modes/common/vr_touch.h"
#include "vr/modes/common/vr_touch_internal.h"
#include "vr/modes/common/vr_vars.h"

namespace vr_touch {

namespace {

// Control readings arrive through the button and analog calls and settle as values and edges in
// one file-wide state, which the handler's other half changes through `Mutable_State`. Edges are
// only ever set by those calls, so the press and release arrays must be cleared before a new
// frame's readings, or an old edge counts again.
Model_Variable v_restore(var_names::SCULPT_RESTORE);

State state;
Clock_Fct clock_fct = nullptr;

// Thresholds of an analog control.
constexpr float Press_Level = 0.8f, Release_Level = 0.2f, Grey_Paint_Level = 0.1f;

// The names already reported missing, so a frame loop without them does not
// fill the console.
bool Missing(bool found, const char* name, unsigned bit) {
  // One bit per name, kept for the life of the program: a name that turns up and later goes
  // missing again is not reported twice.
  static unsigned reported = 0;
  if (found) return false;
  if ((reported & bit) == 0) {
    reported |= bit;
    Error_Fct(hwnd, Level_Warning, "VR_Touch: %s not found", name);
  }
  return true;
}

// Action 0 means unbound. The upper bound keeps a stray binding value from indexing past the
// state's arrays.
bool Valid(int action) { return action > 0 && action < vr_keys::Action_Nb; }

}  // namespace

namespace detail {

// All fields are filled even when the result is false, so some may then be null: check the result
// before using any pointer.
bool Bind(Bound* b) {
  b->cuda_flag = cuda_vars::flag.Get();
  b->group = cuda_vars::group.Get();
  b->roi_sampling = cuda_vars::roi_sampling.Get();
  b->edit_mode = cuda_vars::edit_mode.Get();
  b->edit_radius = cuda_vars::edit_radius.Get();
  b->edit_pressure = cuda_vars::edit_pressure.Get();
  b->edit_shape = cuda_vars::edit_shape.Get();
  b->handedness = vr_vars::handedness.Get();
  b->haptic = vr_vars::haptic.Get();
  b->menu_flag = vr_vars::menu_flag.Get();
  b->menu_click = vr_vars::menu_click.Get();
  b->menu_on = vr_vars::menu_on.Get();
  b->menu_scroll = vr_vars::menu_scroll.Get();
  b->motion_on = vr_vars::motion_on.Get();
  b->edit = vr_vars::edit.Get();
  b->hand_right = vr_vars::hand_right.Get();
  b->hand_left = vr_vars::hand_left.Get();
  b->frame = vr_vars::frame.Get();
  b->restore = v_restore.As<std::uint8_t>();
  // The hand entries test the array inside the slot, so a registered slot that still holds null
  // counts as missing.
  const struct {
    const void* address;
    const char* name;
  } all[] = {
      {b->cuda_flag, cuda_vars::flag.Name()},
      {b->group, cuda_vars::group.Name()},
      {b->roi_sampling, cuda_vars::roi_sampling.Name()},
      {b->handedness, vr_vars::handedness.Name()},
      {b->haptic, vr_vars::haptic.Name()},
      {b->menu_flag, vr_vars::menu_flag.Name()},
      {b->menu_click, vr_vars::menu_click.Name()},
      {b->menu_on, vr_vars::menu_on.Name()},
      {b->menu_scroll, vr_vars::menu_scroll.Name()},
      {b->motion_on, vr_vars::motion_on.Name()},
      {b->edit, vr_vars::edit.Name()},
      {b->hand_right != nullptr ? *b->hand_right : nullptr, vr_vars::hand_right.Name()},
      {b->hand_left != nullptr ? *b->hand_left : nullptr, vr_vars::hand_left.Name()},
      {b->frame, vr_vars::frame.Name()},
      {b->edit_mode, cuda_vars::edit_mode.Name()},
      {b->edit_radius, cuda_vars::edit_radius.Name()},
      {b->edit_pressure, cuda_vars::edit_pressure.Name()},
      {b->edit_shape, cuda_vars::edit_shape.Name()},
      {b->restore, var_names::SCULPT_RESTORE},
  };
  bool bound = true;
  // An entry's position picks its bit in `Missing`; the mask has room for 32 entries where
  // `unsigned` has 32 bits.
  unsigned bit = 1;
  for (const auto& v : all) {
    // No early exit, so one pass reports every missing name.
    if (Missing(v.address != nullptr, v.name, bit)) bound = false;
    bit <<= 1;
  }
  return bound;
}

State& Mutable_State() { return state; }

double Now_Ms() {
  if (clock_fct != nullptr) return clock_fct();
  using namespace std::chrono;
  // The epoch is arbitrary; only differences between two readings mean anything.
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace detail

const State& Touch_State() { return state; }

void Touch_Reset() {
  // The replaced clock and the record of reported names live outside `State` and survive this.
  state = State{};
  vr_scene::Stroke_Marks().Clear();
  vr_scene::After_Strokes_Clear();
}

void Touch_Clock(Clock_Fct clock) { clock_fct = clock; }

int VR_Touch_Bind() {
  detail::Bound b;
  return detail::Bind(&b) ? 1 : 0;
}

void VR_Touch_Button(int action, bool pressed) {
  if (!Valid(action)) return;
  if (pressed) {
    // `held` turns a button that stays down over many frames into a single press edge.
    if (state.held[action] == 0) state.press[action] = 1;
    state.held[action] = 1;
    state.value[action] = 1.0f;
  } else {
    if (state.held[action] != 0) state.release[action] = 1;
    state.value[action] = 0.0f;
    state.held[action] = 0;
  }
}

void VR_Touch_Analog(int action, float value, bool grey) {
  if (!Valid(action)) return;
  const bool paint = grey && action == vr_keys::Action_Paint;
  // Between the two levels no edge arises: readings 0, 0.5, 0.85, 0.5, 0.1 press at 0.85 and
  // release at 0.1.
  const float press = paint ? Grey_Paint_Level : Press_Level;
  const float release = paint ? Grey_Paint_Level : Release_Level;
  // Magnitudes are compared, so a stick pushed either way presses; the stored value keeps its
  // sign.
  const float x = std::fabs(value), p = std::fabs(state.value[action]);
  if (x > press && p <= press) state.press[action] = 1;
  if (x < release && p >= release) state.release[action] = 1;
  // Stored last, because the edge tests need the previous reading.
  state.value[action] = value;
}

void VR_Touch_Menu(float trigger, float stick_x) {
  if (std::uint8_t* click = vr_vars::menu_click.Get()) {
    *click = 0;
    // The click lasts one call. Triggers 0.8, 0.8, 0.5, 0.8, 0.2, 0.8 give clicks 1, 0, 0, 0, 0,
    // 1, since only a drop below 0.25 frees the latch.
    if (trigger > 0.75f && state.menu_latch == 0) {
      *click = 1;
      state.menu_latch = 1;
    }
  }
  if (trigger < 0.25f) state.menu_latch = 0;
  if (std::uint8_t* on = vr_vars::menu_on.Get()) *on = trigger > 0.5f ? 1 : 0;
  if (float* scroll = vr_vars::menu_scroll.Get()) *scroll = stick_x;
}

}  // namespace vr_touch
