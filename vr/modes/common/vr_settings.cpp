/*
 * Maps the VR settings widgets to shared variables: a read turns the stored value into a button
 * index or slider position, and a press or new slider value turns it back. Nothing is cached here,
 * so a value changed elsewhere shows at the next read. The brush mode, shape and speed go through
 * the Shared_ helpers, the mode's own bytes through plain pointers. A new grouping, threshold or
 * filter radius also resets the work volume and then asks for a refresh. An unregistered variable
 * reads as no button or 0, and a write to it is dropped.
 */
#include "vr/modes/common/vr_settings.h"

#include <cmath>

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/cuda_vars.h"
#include "core/model/model_variables.h"
#include "core/model/pipeline_words.h"
#include "core/model/shared_word.h"
#include "core/services/script_engine.h"
#include "platform/headset/headset.h"
#include "plugin_api/names/mode_filter_names.h"
#include "plugin_api/names/mode_threshold_names.h"
#include "plugins/modes/common/mode_group.h"
#include "vr/modes/common/vr_config_texts.h"
#include "vr/modes/common/vr_mode_link.h"
#include "vr/modes/common/vr_vars.h"

namespace vr_settings {

namespace {

namespace tx = vr_config_texts;

Model_Variable v_threshold(var_names::THRESHOLD_VALUE);
Model_Variable v_filter(var_names::FILTER_RADIUS);

// Indexed by Group, so the rows must keep the enum's order. The counts bound Press, while Pressed
// repeats them as literals; change both together.
const Group_Info Groups[Group_Nb] = {
    {tx::Hud, 6, tx::Hud_Names},
    {tx::Backface, 2, tx::No_Yes},
    {tx::Room, 2, tx::No_Yes},
    {tx::Hand_Model, 3, tx::Hand_Model_Names},
    {tx::Brush_Mode, 5, tx::Brush_Mode_Names},
    {tx::Brush_Shape, 3, tx::Brush_Shape_Names},
    {tx::Handedness, 2, tx::Hand_Names},
    {tx::Grouping, 4, tx::Grouping_Names},
};

// Indexed by Slider, in the enum's order. Speed has the logarithmic scale, so its minimum must
// stay above 0.
const Slider_Info Sliders[Slider_Nb] = {
    {tx::Speed, 0.5f, 20.0f, tx::Speed_Format, true},
    {tx::Haptic, 0.0f, 10.0f, tx::Haptic_Format, false},
    {tx::Threshold, 0.0f, 0.0f, tx::Threshold_Format, false},
    {tx::Filter, 0.5f, 10.0f, tx::Filter_Format, false},
};

// What a new grouping, threshold or filter radius asks of the refresh
// worker: the work volume clipped again (grey levels and labels), after the
// threshold and the filter where they changed.
constexpr std::uint32_t Stages_Grouping = (CUDA_UPDATE_FULL | CUDA_UPDATE_CLIP_GLI | CUDA_UPDATE_CLIP_TAG).bits;
constexpr std::uint32_t Stages_Threshold = Stages_Grouping | CUDA_UPDATE_THRESHOLD.bits;
constexpr std::uint32_t Stages_Filter = Stages_Threshold | CUDA_UPDATE_FILTER.bits;

template <class T>
T* Var(Model_Variable& v) {
  return v.As<T>();
}

// The button of a byte variable's value, 0 for the first.
int Index_Of(int value, int count) { return value >= 0 && value < count ? value : -1; }

// A value outside the buttons gives -1 just as a missing variable does: 6 with a count of 6 lights
// no button.
int Byte_Button(Typed_Variable<std::uint8_t>& v, int count) {
  const std::uint8_t* p = v.Get();
  return p != nullptr ? Index_Of(int(*p), count) : -1;
}

void Store_Byte(Typed_Variable<std::uint8_t>& v, int value) {
  if (std::uint8_t* p = v.Get()) *p = std::uint8_t(value);
}

// Looked up at each call rather than kept, so a change of group brings its own units with the next
// read or write.
mode_group::Units Units() {
  Vorlan_2D* const* g = cuda_vars::group.Get();
  return mode_group::Units_Of(g != nullptr ? Shared_Load(g) : nullptr);
}

// The reset comes before the request because the worker may act on the request as soon as it is
// set.
void Rebuild_Work(std::uint32_t stages) {
  Cuda_Wrk_Reset(nullptr);
  vr_link::Request(vr_link::Request_Refresh, stages);
}

}  // namespace

// The index is not checked: Group_Nb would read past the table.
const Group_Info& Info(Group g) { return Groups[g]; }
const Slider_Info& Info(Slider s) { return Sliders[s]; }

int Pressed(Group g) {
  switch (g) {
    case Hud:
      return Byte_Button(vr_vars::hud, 6);
    case Backface:
      return Byte_Button(vr_vars::backface, 2);
    case Room:
      return Byte_Button(vr_vars::box, 2);
    case Hand_Model:
      return Byte_Button(vr_vars::hand_model, 3);
    case Brush_Mode: {
      const std::uint16_t* mode = cuda_vars::edit_mode.Get();
      if (mode == nullptr) return -1;
      // The mode is one bit in the low byte, and the high byte holds other flags. 0x1004 masks to
      // 4 and gives button 2; 0 or 3 gives -1.
      switch (Shared_Load(mode) & 0xFF) {
        case 1: return 0;
        case 2: return 1;
        case 4: return 2;
        case 8: return 3;
        case 16: return 4;
        default: return -1;
      }
    }
    case Brush_Shape: {
      const std::uint8_t* shape = cuda_vars::edit_shape.Get();
      // Shapes are stored from 1: a stored 3 is button 2, and a stored 0 becomes -1, which
      // Index_Of rejects.
      return shape != nullptr ? Index_Of(int(Shared_Load(shape)) - 1, 3) : -1;
    }
    case Handedness:
      return Byte_Button(vr_vars::handedness, 2);
    case Grouping: {
      const std::uint8_t* s = cuda_vars::roi_sampling.Get();
      return s != nullptr ? Index_Of(int(*s) - 1, 4) : -1;
    }
    case Group_Nb:
      break;
  }
  return -1;
}

void Press(Group g, int i) {
  // This check also bounds the shift for the brush mode: the last button, 4, gives 16, still
  // within the low byte.
  if (g < 0 || g >= Group_Nb || i < 0 || i >= Groups[g].count) return;
  switch (g) {
    case Hud:
      Store_Byte(vr_vars::hud, i);
      (void)ovr_SetInt(vr_link::Session(), tx::Hud_Property, i);
      break;
    case Backface:
      Store_Byte(vr_vars::backface, i);
      break;
    case Room:
      Store_Byte(vr_vars::box, i);
      break;
    case Hand_Model:
      Store_Byte(vr_vars::hand_model, i);
      break;
    // Button 3 writes 1 << 3 = 8, which Pressed reads back as 3.
    case Brush_Mode:
      // The high byte (the smart bit among others) stays as it is.
      if (std::uint16_t* mode = cuda_vars::edit_mode.Get())
        (void)Shared_Change_Bits(mode, std::uint16_t(0xFF), std::uint16_t(1u << i));
      break;
    case Brush_Shape:
      if (std::uint8_t* shape = cuda_vars::edit_shape.Get()) Shared_Store(shape, std::uint8_t(i + 1));
      break;
    case Handedness:
      // The command sets the variable and derives the bindings again.
      (void)Script_Read_Line(tx::Handedness_Line, i == 0 ? "right" : "left");
      break;
    case Grouping:
      // The old value is not compared, so a press on the current grouping rebuilds the work volume
      // too.
      if (std::uint8_t* s = cuda_vars::roi_sampling.Get()) *s = std::uint8_t(i + 1);
      Rebuild_Work(Stages_Grouping);
      break;
    case Group_Nb:
      break;
  }
}

float Value(Slider s) {
  switch (s) {
    case Speed: {
      const float* v = cuda_vars::edit_speed.Get();
      return v != nullptr ? Shared_Load(v) : 0.0f;
    }
    case Haptic: {
      const std::uint8_t* v = vr_vars::haptic.Get();
      return v != nullptr ? float(*v) : 0.0f;
    }
    case Threshold: {
      const float* v = Var<float>(v_threshold);
      return v != nullptr ? Units().Shown(*v) : 0.0f;
    }
    case Filter: {
      const float* v = Var<float>(v_filter);
      return v != nullptr ? *v : 0.0f;
    }
    case Slider_Nb:
      break;
  }
  return 0.0f;
}

// Values are stored without clamping to the slider's limits, so the caller must keep them in
// range.
void Set(Slider s, float shown) {
  switch (s) {
    case Speed:
      if (float* v = cuda_vars::edit_speed.Get()) Shared_Store(v, shown);
      break;
    case Haptic:
      // The fraction is cut off: 7.9 is stored as 7, and Value then returns 7.0.
      Store_Byte(vr_vars::haptic, int(shown));
      break;
    case Threshold:
      if (float* v = Var<float>(v_threshold)) *v = Units().Stored(shown);
      Rebuild_Work(Stages_Threshold);
      break;
    case Filter:
      if (float* v = Var<float>(v_filter)) *v = shown;
      Rebuild_Work(Stages_Filter);
      break;
    case Slider_Nb:
      break;
  }
}

void Threshold_Range(float* lo, float* hi) {
  // A missing end counts as grey value 0 before conversion. Both ends use the same Units, so they
  // stay comparable even if the group changes meanwhile.
  const float* mn = cuda_vars::wrk_min.Get();
  const float* mx = cuda_vars::wrk_max.Get();
  const mode_group::Units u = Units();
  const float a = u.Shown(mn != nullptr ? Shared_Load(mn) : 0.0f);
  const float b = u.Shown(mx != nullptr ? Shared_Load(mx) : 0.0f);
  // A negative slope turns the range over.
  *lo = a <= b ? a : b;
  *hi = a <= b ? b : a;
}

void Hud_From_Runtime() {
  // Only the variable is written, nothing goes back to the runtime. The mask keeps the value
  // within a byte; one above 5 is stored, but Pressed then reports no button.
  Store_Byte(vr_vars::hud, ovr_GetInt(vr_link::Session(), tx::Hud_Property, 0) & 0xFF);
}

int Edit_Level() {
  const std::uint8_t* e = vr_vars::edit.Get();
  // A missing variable reads as level 0, for which Activity leaves no brush widget active.
  return e != nullptr ? (*e & vr_vars::Edit_Level) : 0;
}

Brush_Activity Activity(int level) {
  switch (level) {
    case 0: return {true, 0, 0, false};
    case 1: return {true, 1, 1, false};
    // 5 and 3 are the full button counts of the Brush_Mode and Brush_Shape rows, so a button added
    // there needs a change here.
    case 2: return {true, 5, 3, true};
    default: return {};
  }
}

}  // namespace vr_settings
