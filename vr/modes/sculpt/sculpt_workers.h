// The headset sculpting's two workers: the edit thread turns the strokes
// the controller handler queued (vr_stroke_queue.h, brushed along their
// places by vr_stroke_path.h) and the frame's preview requests into GPU
// edit steps (Cuda_VR_Edit), collects the changed boxes, opens and saves
// the undo record of each stroke and pulses the controller; the refresh
// thread hands the collected box, with the stages of what its brushes
// changed, and the stage bits the pages and handlers gathered to the GPU
// update pipeline. When the workers stop, the edit thread first brushes
// the places still queued and has their box refreshed: a session's end
// loses no place of its strokes.
//
// Threads. The request word is the workers' own (mode_frame::Workers): every
// change of a bit is one atomic OR or AND, so no thread loses another's bit.
// The pending stage bits (Pending_Dispatch) are changed with the shared-word
// operations. The mode's region (vr_scene::Vr_Region) is held only to take
// the work bits with the brush as drawn and to hand a changed box over with
// its bit: never around GPU work, a dispatch or the GPU lock, so
// the drawing, which takes the region inside the GPU lock, waits at most for
// a copy. A hold that times out is reported and its step waits for the next
// pass with its bits still set.
#pragma once

#include <cstdint>

#include "plugins/modes/common/mode_frame.h"
#include "vr/modes/common/vr_request.h"

namespace sculpt {

// [worker] The bodies of the two rows of the frame's table.
void VR_Thread_Edit(mode_frame::Workers& self, int index);
void VR_Thread_Refresh(mode_frame::Workers& self, int index);

// [edit worker] The undo record of a stroke, by its brush mode `mode` (the
// low byte of `$CUDA_EDIT_MODE` in the frame that read its first place): 1
// when one is open (also for a mode that records nothing), 0 while undo is
// off. Stop saves the record as one command and answers 0.
std::uint8_t VR_Undo_Start(std::uint8_t mode);
std::uint8_t VR_Undo_Stop();

}  // namespace sculpt
