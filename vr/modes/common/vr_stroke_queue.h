// A headset stroke on its way from the controller handler to the edit
// worker: the brush's place in every frame the trigger is read held, in the
// frames' order, with the stroke's start and end and the gaps where the
// brush went out of sight. The worker's passes come when the machine lets
// them, often frames apart; with every place queued the stroke it brushes
// is the one the hand drew, however late its passes come.
//
// A place carries the brush's settings of the frame that read it (its
// mode, shape, pressure and speed, the directions it brushes along), so a
// place is brushed as it was read however late the worker reaches it: a
// mode switched in the release frame, or in the middle of a stroke, takes
// effect from the next place read, never on places read before.
//
// What works on the undo ring or the volumes from the headset (undo, redo,
// a frame step, a page's whole-volume step) waits until the strokes queued
// before it are brushed and their undo records saved (Settled), so it never
// acts on the stroke before the one just drawn.
//
// Threads. The drawing (GUI) thread appends, the mode's edit worker reads
// the marks in order and drops them only once they are brushed, both under
// the queue's own mutex: never under "Critical_Region_VR" or the GPU lock,
// which the frame does not hold while it appends. The queue is bounded
// (Capacity marks). When it is full the frame waits for room before a
// stroke's start or place, so no place is ever skipped; the worker makes
// room as it brushes, and while the frame waits it does not wait for the
// frame's drawing (Awaited). In use the worker keeps up and the frame never
// waits; a frame waits only when the worker is far behind (a surface
// rebuilt for seconds). A gap or an end never waits: the worker may be
// held back by what the frame itself shows (Volume VR's open menu page)
// and only a later frame could let it go.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "core/gpu_volume/cuda_vars.h"
#include "vr/modes/common/vr_scene.h"

namespace vr_scene {

// One mark of a stroke. A stroke is a Start, the places of the later
// frames read held, and an End; a Gap ends the segment at the place before
// it (the brush went out of sight, the trigger still held) and the next
// place begins a new one, not joined to it. `kind` is the stroke's kind in
// the frame of the mark: 1 paint, 2 restore (Erase held).
struct Stroke_Mark {
  enum class What : std::uint8_t { Start, Place, Gap, End };
  What what = What::Place;
  std::uint8_t kind = 1;
  Tool_Pose pose;  // Start and Place: the brush in the room in that frame
  cuda_vars::Edit_Brush brush;  // Start and Place: the brush's settings in that frame
};

class Stroke_Queue {
 public:
  // Marks held at most: a worker that far behind the frames holds the
  // frame back. At 90 frames a second over eleven seconds of strokes.
  static constexpr int Capacity = 1024;

  Stroke_Queue() = default;
  Stroke_Queue(const Stroke_Queue&) = delete;
  Stroke_Queue& operator=(const Stroke_Queue&) = delete;

  // [gui thread] Appends `mark`; while the queue is full, a Start or a
  // Place waits for the edit worker to make room (a Gap or an End is kept
  // at once: while the worker is held back a stroke adds at most one of
  // each). False, the mark not kept, when the queue is full and no worker
  // takes marks (none started, or it ended): nothing would brush it.
  bool Push(const Stroke_Mark& mark);
  // [edit worker] Copies up to `most` marks from the front, in order, into
  // *out; they stay queued until Pop.
  void Peek(std::vector<Stroke_Mark>* out, int most) const;
  // [edit worker] Drops the first `n` marks: they are brushed.
  void Pop(int n);
  // [any thread]
  bool Empty() const;
  int Size() const;
  // [any thread] Whether the frame waits for room now.
  bool Frame_Waiting() const;
  // [any thread] Whether a thread waits for the worker now (the frame for
  // room, a page's step for the strokes to be brushed): the worker then
  // brushes without waiting for anything the frame does.
  bool Awaited() const;
  // [any thread] Every stroke queued so far is brushed and ended: nothing
  // queued and no stroke started without its end. Also true while no
  // worker takes marks: nothing would brush them, so nothing waits for it.
  bool Settled() const;
  // [any thread but the GUI thread] Waits until Settled(); Awaited() while
  // it waits. True settled; false when no worker takes marks (the last one
  // went, and its marks with it).
  bool Wait_Settled();
  // [gui thread] Drops every mark: a session starts afresh.
  void Clear();

  // [edit worker] While one lives the worker takes marks and the frame may
  // wait for it; at its end the marks left go (the session closes).
  class Taker {
   public:
    explicit Taker(Stroke_Queue& queue);
    ~Taker();
    Taker(const Taker&) = delete;
    Taker& operator=(const Taker&) = delete;

   private:
    Stroke_Queue& queue_;
  };

 private:
  bool Settled_Locked() const { return (marks_.empty() && !open_) || takers_ == 0; }

  mutable std::mutex mutex_;
  std::condition_variable room_;
  std::condition_variable settled_;
  std::deque<Stroke_Mark> marks_;
  int takers_ = 0;
  bool waiting_ = false;   // the frame waits for room
  int settle_waiters_ = 0;
  bool open_ = false;      // a Start pushed, its End not yet
};

// [any thread] The queue of this plug-in's headset mode.
Stroke_Queue& Stroke_Marks();

}  // namespace vr_scene
