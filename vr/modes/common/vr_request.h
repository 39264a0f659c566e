// The bits of a headset mode's request word (`VR_Request_Flags`, the word of
// its mode_frame::Workers): what the drawing thread asks of the edit and
// refresh workers, and what the edit worker hands on to the refresh worker.
// The controller handler, the frame, the pages and both workers name the
// bits from here only.
//
// Threads: the word is changed with one atomic OR or AND per change
// (mode_frame::Workers::Set, Clear, Take). The stroke bits only wake the
// edit worker: a stroke's start, places and end reach it as marks of the
// stroke queue (vr_stroke_queue.h), queued before the bits are set.
#pragma once

#include <cstdint>

#include "plugins/modes/common/mode_frame.h"

namespace vr_request {

inline constexpr std::uint32_t Run = mode_frame::Run_Bit;  // 0x1: the workers loop while it is set
inline constexpr std::uint32_t Stroke_Start = 0x4;          // a brush stroke begins (its undo opens)
inline constexpr std::uint32_t Stroke_End = 0x8;            // the stroke ended (its undo is saved)
inline constexpr std::uint32_t Preview = 0x10;              // a preview step wanted (every frame)
inline constexpr std::uint32_t Paint = 0x20;                // a paint step wanted (trigger held)
inline constexpr std::uint32_t Restore = 0x40;              // a restore step wanted (trigger held, Erase on)
inline constexpr std::uint32_t Refresh = 0x100;             // a refresh wanted, with the pending stage bits
inline constexpr std::uint32_t Preview_Changed = 0x200;     // a preview step returned a changed box
inline constexpr std::uint32_t Edit_Changed = 0x400;        // an edit step returned a changed box
inline constexpr std::uint32_t View_Changed = 0x800;        // light or view changed (a grab, the Light page)

// The edit worker's bits (the byte mask over 0x4 to 0x40) and the refresh
// worker's.
inline constexpr std::uint32_t Edit_Work = 0xFC;
inline constexpr std::uint32_t Refresh_Work = Refresh | Preview_Changed | Edit_Changed;  // 0x700
// The step bits of a stroke, set by the controller handler with each place
// it queues and taken by the edit worker.
inline constexpr std::uint32_t Stroke_Steps = Paint | Restore;

static_assert(((Stroke_Start | Stroke_End | Preview | Paint | Restore) & ~Edit_Work) == 0);
static_assert(Refresh_Work == 0x700 && Stroke_Steps == 0x60);

}  // namespace vr_request
