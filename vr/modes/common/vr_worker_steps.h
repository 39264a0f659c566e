// What the headset modes' edit workers do alike: the start of a worker
// (its priority, with the warning when the system refuses it, and its
// start trace), what a pass takes and what it brushes (the stroke's marks
// along its path, then the preview), the brush taken from the room into
// volume coordinates through the grab, the placement and the first
// window's view, and the boxes the edit worker hands the refresh worker.
#pragma once

#include <chrono>
#include <cstdint>

#include "core/model/geometry_types.h"
#include "plugins/modes/common/mode_frame.h"
#include "support/utilcore/matrix4x4.h"
#include "vr/modes/common/vr_scene.h"
#include "vr/modes/common/vr_stroke_path.h"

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

// What an edit worker's pass takes under Vr_Region(): its request bits and
// the brush as drawn now, for the preview (`fresh` false while no brush was
// drawn since it last went out of sight: `Tool_Fresh` clear). A stroke's
// places come through the stroke queue, not from here.
struct Pass_Take {
  std::uint32_t flags = 0;
  Tool_Pose at;
  bool fresh = false;
};
// [under Vr_Region()] Takes the bits of `mask` and the brush as drawn.
void Take_Pass(mode_frame::Workers& self, std::uint32_t mask, Pass_Take* take);

// [edit worker] One pass's brushes through the mode's step: the stroke
// marks queued (Stroke_Marks()) along `path`, then, with no stroke under
// way, the preview the pass took at the brush as drawn (while
// `$CUDA_PREVIEW_MODE` is on and a brush is in sight, with the settings as
// they are now), all placed in the first window's view. False when a
// stroke's brush could not be applied now: it and the marks after it wait
// for the next pass.
bool Brush_Pass(Stroke_Path& path, const Pass_Take& take, Stroke_Steps& steps);

// [edit worker, its run bit gone] The places a session's strokes queued
// before it ended are the user's strokes: brushed along `path` before the
// worker goes, whatever holds the worker back in a session (a page, a
// panel under the ray, the frame's drawing), a brush the step cannot make
// now tried again for at most `patience`. Answers the marks left unbrushed
// (0 normally); their count is reported at level 2.
int Brush_Left(Stroke_Path& path, Stroke_Steps& steps, std::chrono::milliseconds patience);

// [any thread] The first window of `$WINDOW_PT`, the one the brush is
// placed in; NULL when there is none.
Vorlan_Window* First_Window();

// What the brushes of a box changed, for the stages of its refresh: the
// brushes' own modes, not the mode set when the refresh comes.
enum : std::uint8_t { Changed_Labels = 1, Changed_Grey = 2, Changed_Projection = 4 };
// The change a brush of `mode` (1 remove, 2 fill, 4 grey down, 8 grey up,
// 16 project) makes; 0 for another mode.
std::uint8_t Changed_By(std::uint8_t mode);

// The box the edits add to and the one the refresh worker took last, in
// work voxels, each with the Changed_ bits of its brushes. A mode keeps
// one, guarded by Vr_Region().
struct Dirty_Regions {
  Region_3D box[2] = {Region_3D(SPACE_PATIENT), Region_3D(SPACE_PATIENT)};
  std::uint8_t changed[2] = {0, 0};
  std::uint8_t index = 0;

  // [region held] The edits' box and its bits grow.
  void Add(const Region_3D& changed_box, std::uint8_t bits) {
    box[index].Add(changed_box);
    changed[index] = std::uint8_t(changed[index] | bits);
  }
  // [region held] The current box and its bits, the other one becoming
  // current and empty.
  void Take(Region_3D* out, std::uint8_t* bits) {
    *out = box[index];
    *bits = changed[index];
    index = std::uint8_t(1 - index);
    box[index].Clear();
    changed[index] = 0;
  }
};

// [refresh] `box` (work voxels) becomes `$CUDA_REFRESH_CAR`, in GPU voxels
// (the box's coordinates only: the edits wrote the GPU volume), under the
// GPU lock labelled `gpu_label`.
void Refresh_Car_Box(const Region_3D& box, const char* gpu_label);
// [edit worker, at its end] The box the mode's last brushes changed, which
// no refresh worker takes any more: taken with its Changed_ bits under the
// region (held as `who`) and made `$CUDA_REFRESH_CAR`; the boxes of this
// session are then no concern of the next one. False when there is none
// (or the region could not be had).
bool Take_Left(Dirty_Regions* dirty, const char* who, const char* gpu_label, std::uint8_t* changed);

}  // namespace vr_scene
