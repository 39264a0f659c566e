// The path of the strokes an edit worker brushes: the marks the controller
// handler queued (vr_stroke_queue.h), taken in order and turned into the
// brushes of the mode's GPU step. Both headset modes' edit workers own one;
// each gives its own step (Stroke_Steps).
//
// A stroke is brushed along its places: the Start's place, then each
// segment from one place to the next, its brushes at most half a radius
// apart and evenly spaced, the segment's end place the last of them (the
// radius: the length of the brush's row 0 at that end; its centre: row 3).
// A Gap ends the segment: the place after it begins a new one and nothing
// joins the two, and nothing joins two strokes either. The brushes of a
// segment depend on its two places only, so the stroke is the same however
// the worker's passes fall among the frames. Each brush of a segment is
// brushed with the settings of the segment's end place (the frame that
// read it). A place whose brush mode differs from the one the stroke's
// undo record was opened for ends that record there and opens one in the
// new mode (the segment still joins the place before): an undo record is
// one mode's part of a stroke, so each comes back whole with Ctrl+Z. A
// brush the step cannot apply now (the surface being rebuilt, the work
// grid replaced meanwhile) stops the pass: it and every mark after it stay
// queued, and the next pass goes on from that brush. The path only moves
// past brushes applied.
#pragma once

#include <cstdint>
#include <vector>

#include "support/utilcore/matrix4x4.h"
#include "vr/modes/common/vr_stroke_queue.h"

struct Window_Record;

namespace vr_scene {

// The brush step a mark or a pass asks for.
enum class Brush_Kind : std::uint8_t { Preview, Paint, Restore };

// What a mode's edit worker does at a stroke's ends and with each brush.
class Stroke_Steps {
 public:
  virtual ~Stroke_Steps() = default;
  // A stroke, or its part in another brush mode, begins (its undo record
  // opens for the mode of `brush`) and ends (the record is saved).
  virtual void Start(const cuda_vars::Edit_Brush& brush) = 0;
  virtual void End() = 0;
  // One brush in volume coordinates with the settings `brush`: true once
  // applied (also when it changed nothing or lay outside the volume), false
  // when the step could not edit now and the same brush must be applied
  // again later.
  virtual bool Brush(const Matrix_4x4& at, Brush_Kind kind, const cuda_vars::Edit_Brush& brush) = 0;
};

class Stroke_Path {
 public:
  // Past this many brushes a segment, its brushes spread out: only a jump
  // of over 500 radii between two frames (a tracking glitch across the room
  // with the smallest brush) does that, and the pass stays bounded.
  static constexpr int Max_Brushes = 1024;

  // [edit worker] Brushes the marks of `marks` in order through `steps`,
  // placed through the window's view (Brush_In_Volume); without a window
  // (`view` NULL) nothing is brushed and the marks only start and end
  // strokes. True once the queue is empty, false when a brush could not
  // be applied now (the rest waits for the next pass).
  bool Run(Stroke_Queue& marks, const Window_Record* view, Stroke_Steps& steps);
  // [edit worker] A stroke started and not yet ended.
  bool Open() const { return open_; }

  // The brushes of a segment from `from` to `to` (`from` NULL: a segment's
  // first place, one brush on it), and brush `i` of `n` (1 .. n; the n-th
  // is `to` itself).
  static int Brushes(const double* from, const Matrix_4x4& to);
  static Matrix_4x4 Brush(const double* from, const Matrix_4x4& to, int i, int n);

 private:
  // One mark of the front of the queue; false when a brush was refused.
  bool Mark(const Stroke_Mark& m, const Window_Record* view, Stroke_Steps& steps);

  bool open_ = false;
  std::uint8_t mode_ = 0;  // the brush mode the open stroke's record was opened for
  double last_[3] = {0.0, 0.0, 0.0};  // the segment's place so far
  bool has_last_ = false;
  // The front mark's progress: its start acted on, its brushes applied.
  bool front_started_ = false;
  int front_done_ = 0;
  // The marks of this pass, copied from the queue: kept so that a pass,
  // which comes every few milliseconds, allocates nothing.
  std::vector<Stroke_Mark> front_;
};

}  // namespace vr_scene
