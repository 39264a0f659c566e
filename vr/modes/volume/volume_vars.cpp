/*
 * Holds the volume mode's settings at their start values and keeps the pointers through which the
 * mode reaches the sculpting mode's variables. Init allocates the clip planes and Exit frees them
 * once the workers are joined, while Vr_Bind runs at each Ctrl_Open, before anything follows a
 * pointer in Vr.
 */
#include "vr/modes/volume/volume_vars.h"

#include <atomic>
#include <new>

#include "vr/modes/common/vr_vars.h"

namespace volume_vr::vars {

std::uint32_t data_nb = 0;
std::uint32_t* data_pt = nullptr;
std::uint8_t border = 1, size = 4, clip_flag = 3, gli_flag = Reject_Auto, grd_flag = Reject_Auto,
             bck_flag = Reject_Auto, view_grd = 1, view_gli = 0, reject = 0;
float gli_val = 10.0f, grd_val = 10.0f, bck_val = 0.0f, opacity = 0.5f, slope = 0.5f;
float** clip_val = nullptr;

namespace {

// The base normals of the five planes: the front, then the four sides.
constexpr float Clip_Normals[5][3] = {{0, 0, 1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};

}  // namespace

bool Clip_Alloc() {
  // A repeated call keeps the existing planes, offsets included.
  if (clip_val != nullptr) return true;
  float** planes = new (std::nothrow) float*[5]();
  if (planes == nullptr) return false;
  for (int i = 0; i < 5; ++i) {
    // The () zeroes all eight floats, so only the normal in 0 to 2 needs filling.
    planes[i] = new (std::nothrow) float[8]();
    if (planes[i] == nullptr) {
      // Plane i is the one that failed: at i = 2, planes 0 and 1 are freed, then the table.
      for (int j = 0; j < i; ++j) delete[] planes[j];
      delete[] planes;
      return false;
    }
    for (int k = 0; k < 3; ++k) planes[i][k] = Clip_Normals[i][k];
  }
  // Set last, so a non-null clip_val has all five records.
  clip_val = planes;
  return true;
}

void Clip_Free() {
  if (clip_val == nullptr) return;
  for (int i = 0; i < 5; ++i) delete[] clip_val[i];
  delete[] clip_val;
  clip_val = nullptr;
}

void Reset() {
  data_nb = 0;
  border = 1;
  size = 4;
  clip_flag = 3;
  gli_flag = grd_flag = bck_flag = Reject_Auto;
  view_grd = 1;
  view_gli = 0;
  reject = 0;
  gli_val = grd_val = 10.0f;
  bck_val = 0.0f;
  opacity = slope = 0.5f;
}

// One atomic step, so a bit changed meanwhile by another thread is not lost: 0x04 with 0x10 gives
// 0x14.
void Reject(std::uint8_t bits) { std::atomic_ref<std::uint8_t>(reject).fetch_or(bits); }

}  // namespace volume_vr::vars

namespace volume_vr {

Vr_Links Vr;

namespace {

template <typename T>
bool Link(T** slot, Typed_Variable<T>& variable) {
  *slot = variable.Get();
  return *slot != nullptr;
}

}  // namespace

bool Vr_Bind() {
  bool all = true;
  // &= does not short-circuit: after one miss the remaining variables are still looked up.
  all &= Link(&Vr.edit, vr_vars::edit);
  all &= Link(&Vr.menu_flag, vr_vars::menu_flag);
  all &= Link(&Vr.menu_click, vr_vars::menu_click);
  all &= Link(&Vr.menu_on, vr_vars::menu_on);
  all &= Link(&Vr.menu_scroll, vr_vars::menu_scroll);
  all &= Link(&Vr.hud, vr_vars::hud);
  all &= Link(&Vr.handedness, vr_vars::handedness);
  all &= Link(&Vr.hand_model, vr_vars::hand_model);
  all &= Link(&Vr.mirror, vr_vars::mirror);
  all &= Link(&Vr.box, vr_vars::box);
  all &= Link(&Vr.backface, vr_vars::backface);
  all &= Link(&Vr.test, vr_vars::test);
  all &= Link(&Vr.motion_on, vr_vars::motion_on);
  return all;
}

}  // namespace volume_vr
