// The headset volume mode's two workers, the bodies of the rows edit_thread
// and refresh_thread of the frame's table (run by volume_vr::Request(), a
// mode_frame::Workers, which the open starts and the close stops and
// joins). The edit worker turns the strokes the controller handler queued
// (vr_stroke_queue.h, brushed along their places by vr_stroke_path.h) and
// the preview requests into GPU edits of the work volume
// (Cuda_Volume_Edit), adds each changed box to
// the dirty region and records a stroke as one undo command; the refresh
// worker takes the dirty region, converts it to full-volume voxels for the
// pipeline's partial stages and dispatches the stages gathered by the edits,
// the pages and the frame.
//
// Threads. Every change of the request word is one atomic OR or AND
// (Workers), the pending stages one atomic OR or exchange
// (volume_vr::Pending_Dispatch). The mode's region (vr_scene::Vr_Region) is
// held to take the brush bits with the brush as drawn, and to hand a changed
// box over with its bit or take the box with its bits: never around GPU
// work or a dispatch. A hold that times out skips the step, its bits kept.
#pragma once

#include <cstdint>

#include "plugins/modes/common/mode_frame.h"
#include "vr/modes/common/vr_request.h"
#include "vr/modes/common/vr_vars.h"

namespace volume_vr {

// The request word's bits of this mode beside the shared ones
// (vr_request: run, stroke start and end, preview, paint, restore,
// refresh, light 0x800).
inline constexpr std::uint32_t Req_Volume_Changed = 0x200;  // an edit changed the volume
// What keeps the edit worker from editing, besides editing off and the
// pointer on a panel or a measure: a menu page open or the menu busy. The
// controller handler starts no stroke and queues no place meanwhile.
inline constexpr std::uint16_t Menu_Holds_Edits = vr_vars::Menu_Page | vr_vars::Menu_Busy;
// What wakes each worker.
inline constexpr std::uint32_t Edit_Work = vr_request::Stroke_Start | vr_request::Stroke_End |
                                           vr_request::Preview | vr_request::Paint | vr_request::Restore;
inline constexpr std::uint32_t Refresh_Work = vr_request::Refresh | Req_Volume_Changed | vr_request::View_Changed;

// [worker] The two bodies.
void Volume_Thread_Edit(mode_frame::Workers& self, int index);
void Volume_Thread_Refresh(mode_frame::Workers& self, int index);

}  // namespace volume_vr
