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

// The brushes of one stroke between two passes of an edit worker. A
// worker brushes where the hand is when its pass begins; on a busy machine
// its passes come farther apart than the hand's frames, and a quick stroke
// would leave gaps between the places it brushed. So each pass brushes the
// places between the stroke's last brush and its own, at most half a
// radius apart (the radius: the length of the brush's row 0; its centre:
// row 3), then its own. Owned by the edit worker.
class Stroke_Path {
 public:
  // Past this many brushes a pass, the places between spread out.
  static constexpr int Max_Brushes = 16;

  // How many brushes the pass that reaches `to` applies: 1 at the
  // stroke's start, for a brush without size, or one that stayed put.
  int Brushes(const Matrix_4x4& to) const;
  // Brush `i` of `n` (1 .. n): `to` moved back along the path to the
  // (i / n)-th place from the last brush; the n-th is `to` itself.
  Matrix_4x4 Brush(const Matrix_4x4& to, int i, int n) const;
  // `to` was brushed: the next pass goes on from it.
  void Reached(const Matrix_4x4& to);
  // The stroke ended: the next brush starts a new one.
  void End() { has_last_ = false; }

 private:
  double last_[3] = {0.0, 0.0, 0.0};
  bool has_last_ = false;
};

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
