// The `$CUDA_` module variables as the GPU copies, the voxel undo, the crash
// save and the GPU frames read them (storage owned by the GPU module). Array
// variables hold a pointer to their three values; device arrays are
// variables that hold the device pointer.
#pragma once

#include <cstdint>

#include "core/model/geometry_types.h"

class Vorlan_2D;

namespace cuda_vars {

// One volume's variables (the GPU volume or the work volume).
struct Volume {
  std::uint16_t* res;  // three values
  float* org;          // three values
  float* inc;          // three values
  float** gli;         // holds the device pointer
  std::uint8_t** tag;  // holds the device pointer
};

// [any thread] Looks up what is still missing; true when all sixteen are bound.
bool Bind();

// Each NULL until bound. Arrays answer the three values themselves.
std::uint32_t* Flag();
Vorlan_2D** Group_Slot();
Vorlan_2D* Group();  // NULL: no group or not bound
bool Car(Volume* out);
bool Wrk(Volume* out);
float** Car_Sav();
std::uint16_t* Roi_Min();
std::uint16_t* Roi_Max();
std::uint8_t* Roi_Sampling();
// Looked up at every call: the save copy is reallocated.
float** Loc_Sav();
// The box of GPU voxels the editing modes changed (`$CUDA_REFRESH_CAR`),
// read by the stages that work in partial mode.
Region_3D* Refresh_Car();
// The grey-level range of the work volume (`$CUDA_WRK_MIN`, `$CUDA_WRK_MAX`).
float* Wrk_Min();
float* Wrk_Max();
// The sculpt brush's settings (`$CUDA_EDIT_RADIUS`, `_PRESSURE`, `_SPEED`).
float* Edit_Radius();
float* Edit_Pressure();
float* Edit_Speed();

// Voxel count of three resolutions, 64 bits.
inline std::uint64_t Count(const std::uint16_t* res) {
  return res == nullptr ? 0 : std::uint64_t{res[0]} * res[1] * res[2];
}

}  // namespace cuda_vars
