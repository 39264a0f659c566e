// The controller handler's input side: the variables it binds, its state
// between frames, the step clock, and how a control's reading becomes an
// action's value and its press and release edges.
#include <chrono>
#include <cmath>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/model_variables.h"
#include "plugin_api/names/vr_mode_names.h"
#include "plugins/modes/mode_paint/mode_paint_names.h"
#include "support/utilcore/messages.h"
#include "vr/modes/common/vr_touch.h"
#include "vr/modes/common/vr_touch_internal.h"

namespace vr_touch {

namespace {

Model_Variable v_handedness(var_names::VR_HANDEDNESS);
Model_Variable v_haptic(var_names::VR_HAPTIC);
Model_Variable v_menu_flag(var_names::VR_MENU_FLAG);
Model_Variable v_menu_click(var_names::VR_MENU_CLICK);
Model_Variable v_menu_on(var_names::VR_MENU_ON);
Model_Variable v_menu_scroll(var_names::VR_MENU_SCROLL);
Model_Variable v_motion_on(var_names::VR_MOTION_ON);
Model_Variable v_edit(var_names::VR_EDIT);
Model_Variable v_hand_right(var_names::VR_HAND_RIGHT);
Model_Variable v_hand_left(var_names::VR_HAND_LEFT);
Model_Variable v_frame(var_names::VR_FRAME);
Model_Variable v_restore(var_names::SCULPT_RESTORE);

State state;
Clock_Fct clock_fct = nullptr;

// Thresholds of an analog control.
constexpr float Press_Level = 0.8f, Release_Level = 0.2f, Grey_Paint_Level = 0.1f;

// The names already reported missing, so a frame loop without them does not
// fill the console.
bool Missing(bool found, const char* name, unsigned bit) {
  static unsigned reported = 0;
  if (found) return false;
  if ((reported & bit) == 0) {
    reported |= bit;
    Error_Fct(hwnd, Level_Warning, "VR_Touch: %s not found", name);
  }
  return true;
}

bool Valid(int action) { return action > 0 && action < vr_keys::Action_Nb; }

}  // namespace

namespace detail {

bool Bind(Bound* b) {
  b->cuda_flag = cuda_vars::flag.Get();
  b->group = cuda_vars::group.Get();
  b->roi_sampling = cuda_vars::roi_sampling.Get();
  b->edit_mode = cuda_vars::edit_mode.Get();
  b->edit_radius = cuda_vars::edit_radius.Get();
  b->edit_pressure = cuda_vars::edit_pressure.Get();
  b->edit_shape = cuda_vars::edit_shape.Get();
  b->handedness = v_handedness.As<std::uint8_t>();
  b->haptic = v_haptic.As<std::uint8_t>();
  b->menu_flag = v_menu_flag.As<std::uint16_t>();
  b->menu_click = v_menu_click.As<std::uint8_t>();
  b->menu_on = v_menu_on.As<std::uint8_t>();
  b->menu_scroll = v_menu_scroll.As<float>();
  b->motion_on = v_motion_on.As<std::uint8_t>();
  b->edit = v_edit.As<std::uint8_t>();
  b->hand_right = v_hand_right.As<std::uint8_t*>();
  b->hand_left = v_hand_left.As<std::uint8_t*>();
  b->frame = v_frame.As<std::uint8_t>();
  b->restore = v_restore.As<std::uint8_t>();
  const struct {
    const void* address;
    const char* name;
  } all[] = {
      {b->cuda_flag, "$CUDA_FLAG"},
      {b->group, "$CUDA_GROUP"},
      {b->roi_sampling, "$CUDA_ROI_SAMPLING"},
      {b->handedness, var_names::VR_HANDEDNESS},
      {b->haptic, var_names::VR_HAPTIC},
      {b->menu_flag, var_names::VR_MENU_FLAG},
      {b->menu_click, var_names::VR_MENU_CLICK},
      {b->menu_on, var_names::VR_MENU_ON},
      {b->menu_scroll, var_names::VR_MENU_SCROLL},
      {b->motion_on, var_names::VR_MOTION_ON},
      {b->edit, var_names::VR_EDIT},
      {b->hand_right != nullptr ? *b->hand_right : nullptr, var_names::VR_HAND_RIGHT},
      {b->hand_left != nullptr ? *b->hand_left : nullptr, var_names::VR_HAND_LEFT},
      {b->frame, var_names::VR_FRAME},
      {b->edit_mode, "$CUDA_EDIT_MODE"},
      {b->edit_radius, "$CUDA_EDIT_RADIUS"},
      {b->edit_pressure, "$CUDA_EDIT_PRESSURE"},
      {b->edit_shape, "$CUDA_EDIT_SHAPE"},
      {b->restore, var_names::SCULPT_RESTORE},
  };
  bool bound = true;
  unsigned bit = 1;
  for (const auto& v : all) {
    if (Missing(v.address != nullptr, v.name, bit)) bound = false;
    bit <<= 1;
  }
  return bound;
}

State& Mutable_State() { return state; }

double Now_Ms() {
  if (clock_fct != nullptr) return clock_fct();
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace detail

const State& Touch_State() { return state; }

void Touch_Reset() { state = State{}; }

void Touch_Clock(Clock_Fct clock) { clock_fct = clock; }

int VR_Touch_Bind() {
  detail::Bound b;
  return detail::Bind(&b) ? 1 : 0;
}

void VR_Touch_Button(int action, bool pressed) {
  if (!Valid(action)) return;
  if (pressed) {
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
  const float press = paint ? Grey_Paint_Level : Press_Level;
  const float release = paint ? Grey_Paint_Level : Release_Level;
  const float x = std::fabs(value), p = std::fabs(state.value[action]);
  if (x > press && p <= press) state.press[action] = 1;
  if (x < release && p >= release) state.release[action] = 1;
  state.value[action] = value;
}

void VR_Touch_Menu(float trigger, float stick_x) {
  if (std::uint8_t* click = v_menu_click.As<std::uint8_t>()) {
    *click = 0;
    if (trigger > 0.75f && state.menu_latch == 0) {
      *click = 1;
      state.menu_latch = 1;
    }
  }
  if (trigger < 0.25f) state.menu_latch = 0;
  if (std::uint8_t* on = v_menu_on.As<std::uint8_t>()) *on = trigger > 0.5f ? 1 : 0;
  if (float* scroll = v_menu_scroll.As<float>()) *scroll = stick_x;
}

}  // namespace vr_touch
