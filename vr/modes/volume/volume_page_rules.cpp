/*
 * Reads and writes the volume rendering settings behind a set of sliders and buttons. Each control
 * is an enum value that small lookups turn into a pipeline variable, and a missing variable reads
 * as zero and is not written. Writes go through Store and the press functions, which change the
 * variable, set a reject bit where the control has one, and mostly answer stage bits; nothing is
 * recomputed until the caller passes those on. The manual rejection values are kept a second time
 * in volume_vr::Set, and Store, Saved_Follow, Mode_Press and Modes_Take_Saved copy between the
 * two.
 */
#include "vr/modes/volume/volume_page_rules.h"

#include <utility>

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/cuda_vars.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "core/services/script_engine.h"
#include "plugin_api/names/mode_threshold_names.h"
#include "plugin_api/names/vr_volume_names.h"
#include "plugins/modes/common/mode_group.h"
#include "vr/modes/common/vr_mode_link.h"
#include "vr/modes/common/vr_vars.h"
#include "vr/modes/volume/volume_state.h"

namespace volume_page {

namespace {

// Indexed by Slider, so the rows must stay in the order of that enum.
const Slider_Row Rows[Slider_Nb] = {
    {"Threshold", "%3.0f", false, 0},
    {"Threshold Opacity", "%.2g", true, 0},
    {"Gradien Opacity", "%3.2f", false, 0},
    {"Minimum GLI", "%3.0f%%", false, 0x04},
    {"Minimum Gradient", "%3.0f%%", false, 0x08},
    {"Back Face Removal", "%3.0f", false, 0x10},
};

Model_Variable v_gli_flag(var_names::VOXEL_GLI_FLAG);
Model_Variable v_grd_flag(var_names::VOXEL_GRD_FLAG);
Model_Variable v_bck_flag(var_names::VOXEL_BCK_FLAG);
Model_Variable v_gli_val(var_names::VOXEL_GLI_VAL);
Model_Variable v_grd_val(var_names::VOXEL_GRD_VAL);
Model_Variable v_bck_val(var_names::VOXEL_BCK_VAL);
Model_Variable v_view_gli(var_names::VOXEL_VIEW_GLI);
Model_Variable v_view_grd(var_names::VOXEL_VIEW_GRD);
Model_Variable v_slope(var_names::VOXEL_SLOPE);
Model_Variable v_opacity(var_names::VOXEL_OPACITY);
Model_Variable v_border(var_names::VOXEL_BORDER);
Model_Variable v_size(var_names::VOXEL_SIZE);
Model_Variable v_reject(var_names::VOXEL_REJECT);
Model_Variable v_threshold(var_names::THRESHOLD_VALUE);

Model_Variable& Mode_Var(Mode m) { return m == Mode_Gli ? v_gli_flag : m == Mode_Grd ? v_grd_flag : v_bck_flag; }
Model_Variable& View_Var(View v) { return v == View_Gli ? v_view_gli : v_view_grd; }

// Answers null only for a value that is no slider. Mode_Press, Modes_Take_Saved and Saved_Follow
// use the result untested because they pass only rejection sliders.
Model_Variable* Value_Var(Slider s) {
  switch (s) {
    case Threshold: return &v_threshold;
    case Threshold_Opacity: return &v_slope;
    case Gradient_Opacity: return &v_opacity;
    case Min_Gli: return &v_gli_val;
    case Min_Grd: return &v_grd_val;
    case Back_Face: return &v_bck_val;
    case Slider_Nb: break;
  }
  return nullptr;
}

float* Saved(Mode m) {
  return m == Mode_Gli ? &volume_vr::Set.saved_gli : m == Mode_Grd ? &volume_vr::Set.saved_grd
                                                                   : &volume_vr::Set.saved_bck;
}

bool Is_Mode_Slider(Slider s) { return s >= Min_Gli && s <= Back_Face; }
// Relies on the three rejection sliders being consecutive and in the order of Mode: Back_Face is
// 5, Min_Gli is 3, which gives 2, Mode_Bck.
Mode Mode_Of_Slider(Slider s) { return Mode(s - Min_Gli); }

int Byte_Of(Model_Variable& v) {
  const std::uint8_t* p = v.As<std::uint8_t>();
  return p != nullptr ? *p : 0;
}
void Store_Byte(Model_Variable& v, int value) {
  if (std::uint8_t* p = v.As<std::uint8_t>()) *p = std::uint8_t(value);
}
void Reject(std::uint8_t bit) {
  // Sliders without a bit in Rows leave the reject word alone.
  if (bit == 0) return;
  if (std::uint8_t* r = v_reject.As<std::uint8_t>()) (void)Shared_Set_Bits(r, bit);
}

mode_group::Units Units() {
  Vorlan_2D* const* g = cuda_vars::group.Get();
  return mode_group::Units_Of(g != nullptr ? Shared_Load(g) : nullptr);
}

float Work_Min() {
  const float* p = cuda_vars::wrk_min.Get();
  return p != nullptr ? *p : 0.0f;
}
float Work_Max() {
  const float* p = cuda_vars::wrk_max.Get();
  return p != nullptr ? *p : 0.0f;
}

}  // namespace

// A value out of range gets the first row, so the reference is valid in any case.
const Slider_Row& Row(Slider s) { return Rows[s >= 0 && s < Slider_Nb ? s : 0]; }

int Mode_Of(Mode m) {
  const int v = Byte_Of(Mode_Var(m));
  // A byte above 2 counts as "Off": a stored 7 reads as 0, and the next press writes 1.
  return v <= 2 ? v : 0;
}

int View_Of(View v) { return Byte_Of(View_Var(v)) != 0 ? 1 : 0; }

bool Active(Slider s) {
  switch (s) {
    case Threshold:
    case Threshold_Opacity: return View_Of(View_Gli) == 1;
    case Gradient_Opacity: return View_Of(View_Grd) == 1;
    case Min_Gli:
    case Min_Grd:
    // "Auto" is inactive as well, although Value still shows the number that the regulation is
    // moving.
    case Back_Face: return Mode_Of(Mode_Of_Slider(s)) == 2;
    case Slider_Nb: break;
  }
  return false;
}

void Range(Slider s, float* lo, float* hi) {
  float a = 0.0f, b = 1.0f;
  switch (s) {
    case Threshold: {
      const mode_group::Units u = Units();
      a = u.Shown(Work_Min());
      b = u.Shown(Work_Max());
      // A rescale with a negative slope turns the order round, and the slider needs its low end
      // first.
      if (a > b) std::swap(a, b);
      break;
    }
    case Threshold_Opacity: {
      const float width = Work_Max() - Work_Min();
      // Keeps the low end above zero, which the logarithmic scale of this slider needs. A work
      // range 2000 wide gives 0.00005; an empty or unknown one gives 0.1.
      a = width > 0.0f ? 0.1f / width : 0.1f;
      break;
    }
    case Gradient_Opacity: break;
    case Min_Gli:
    case Min_Grd: b = 100.0f; break;
    case Back_Face: b = 90.0f; break;
    case Slider_Nb: break;
  }
  if (lo != nullptr) *lo = a;
  if (hi != nullptr) *hi = b;
}

float Value(Slider s) {
  if (Is_Mode_Slider(s) && Mode_Of(Mode_Of_Slider(s)) == 0) return 0.0f;
  Model_Variable* v = Value_Var(s);
  const float* p = v != nullptr ? v->As<float>() : nullptr;
  if (p == nullptr) return 0.0f;
  return s == Threshold ? Units().Shown(*p) : *p;
}

std::uint32_t Store(Slider s, float shown) {
  Model_Variable* v = Value_Var(s);
  float* p = v != nullptr ? v->As<float>() : nullptr;
  if (p == nullptr) return 0;
  if (s == Threshold) {
    *p = Units().Stored(shown);
    // The threshold leaves here: it has neither a saved manual value nor a reject bit.
    Cuda_Wrk_Reset(nullptr);
    return Stage_Threshold;
  }
  *p = shown;
  // Only "On" records the value as the manual one. In "Auto" the saved value is the floor down to
  // which Regulate lowers, so it must not follow here.
  if (Is_Mode_Slider(s) && Mode_Of(Mode_Of_Slider(s)) == 2) *Saved(Mode_Of_Slider(s)) = shown;
  Reject(Rows[s].reject);
  return Stage_Voxel;
}

std::uint32_t Mode_Press(Mode m) {
  const int next = (Mode_Of(m) + 1) % 3;
  Store_Byte(Mode_Var(m), next);
  const Slider s = Slider_Of(m);
  // "Auto" may have moved the variable, so "On" brings the manual value back: saved 5, raised to
  // 12 by the regulation, 5 again after the press.
  if (next == 2)
    if (float* p = Value_Var(s)->As<float>()) *p = *Saved(m);
  Reject(Rows[s].reject);
  return Stage_Voxel;
}

std::uint32_t View_Press(View v) {
  Store_Byte(View_Var(v), View_Of(v) == 1 ? 0 : 1);
  return Stage_Voxel;
}

std::uint32_t Border_Press(int i) {
  Store_Byte(v_border, i != 0 ? 1 : 0);
  return Stage_Border;
}

int Border() { return Byte_Of(v_border) != 0 ? 1 : 0; }

std::uint32_t Size_Press(int i, bool always) {
  // Tested before the write, so a size out of range leaves the stored one untouched.
  if (i < 0 || i >= Size_Nb) return 0;
  const int old = Byte_Of(v_size);
  Store_Byte(v_size, i);
  // The size is stored in either case; only the answer differs. From 3 to 5 it is 0, from 0 to 2
  // it is Stage_Voxel.
  return always || old == 0 || i == 0 ? Stage_Voxel : 0;
}

int Size() { return Byte_Of(v_size); }

void Edit_Press(int level) {
  if (level < 0 || level > 2) return;
  // Replaces the low four bits and keeps the others: 0x31 with level 2 becomes 0x32.
  volume_vr::Set.edit_level = std::uint16_t((volume_vr::Set.edit_level & ~0xFu) | unsigned(level));
  if ((vr_vars::edit.Load(0) & vr_vars::Edit_Level) != 0) (void)Script_Read_Line("VR: edit %d", level);
  vr_link::Changed();
}

int Edit_Level() { return volume_vr::Set.edit_level & 0xF; }

// The opposite direction of Saved_Follow. A value changed elsewhere in "On" is overwritten here
// unless Saved_Follow ran first. No reject bit is set and no stage is answered.
void Modes_Take_Saved() {
  for (int m = 0; m < Mode_Nb; ++m) {
    if (Mode_Of(Mode(m)) != 2) continue;
    if (float* p = Value_Var(Slider_Of(Mode(m)))->As<float>()) *p = *Saved(Mode(m));
  }
}

void Saved_Follow(Slider s) {
  if (!Is_Mode_Slider(s) || Mode_Of(Mode_Of_Slider(s)) != 2) return;
  if (const float* p = Value_Var(s)->As<float>()) *Saved(Mode_Of_Slider(s)) = *p;
}

void Counts(long long* work_k, long long* list_k) {
  const std::uint16_t* res = cuda_vars::wrk_res.Value();
  // The cast makes the whole product 64 bits wide. A volume of 2048 cubed has 8,589,934,592
  // voxels, too many for 32 bits, and is shown as 8589934.
  const long long work = res != nullptr ? (long long)res[0] * res[1] * res[2] : 0;
  const std::uint32_t* nb = cuda_vars::voxel_nb.Get();
  if (work_k != nullptr) *work_k = work / 1000;
  if (list_k != nullptr) *list_k = nb != nullptr ? (long long)Shared_Load(nb) / 1000 : 0;
}

}  // namespace volume_page
