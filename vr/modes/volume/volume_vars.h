// The mode's 17 variables with their storage (the voxel stage's settings,
// the clip planes and two script words), and the `$VR_` variables of the
// sculpting mode that this mode reads and sets.
//
// Threads: the GUI thread writes the settings (pages, regulation, view
// test); the voxel stage reads them under the GPU lock and clears the low
// bits of `reject`, so `reject` is changed by atomic ORs.
#pragma once

#include <cstdint>

namespace volume_vr::vars {

extern std::uint32_t data_nb;
extern std::uint32_t* data_pt;
extern std::uint8_t border, size, clip_flag, gli_flag, grd_flag, bck_flag, view_grd, view_gli, reject;
extern float gli_val, grd_val, bck_val, opacity, slope;
// Five pointers, each to a plane record of eight floats (room plane, then
// the same plane in work-volume voxels); NULL before Init.
extern float** clip_val;

// The rejection modes.
enum : std::uint8_t { Reject_Off = 0, Reject_Auto = 1, Reject_On = 2 };
// Bits of `reject`: the passes the voxel stage redoes.
enum : std::uint8_t {
  Reject_Labels = 0x02, Reject_Gli = 0x04, Reject_Grd = 0x08, Reject_View = 0x10, Reject_Clip = 0x20
};

// [gui thread] The clip planes' storage with the base normals (offsets 0);
// false after a memory error (nothing is left allocated).
bool Clip_Alloc();
void Clip_Free();
// [gui thread] The start values (the clip storage is left as it is).
void Reset();
// [any thread] ORs bits into `reject`.
void Reject(std::uint8_t bits);

}  // namespace volume_vr::vars

namespace volume_vr {

// The sculpting mode's variables this mode works with, as the typed table
// (vr_vars.h) found them at the last Vr_Bind. All are NULL until then.
struct Vr_Links {
  std::uint8_t* edit = nullptr;
  std::uint16_t* menu_flag = nullptr;
  std::uint8_t* menu_click = nullptr;
  std::uint8_t* menu_on = nullptr;
  float* menu_scroll = nullptr;
  std::uint8_t* hud = nullptr;
  std::uint8_t* handedness = nullptr;
  std::uint8_t* hand_model = nullptr;
  std::uint8_t* mirror = nullptr;
  std::uint8_t* box = nullptr;
  std::uint8_t* backface = nullptr;
  std::uint8_t* test = nullptr;
  std::uint8_t* motion_on = nullptr;
};
extern Vr_Links Vr;

// [gui thread] Looks the variables up again; true when every one is there
// (the sculpting mode is loaded). Missing ones are left NULL.
bool Vr_Bind();

}  // namespace volume_vr
