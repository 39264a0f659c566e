#include "core/gpu_volume/cuda_vars.h"

#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "plugin_api/names/system_gpu_names.h"

namespace cuda_vars {
namespace {

// In the binding order of the copies.
Model_Variable v_flag(var_names::CUDA_FLAG);
Model_Variable v_group(var_names::CUDA_GROUP);
Model_Variable v_car_res(var_names::CUDA_CAR_RES);
Model_Variable v_car_org(var_names::CUDA_CAR_ORG);
Model_Variable v_car_inc(var_names::CUDA_CAR_INC);
Model_Variable v_car_gli(var_names::CUDA_CAR_GLI);
Model_Variable v_car_tag(var_names::CUDA_CAR_TAG);
Model_Variable v_car_sav(var_names::CUDA_CAR_SAV);
Model_Variable v_wrk_res(var_names::CUDA_WRK_RES);
Model_Variable v_wrk_org(var_names::CUDA_WRK_ORG);
Model_Variable v_wrk_inc(var_names::CUDA_WRK_INC);
Model_Variable v_wrk_gli(var_names::CUDA_WRK_GLI);
Model_Variable v_wrk_tag(var_names::CUDA_WRK_TAG);
Model_Variable v_roi_min(var_names::CUDA_ROI_MIN);
Model_Variable v_roi_max(var_names::CUDA_ROI_MAX);
Model_Variable v_roi_sampling(var_names::CUDA_ROI_SAMPLING);
// Read by some steps only: not part of Bind().
Model_Variable v_refresh(var_names::CUDA_REFRESH_CAR);
Model_Variable v_wrk_min(var_names::CUDA_WRK_MIN);
Model_Variable v_wrk_max(var_names::CUDA_WRK_MAX);
Model_Variable v_edit_radius(var_names::CUDA_EDIT_RADIUS);
Model_Variable v_edit_pressure(var_names::CUDA_EDIT_PRESSURE);
Model_Variable v_edit_speed(var_names::CUDA_EDIT_SPEED);

Model_Variable* const all[] = {&v_flag,    &v_group,   &v_car_res, &v_car_org, &v_car_inc,   &v_car_gli,
                               &v_car_tag, &v_car_sav, &v_wrk_res, &v_wrk_org, &v_wrk_inc,   &v_wrk_gli,
                               &v_wrk_tag, &v_roi_min, &v_roi_max, &v_roi_sampling};

// The values an array variable points at, NULL when unbound or unset.
template <typename T>
T* Array(Model_Variable& v) {
  auto* slot = v.As<T*>();
  return slot != nullptr ? *slot : nullptr;
}

bool Volume_Of(Volume* out, Model_Variable& res, Model_Variable& org, Model_Variable& inc, Model_Variable& gli,
               Model_Variable& tag) {
  out->res = Array<std::uint16_t>(res);
  out->org = Array<float>(org);
  out->inc = Array<float>(inc);
  out->gli = gli.As<float*>();
  out->tag = tag.As<std::uint8_t*>();
  return out->res != nullptr && out->org != nullptr && out->inc != nullptr && out->gli != nullptr &&
         out->tag != nullptr;
}

}  // namespace

bool Bind() {
  bool bound = true;
  for (Model_Variable* v : all) bound = v->Get() != nullptr && bound;
  return bound;
}

std::uint32_t* Flag() { return v_flag.As<std::uint32_t>(); }
Vorlan_2D** Group_Slot() { return v_group.As<Vorlan_2D*>(); }
Vorlan_2D* Group() {
  Vorlan_2D** slot = Group_Slot();
  return slot != nullptr ? Shared_Acquire(slot) : nullptr;
}
bool Car(Volume* out) { return Volume_Of(out, v_car_res, v_car_org, v_car_inc, v_car_gli, v_car_tag); }
bool Wrk(Volume* out) { return Volume_Of(out, v_wrk_res, v_wrk_org, v_wrk_inc, v_wrk_gli, v_wrk_tag); }
float** Car_Sav() { return v_car_sav.As<float*>(); }
std::uint16_t* Roi_Min() { return Array<std::uint16_t>(v_roi_min); }
std::uint16_t* Roi_Max() { return Array<std::uint16_t>(v_roi_max); }
std::uint8_t* Roi_Sampling() { return v_roi_sampling.As<std::uint8_t>(); }
Region_3D* Refresh_Car() { return v_refresh.As<Region_3D>(); }
float* Wrk_Min() { return v_wrk_min.As<float>(); }
float* Wrk_Max() { return v_wrk_max.As<float>(); }
float* Edit_Radius() { return v_edit_radius.As<float>(); }
float* Edit_Pressure() { return v_edit_pressure.As<float>(); }
float* Edit_Speed() { return v_edit_speed.As<float>(); }
float** Loc_Sav() { return static_cast<float**>(Model_Variable_Address(var_names::CUDA_LOC_SAV)); }

}  // namespace cuda_vars
