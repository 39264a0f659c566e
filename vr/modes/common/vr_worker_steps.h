// What the headset modes' edit workers do alike: the start of a worker
// (its priority, with the warning when the system refuses it, and its
// start trace), the brush taken from the room into volume coordinates
// through the grab, the placement and the first window's view, and the
// boxes the edit worker hands the refresh worker.
#pragma once

#include <cstdint>

#include "core/model/geometry_types.h"

class Matrix_4x4;
class Vorlan_Window;
struct Window_Record;

namespace vr_scene {

// [worker] Sets the calling thread's priority and traces "<name>: Starting
// (priority=%d)" at level 11; a refusal is traced with `unit` and `line`
// and warned about ("WARINIG: Unable to set priority" and the system's text).
void Worker_Start(const char* name, int priority, const char* unit, int line);

// [any thread] The brush in volume coordinates: the room's brush taken
// back through the grab and the placement, then through the window's view
// as the frame draws the scene (rotation, 1 / extent, the centre at the
// origin).
Matrix_4x4 Brush_In_Volume(const Matrix_4x4& tool, const Matrix_4x4& grab, const Matrix_4x4& place,
                           const Window_Record& view);

// [any thread] The first window of `$WINDOW_PT`, the one the brush is
// placed in; NULL when there is none.
Vorlan_Window* First_Window();

// [any thread] The brush mode: the low byte of `$CUDA_EDIT_MODE`, 0 while
// it is not bound.
std::uint8_t Brush_Mode();

// The box the edits add to and the one the refresh worker took last, in
// work voxels. A mode keeps one, guarded by Vr_Region().
struct Dirty_Regions {
  Region_3D box[2] = {Region_3D(SPACE_PATIENT), Region_3D(SPACE_PATIENT)};
  std::uint8_t index = 0;
};

}  // namespace vr_scene
