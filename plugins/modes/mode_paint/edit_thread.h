// The sculpt mode's 3D stroke: the 3D press, move and release handlers of
// the GUI thread, and the three workers (mouse, edit, refresh) that turn
// their requests into brush steps on the GPU and one pipeline dispatch.
//
// Requests are bits of one atomic word (mode_frame::Workers); the hit
// record and the held buttons of `$CUDA_EDIT_MODE` are guarded by the mode
// mutex "Edit"; no GPU work runs under it, and the GPU lock is never taken
// while it is held. Brush steps run one at a time (the edit worker's, and
// the release's, which applies what the workers have not done yet before
// the stroke's undo record closes).
#pragma once

#include <chrono>
#include <cstdint>

#include "gpu/dispatch/edit_brush.h"
#include "plugins/modes/common/mode_workers.h"

class Vorlan_Window;

namespace sculpt {

// Request bits.
inline constexpr std::uint32_t Req_Run = 0x1;
inline constexpr std::uint32_t Req_Mark = 0x2;
inline constexpr std::uint32_t Req_Unmark = 0x4;
inline constexpr std::uint32_t Req_Edit_Left = 0x8;
inline constexpr std::uint32_t Req_Edit_Right = 0x10;
inline constexpr std::uint32_t Req_Labels = mode_frame::Req_Labels;
inline constexpr std::uint32_t Req_Grey = mode_frame::Req_Grey;
inline constexpr std::uint32_t Req_Colours = mode_frame::Req_Colours;
inline constexpr std::uint32_t Req_Stroke_End = mode_frame::Req_Stroke_End;
inline constexpr std::uint32_t Req_Locate = mode_frame::Req_Locate;
inline constexpr std::uint32_t Req_Right = mode_frame::Req_Right;
inline constexpr std::uint32_t Req_Left = mode_frame::Req_Left;

// Pipeline codes of the refresh thread.
inline constexpr Dispatch_Word Dispatch_Grey = DISPATCH_EDIT_GREY;
inline constexpr Dispatch_Word Dispatch_Labels = DISPATCH_EDIT_LABELS;
inline constexpr Dispatch_Word Dispatch_Colours = DISPATCH_EDIT_COLOURS;

// [any thread] The mode's three workers: requests, pending words, the
// pipeline entry of the refresh thread, the brush sphere's draw countdown.
mode_frame::Brush_Workers& Workers();

// [gui thread] Starts the three workers (the word becomes the run bit).
// Answers the number started.
int Workers_Start();
// [gui thread] Clears the word and joins the workers.
void Workers_Stop();

// [gui thread] The 3D handlers: 1 when the event was the mode's.
int Click_3D(Vorlan_Window* window, int flags);
int Motion_3D(Vorlan_Window* window, int flags);

// [gui thread] Leaving the image window: the marks go, the sphere hides.
void Leave();

// [any thread] The brush sphere's state for Draw: the hit and whether it
// is current (the draw countdown is the workers').
bool Cursor(Edit_Hit* hit);

// [gui thread] Sets `$CUDA_EDIT_MODE` under the mode mutex.
void Edit_Mode_Set(std::uint16_t mode);

}  // namespace sculpt
