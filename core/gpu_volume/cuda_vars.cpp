/*
 * Defines the storage handles for the `$CUDA_` variables and the accessors over them. Data leaves
 * in two forms: the address of a variable, which stays null while it is unbound, or the pointer
 * held in it, for arrays of three values. Car and Wrk gather one volume each through Volume_Of,
 * and Read joins both with the flag word and refresh box under a GPU hold.
 */
#include "core/gpu_volume/cuda_vars.h"

#include "core/model/shared_word.h"
#include "gpu/access/access_hold.h"
#include "plugin_api/names/mode_cleanup_names.h"
#include "plugin_api/names/system_gpu_names.h"

namespace cuda_vars {

// constinit makes each handle constant-initialised, so code run by another file's static
// initialisers never meets an unconstructed handle.
#define VORLAN_CUDA_VARIABLE_DEFINE(handle, name, type) constinit Var<type> handle(var_names::name);
VORLAN_CUDA_VARIABLES(VORLAN_CUDA_VARIABLE_DEFINE)
#undef VORLAN_CUDA_VARIABLE_DEFINE

namespace {

// What the GPU copies need, in their binding order.
bool All_Bound() {
  bool bound = true;
  // The whole array is filled before the loop tests anything, so every handle gets its lookup even
  // when an early one is missing.
  const void* needed[] = {flag.Get(),    group.Get(),   car_res.Get(), car_org.Get(), car_inc.Get(), car_gli.Get(),
                          car_tag.Get(), car_sav.Get(), wrk_res.Get(), wrk_org.Get(), wrk_inc.Get(), wrk_gli.Get(),
                          wrk_tag.Get(), roi_min.Get(), roi_max.Get(), roi_sampling.Get()};
  for (const void* v : needed) bound = v != nullptr && bound;
  return bound;
}

// Fills every field even when the answer is false, so a caller may find some of them null.
bool Volume_Of(Volume* out, Var<std::uint16_t*>& res, Var<float*>& org, Var<float*>& inc, Var<float*>& gli,
               Var<std::uint8_t*>& tag) {
  out->res = res.Value();
  out->org = org.Value();
  out->inc = inc.Value();
  // The slot's address is kept, not the device pointer; Volume::Gli() reads the slot at each call.
  // True therefore does not mean that a buffer is allocated.
  out->gli = gli.Get();
  out->tag = tag.Get();
  return out->res != nullptr && out->org != nullptr && out->inc != nullptr && out->gli != nullptr &&
         out->tag != nullptr;
}

}  // namespace

bool Bind() { return All_Bound(); }

std::uint32_t* Flag() { return flag.Get(); }
Vorlan_2D** Group_Slot() { return group.Get(); }
Vorlan_2D* Group() {
  Vorlan_2D** slot = Group_Slot();
  return slot != nullptr ? Shared_Acquire(slot) : nullptr;
}
bool Car(Volume* out) { return Volume_Of(out, car_res, car_org, car_inc, car_gli, car_tag); }
bool Wrk(Volume* out) { return Volume_Of(out, wrk_res, wrk_org, wrk_inc, wrk_gli, wrk_tag); }
float** Car_Sav() { return car_sav.Get(); }
std::uint16_t* Roi_Min() { return roi_min.Value(); }
std::uint16_t* Roi_Max() { return roi_max.Value(); }
std::uint8_t* Roi_Sampling() { return roi_sampling.Get(); }
Region_3D* Refresh_Car() { return refresh_car.Get(); }
float* Wrk_Min() { return wrk_min.Get(); }
float* Wrk_Max() { return wrk_max.Get(); }
float* Edit_Radius() { return edit_radius.Get(); }
float* Edit_Pressure() { return edit_pressure.Get(); }
float* Edit_Speed() { return edit_speed.Get(); }
Edit_Brush Edit_Brush_Now() {
  Edit_Brush b;
  // Mode 0x0102 becomes 0x0002: the stroke bits 0x0300 go, the rest stays. The cast narrows the
  // int that the masking yields.
  b.mode = std::uint16_t(edit_mode.Load(0) & ~Edit_Mode_Stroke_Bits);
  b.shape = edit_shape.Load(0);
  b.speed = edit_speed.Load(0.0f);
  b.pressure = edit_pressure.Load(0.0f);
  if (const Point_3D* dir = edit_dir.Get()) {
    b.edit_dir = *dir;
    b.has_edit_dir = true;
  }
  if (const Point_3D* dir = project_dir.Get()) {
    b.project_dir = *dir;
    b.has_project_dir = true;
  }
  return b;
}

float** Loc_Sav() { return static_cast<float**>(Model_Variable_Address(var_names::CUDA_LOC_SAV)); }

// The hold is never used inside; requiring it as an argument makes the caller have one.
Volumes Read(const Access_Cuda_Hold& hold) {
  (void)hold;
  Volumes v;
  v.car_bound = Car(&v.car);
  v.wrk_bound = Wrk(&v.wrk);
  // Here the device pointer itself is copied, so unlike car.gli it does not follow a later change
  // of the variable.
  v.flt_gli = flt_gli.Value();
  v.flag = flag.Get();
  v.refresh_car = refresh_car.Get();
  return v;
}

}  // namespace cuda_vars
