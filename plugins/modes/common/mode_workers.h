// The passes the workers of the modes that edit on the GPU (sculpt,
// projection) share: whether a group is on the GPU, whether the pipeline
// lets a worker run, the common wait before a step, and the whole loop of
// the refresh worker that turns the modes' requests into one pipeline
// dispatch. Built on Workers (mode_frame.h), so every bit change is atomic
// and every wait ends at a request or at Stop().
#pragma once

#include <atomic>
#include <cstdint>

#include "core/model/pipeline_words.h"
#include "plugins/modes/common/mode_frame.h"

namespace mode_frame {

// Requests the refresh worker takes (the same bits in every mode).
inline constexpr std::uint32_t Req_Labels = 0x20;   // labels changed: rebuild
inline constexpr std::uint32_t Req_Grey = 0x40;     // grey levels or new data: rebuild
inline constexpr std::uint32_t Req_Colours = 0x80;  // marks changed: recolour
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
// [worker] The wait before a step: true when a request of `work` is
// pending and neither `busy` nor the pipeline holds the worker back;
// otherwise the worker has waited (idle without a group, 100 ms, or
// without work, 10 ms; paused 10 ms while busy).
bool Ready(Workers& self, int index, std::uint32_t work, bool busy, const char* caller);
// [worker] The refresh worker's body until the run bit goes: takes the
// three requests, adds the pending codes, dispatches once (CUDA_UPDATE_REGION
// dropped when CUDA_UPDATE_FULL asks for the whole rebuild) and clears
// CUDA_FLAG_EDIT_PENDING under the GPU lock. The first pass after the group went away still
// dispatches, so the pipeline frees the group's GPU data.
void Refresh_Loop(Workers& self, int index, const Refresh& refresh);

}  // namespace mode_frame
