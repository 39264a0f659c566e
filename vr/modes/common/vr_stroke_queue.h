// A headset stroke on its way from the controller handler to the edit
// worker: the brush's place in every frame the trigger is read held, in the
// frames' order, with the stroke's start and end and the gaps where the
// brush went out of sight. The worker's passes come when the machine lets
// them, often frames apart; with every place queued the stroke it brushes
// is the one the hand drew, however late its passes come.
//
// Threads. The drawing (GUI) thread appends, the mode's edit worker reads
// the marks in order and drops them only once they are brushed, both under
// the queue's own mutex: never under "Critical_Region_VR" or the GPU lock,
// which the frame does not hold while it appends. The queue is bounded
// (Capacity marks). When it is full the frame waits for room, so no place is
// ever skipped; the worker makes room as it brushes, and while the frame
// waits it does not wait for the frame's drawing (Frame_Waiting). In use the
// worker keeps up and the frame never waits; a frame waits only when the
// worker is far behind (a surface rebuilt for seconds).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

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
};

class Stroke_Queue {
 public:
  // Marks held at most: a worker that far behind the frames holds the
  // frame back. At 90 frames a second over eleven seconds of strokes.
  static constexpr int Capacity = 1024;

  Stroke_Queue() = default;
  Stroke_Queue(const Stroke_Queue&) = delete;
  Stroke_Queue& operator=(const Stroke_Queue&) = delete;

  // [gui thread] Appends `mark`; while the queue is full, waits for the
  // edit worker to make room. False, the mark not kept, when no worker takes
  // marks (none started, or it ended): nothing would brush it.
  bool Push(const Stroke_Mark& mark);
  // [edit worker] Copies up to `most` marks from the front, in order, into
  // *out; they stay queued until Pop.
  void Peek(std::vector<Stroke_Mark>* out, int most) const;
  // [edit worker] Drops the first `n` marks: they are brushed.
  void Pop(int n);
  // [any thread]
  bool Empty() const;
  int Size() const;
  // [any thread] Whether the frame waits for room now: the worker then
  // brushes without waiting for anything the frame does.
  bool Frame_Waiting() const;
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
  mutable std::mutex mutex_;
  std::condition_variable room_;
  std::deque<Stroke_Mark> marks_;
  int takers_ = 0;
  bool waiting_ = false;
};

// [any thread] The queue of this plug-in's headset mode.
Stroke_Queue& Stroke_Marks();

}  // namespace vr_scene
