// The passes the workers of the modes that edit on the GPU (sculpt,
// projection) share: whether a group is on the GPU, whether the pipeline
// lets a worker run, the common wait before a step, and the whole loop of
// the refresh worker that turns the modes' requests into one pipeline
// dispatch. Built on Workers (mode_frame.h), so every bit change is atomic
// and every wait ends at a request or at Stop().
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "core/model/pipeline_words.h"
#include "plugins/modes/common/mode_frame.h"

namespace mode_frame {

// Requests the refresh worker takes (the same bits in every mode).
inline constexpr std::uint32_t Req_Labels = 0x20;   // labels changed: rebuild
inline constexpr std::uint32_t Req_Grey = 0x40;     // grey levels or new data: rebuild
inline constexpr std::uint32_t Req_Colours = 0x80;  // marks changed: recolour
// A stroke ended: once the refresh of its last step has run, the slice
// frames read the volume's labels again (and its grey levels, after a
// stroke whose steps asked for Req_Grey). Set after that step's request, so
// the refresh worker takes both in one go or this one later.
inline constexpr std::uint32_t Req_Stroke_End = 0x200;
// Requests the mouse worker takes (the same bits in every mode).
inline constexpr std::uint32_t Req_Locate = 0x100;  // locate the brush under the mouse
inline constexpr std::uint32_t Req_Right = 0x400;   // for a right-button stroke
inline constexpr std::uint32_t Req_Left = 0x800;    // for a left-button stroke

// The pipeline entry of a refresh worker; NULL in the slot means the
// pipeline's own, Fct_Cuda_Dispatch.
using Dispatch_Fct = int (*)(Dispatch_Word code);

struct Refresh {
  Dispatch_Word grey_code;     // code for Req_Grey
  Dispatch_Word labels_code;   // for Req_Labels without Req_Grey
  Dispatch_Word colours_code;  // for Req_Colours alone
  std::atomic<std::uint32_t>* pending;  // codes added by the GUI thread, taken whole
  std::atomic<Dispatch_Fct>* dispatch;
  const char* caller;  // the GPU lock's label
};

// [any thread] The locate request of a 3D event: Req_Locate, with Req_Left
// for the left button (0x10) and Req_Right for the right (0x40).
std::uint32_t Locate_Bits(int flags);
// [gui thread] A 3D event the brush modes leave to the tools: no surface
// on the GPU (`$CUDA_GEOM`), or the Control key held.
bool Stroke_Declined();

// The brush's draw countdown: the mouse worker arms it after each hit, the
// end of a pipeline run re-arms it, and each 3D draw uses one count.
class Draw_Countdown {
 public:
  // [any thread]
  void Arm(std::uint8_t draws) { n_.store(draws); }
  std::uint8_t Left() const { return n_.load(); }
  // [any thread] One use: false when it was 0.
  bool Use();
  // [gui thread] Set to `draws` when it ran out.
  void Rearm(std::uint8_t draws);

 private:
  std::atomic<std::uint8_t> n_{0};
};

// [any thread] `$CUDA_GROUP` holds a group.
bool Group_Set();
// [any thread] `$CUDA_PREVIEW_MODE` is on.
bool Preview_On();
// [worker] GL buffers of the surfaces still to refresh
// (CUDA_FLAG_VBO_SURFACE) or a dispatch running (CUDA_FLAG_DISPATCH), read
// under the GPU lock.
bool Pipeline_Busy(const char* caller);
// [worker] A dispatch running (CUDA_FLAG_DISPATCH), read under the GPU lock.
bool Dispatch_Running(const char* caller);
// [worker] The wait before a step: true when a request of `work` is
// pending and neither `busy` nor the pipeline holds the worker back;
// otherwise the worker has waited (idle without a group, 100 ms, or
// without work, 10 ms; paused 10 ms while busy).
bool Ready(Workers& self, int index, std::uint32_t work, bool busy, const char* caller);
// [worker] The refresh worker's body until the run bit goes: takes the
// three requests, adds the pending codes, dispatches once (CUDA_UPDATE_REGION
// dropped when CUDA_UPDATE_FULL asks for the whole rebuild) and clears
// CUDA_FLAG_EDIT_PENDING under the GPU lock; a stroke's end taken with them
// or alone then has the slice frames told (Cuda_Update_DB_Frames: their
// labels, and their grey levels when a Req_Grey was taken since the last
// stroke's end). The
// first pass after the group went away still dispatches, so the pipeline
// frees the group's GPU data.
void Refresh_Loop(Workers& self, int index, const Refresh& refresh);

// The three workers of a brush mode (mouse, edit, refresh) and what they
// share: the request word, the words the GUI thread adds for the refresh
// worker's next dispatch, the pipeline entry that worker calls and the
// brush's draw countdown. The sculpt and the projection mode each keep one
// and give it out as Workers(); what differs between them (the bodies of
// the mouse and edit workers, the end of a stroke) stays in the mode.
class Brush_Workers {
 public:
  // `grey`, `labels` and `colours` are the refresh worker's words (see
  // Refresh); `caller` labels its hold of the GPU lock.
  Brush_Workers(Dispatch_Word grey, Dispatch_Word labels, Dispatch_Word colours, const char* caller)
      : refresh_{grey, labels, colours, &pending_, &dispatch_, caller} {}
  Brush_Workers(const Brush_Workers&) = delete;
  Brush_Workers& operator=(const Brush_Workers&) = delete;

  // [gui thread] Starts the mouse, edit and refresh workers (the word
  // becomes the run bit); `refresh` calls Refresh_Body. Answers the number
  // started.
  int Start(const char* const names[3], Workers::Body mouse, Workers::Body edit, Workers::Body refresh);
  // [gui thread] Clears the word and joins the workers.
  void Stop() { workers_.Stop(); }
  // [any thread]
  bool Running() const { return workers_.Running(); }
  void Request(std::uint32_t bits) { workers_.Set(bits); }
  std::uint32_t Requests() const { return workers_.Word(); }
  // [any thread] Adds words to the refresh worker's next dispatch.
  void Pending_Add(Dispatch_Word code) { pending_.fetch_or(code); }
  // [any thread] Waits until the workers have nothing left to do (true) or
  // `limit` passed (false).
  bool Wait_Idle(std::chrono::milliseconds limit) { return workers_.Wait_Idle(limit); }
  // [gui thread, workers stopped] The pipeline entry the refresh worker
  // calls; NULL puts back the pipeline's.
  void Dispatch_Install(Dispatch_Fct dispatch) { dispatch_.store(dispatch); }
  // [any thread] One use of the brush's draw countdown: false when it was 0.
  bool Countdown_Use() { return countdown_.Use(); }
  // [gui thread] The end of a pipeline run shows the brush again (3 draws).
  void Countdown_Rearm() { countdown_.Rearm(3); }

  // [workers] The request word and the countdown the bodies work on.
  Workers& Threads() { return workers_; }
  Draw_Countdown& Countdown() { return countdown_; }
  // [refresh worker] The refresh worker's body (Refresh_Loop on this kit's words).
  void Refresh_Body(Workers& self, int index);

 private:
  Workers workers_;
  std::atomic<std::uint32_t> pending_{0};
  std::atomic<Dispatch_Fct> dispatch_{nullptr};
  Draw_Countdown countdown_;
  const Refresh refresh_;
};

}  // namespace mode_frame
