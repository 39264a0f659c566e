// What the headset modes' edit workers do alike: the start of a worker
// (its priority, with the warning when the system refuses it, and its
// start trace), what a pass takes and the stroke's path it brushes along,
// the brush taken from the room into volume coordinates through the grab,
// the placement and the first window's view, and the boxes the edit worker
// hands the refresh worker.
#pragma once

#include <cstdint>
#include <vector>

#include "core/model/geometry_types.h"
#include "plugins/modes/common/mode_frame.h"
#include "support/utilcore/matrix4x4.h"
#include "vr/modes/common/vr_scene.h"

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

// What an edit worker's pass takes under Vr_Region(): its request bits,
// where it brushes (the brush as drawn now, or the stroke's release place
// when it takes the stroke's end) and, when it takes the stroke's start,
// the press place.
struct Pass_Take {
  std::uint32_t flags = 0;
  Tool_Pose at, press;
  bool has_press = false;
};
// [under Vr_Region()] Takes the bits of `mask` with their places into
// *take; false, taking nothing, while no brush was drawn since it last went
// out of sight (`Tool_Fresh` clear): the requests wait for the next one.
bool Take_Pass(mode_frame::Workers& self, std::uint32_t mask, Pass_Take* take);

// The brush step a pass's bits ask for: a restore wins over a paint, a
// paint over a preview.
enum class Brush_Kind : std::uint8_t { None, Preview, Paint, Restore };
Brush_Kind Brush_Kind_Of(std::uint32_t flags);

// The brushes of one pass, in volume coordinates and in order, and their
// kind (None: nothing to brush).
struct Pass_Brushes {
  Brush_Kind kind = Brush_Kind::None;
  std::vector<Matrix_4x4> at;
};

// The path of one stroke across the passes of an edit worker. A worker
// brushes where the hand is when its pass begins; on a busy machine its
// passes come farther apart than the hand's frames, and the stroke's press
// and release fall between them. So a stroke starts at its press place, and
// each of its passes brushes the places from the stroke's last brush (or
// from the press place, that one included) to its own, at most half a
// radius apart (the radius: the length of the brush's row 0; its centre:
// row 3); the pass that takes the end brushes on to the release place.
// Only the stroke's start and end begin and end a path: a preview between
// two steps of a stroke leaves it. Both headset modes' edit workers own
// one and brush what it gives through their own GPU step.
class Stroke_Path {
 public:
  // Past this many brushes a pass, the places between spread out: only a
  // jump of over 500 radii between two passes (a tracking glitch across
  // the room with the smallest brush) does that, and the pass stays
  // bounded.
  static constexpr int Max_Brushes = 1024;

  // [worker] The brushes of the pass that took `take`, placed through the
  // window's view (Brush_In_Volume): a stroke's start begins the path at
  // the press place (or, out of sight at the press, at this pass's brush);
  // a paint or restore step brushes along it to `take.at`; a preview (while
  // `$CUDA_PREVIEW_MODE` is on) brushes `take.at` alone; a stroke's end
  // closes the path. Without a window (`view` NULL) nothing is brushed and
  // the path only starts and ends.
  Pass_Brushes Pass(const Pass_Take& take, const Window_Record* view);

  // How many brushes the step that reaches `to` applies, and brush `i` of
  // `n` (1 .. n, the n-th is `to` itself).
  int Brushes(const Matrix_4x4& to) const;
  Matrix_4x4 Brush(const Matrix_4x4& to, int i, int n) const;
  // A stroke starts at `press`, which its first step brushes too; without
  // one, at that step's brush.
  void Start(const Matrix_4x4* press);
  // `to` was brushed: the next step goes on from it.
  void Reached(const Matrix_4x4& to);
  // The stroke ended: the next brush starts a new one.
  void End() { has_last_ = false; }

 private:
  double last_[3] = {0.0, 0.0, 0.0};
  bool has_last_ = false;
  bool last_brushed_ = true;  // false for a press place no step brushed yet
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
