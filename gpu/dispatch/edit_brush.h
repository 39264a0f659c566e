// The sculpt brush's GPU steps on the current group's volumes: locate the
// brush under the mouse in a 3D window, mark the voxels inside the brush
// sphere (0x80 in both label volumes), remove the marks, and apply the
// brush to the marked voxels of the label or grey-level GPU volume.
//
// Threads: [any thread, holding neither the GPU lock nor a mode mutex].
// Each step takes the GPU lock for its device work and gives it up for
// 1 ms between time slices. Device failures take the fatal path. Without
// the GPU module's variables, or with an empty volume, a step changes
// nothing (Locate answers 0).
#pragma once

#include <cstdint>

class Vorlan_Window;

// The brush centre in volume coordinates (those of `$CUDA_WRK_ORG`).
struct Edit_Hit {
  std::uint8_t tag = 2;
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

// `$CUDA_EDIT_MODE`: brush mode in the low byte, held buttons in the high byte.
inline constexpr std::uint16_t EDIT_MODE_REMOVE = 1;
inline constexpr std::uint16_t EDIT_MODE_FILL = 2;
inline constexpr std::uint16_t EDIT_MODE_GREY_DOWN = 4;
inline constexpr std::uint16_t EDIT_MODE_GREY_UP = 8;
inline constexpr std::uint16_t EDIT_MODE_PROJECT = 16;
inline constexpr std::uint16_t EDIT_MODE_LEFT = 0x100;
inline constexpr std::uint16_t EDIT_MODE_RIGHT = 0x200;

// 1 on a hit (the record gets the brush centre); 0 otherwise, record unchanged.
// `mode` is `$CUDA_EDIT_MODE` as the caller read it under its mode mutex:
// a right-button stroke casts the central ray alone.
int Cuda_Edit_Locate(Vorlan_Window* window, Edit_Hit* hit, std::uint16_t mode);
// Clears every mark, then marks the sphere round `hit`. 1.
int Cuda_Edit_Mark_Set(const Edit_Hit& hit);
// Clears every mark in both label volumes. 1.
int Cuda_Edit_Mark_Del();
// Applies the brush mode to the marked voxels of the brush box round `hit`
// and adds the box to `$CUDA_REFRESH_CAR`. 1 when it ran; 0 when
// `mode` holds no button.
int Cuda_Edit_Sculpt(const Edit_Hit& hit, std::uint16_t mode);
