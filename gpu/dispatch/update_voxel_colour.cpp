// What the voxel colour and light map stages share.
#include "gpu/dispatch/update_voxel_colour.h"

#include <atomic>
#include <cfloat>
#include <cmath>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/frame_2d.h"
#include "core/model/shared_word.h"
#include "core/model/tree_2d.h"
#include "gpu/dispatch/update_box.h"
#include "imgconv/core/kest_image.h"
#include "plugin_api/names/system_gpu_names.h"
#include "plugin_api/names/system_label_names.h"
#include "plugin_api/names/system_palette_names.h"
#include "support/utilcore/messages.h"

namespace {

// The label tables hold one entry per label number.
constexpr std::uint16_t kLabels = 256;
constexpr std::uint32_t kClassFrame = 0x2FFF;

Model_Variable v_tag_cur(var_names::TAG_CUR);
Model_Variable v_val_min(var_names::COLOR_VAL_MIN);
Model_Variable v_val_max(var_names::COLOR_VAL_MAX);

std::atomic<bool> told_labels{false};

template <typename T>
const T* Label_Entry(Model_Variable& table, const char* name) {
  const T* entries = Stage_Array<T>(table);
  const std::uint16_t* cur = v_tag_cur.As<std::uint16_t>();
  if (entries != nullptr && cur != nullptr && *cur < kLabels) return entries + *cur;
  // The label module is not loaded, or the current label lies past its tables.
  if (!told_labels.exchange(true))
    Error_Fct(hwnd, Level_Warning, "Cuda_Update_Shading: no material of the current label in %s; a default colour is used", name);
  return nullptr;
}

}  // namespace

std::uint32_t Voxel_Label_Word(Model_Variable& table, const char* name, std::uint32_t fallback) {
  const std::uint32_t* e = Label_Entry<std::uint32_t>(table, name);
  return e != nullptr ? *e : fallback;
}

std::uint8_t Voxel_Label_Byte(Model_Variable& table, const char* name, std::uint8_t fallback) {
  const std::uint8_t* e = Label_Entry<std::uint8_t>(table, name);
  return e != nullptr ? *e : fallback;
}

bool Voxel_Cut_Grey_Args(Cut_Grey_Args* out) {
  const std::uint16_t* wrk = cuda_vars::wrk_res.Value();
  const std::uint16_t* car = cuda_vars::car_res.Value();
  const std::uint16_t* roi = cuda_vars::roi_min.Value();
  const float* gli = cuda_vars::car_gli.Value();
  if (wrk == nullptr || car == nullptr || roi == nullptr || gli == nullptr) return false;
  for (int a = 0; a < 3; ++a) out->wrk[a] = wrk[a], out->car[a] = car[a], out->roi_min[a] = roi[a];
  const std::uint8_t* sampling = cuda_vars::roi_sampling.Get();
  // A factor of 0 reads as 1, as everywhere else.
  out->sampling = sampling == nullptr || *sampling == 0 ? 1 : *sampling;
  out->car_gli = gli;

  float b = 0.0f, m = 1.0f;
  Vorlan_2D* const* slot = cuda_vars::group.Get();
  Vorlan_2D* group = slot != nullptr ? Shared_Acquire(slot) : nullptr;
  Vorlan_2D* first = group != nullptr ? group->Child_Get_Pt(0) : nullptr;
  if (first != nullptr && first->Class_A_Get() == kClassFrame) {
    if (const Kest_Image* r = static_cast<Vorlan_2D_Frame*>(first)->Image) b = r->g2.rescale_intercept, m = r->g2.rescale_slope;
  }
  // A zero or broken slope reads as 1, as a record without rescale has it.
  if (m == 0.0f || !std::isfinite(m)) m = 1.0f;
  const float* lo = v_val_min.As<float>();
  const float* hi = v_val_max.As<float>();
  const float low = lo != nullptr ? *lo : 0.0f, high = hi != nullptr ? *hi : 255.0f;
  out->t = (low - b) / m;
  const float width = (high - b) / m - out->t;
  // An empty window is a step at its lower end rather than a division by zero.
  out->s = width != 0.0f && std::isfinite(width) ? 255.0f / width : FLT_MAX;
  return true;
}
