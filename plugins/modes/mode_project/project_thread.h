// The projection mode's 3D stroke: the 3D press, move and release handlers
// of the GUI thread, and the three workers (mouse, edit, refresh) that
// locate the brush's ray bundle, set, clear or preview the projection marks
// on the GPU, and ask the pipeline to rebuild the surfaces.
//
// Requests are bits of one atomic word (mode_frame::Workers). Each thread
// that casts rays owns its bundle (gpu/dispatch/edit_project.h); the mouse worker
// hands a bundle that hit over by swapping it into the shared slot, which
// the mode mutex "Edit" guards together with the stroke flag and the
// cursor point. The edit worker holds the mutex for its whole step, so the
// GUI thread, taking it, waits for a step in progress; the order is always
// the mutex before the GPU lock. Every bundle is freed only after the
// workers were joined.
#pragma once

#include <chrono>
#include <cstdint>

#include "core/model/geometry_types.h"
#include "plugins/modes/common/mode_frame.h"
#include "plugins/modes/common/mode_workers.h"

class Vorlan_Window;

namespace project {

// Request bits.
inline constexpr std::uint32_t Req_Run = 0x1;
inline constexpr std::uint32_t Req_Preview = 0x2;
inline constexpr std::uint32_t Req_Unpreview = 0x4;
inline constexpr std::uint32_t Req_Mark = 0x8;
inline constexpr std::uint32_t Req_Unmark = 0x10;
inline constexpr std::uint32_t Req_Labels = mode_frame::Req_Labels;
inline constexpr std::uint32_t Req_New_Data = mode_frame::Req_Grey;
inline constexpr std::uint32_t Req_Colours = mode_frame::Req_Colours;
inline constexpr std::uint32_t Req_Stroke_End = mode_frame::Req_Stroke_End;
inline constexpr std::uint32_t Req_Locate = mode_frame::Req_Locate;
inline constexpr std::uint32_t Req_Right = mode_frame::Req_Right;
inline constexpr std::uint32_t Req_Left = mode_frame::Req_Left;

// Pipeline codes of the refresh thread.
// The projection marks change the labels of whole columns: never partial.
inline constexpr Dispatch_Word Dispatch_New_Data = CUDA_UPDATE_NOTIFY | CUDA_UPDATE_FULL | CUDA_UPDATE_SHELL |
                                                   CUDA_UPDATE_CLIP_GLI | CUDA_UPDATE_THRESHOLD | CUDA_UPDATE_FILTER;
inline constexpr Dispatch_Word Dispatch_Labels = CUDA_UPDATE_NOTIFY | CUDA_UPDATE_FULL | CUDA_UPDATE_SHELL | CUDA_UPDATE_CLIP_TAG;
inline constexpr Dispatch_Word Dispatch_Colours = DISPATCH_EDIT_COLOURS;

// [any thread] The mode's three workers: requests, pending words, the
// pipeline entry of the refresh thread, the disc's draw countdown.
mode_frame::Brush_Workers& Workers();

// [gui thread] Starts the three workers (the word becomes the run bit).
// Answers the number started.
int Workers_Start();
// [gui thread] Clears the word, joins the workers, then frees every ray
// bundle, forgets the cursor, ends a stroke under way (its undo command
// saved) and takes a preview left shown out of the work labels: true when
// it did (the colours need a refresh).
bool Workers_Stop();

// [any thread] The brush size in voxels, kept between 1 and 50 (15 at load).
float Size();
void Size_Set(float size);

// [gui thread] The 3D handlers: 1 when the event was the mode's.
int Click_3D(Vorlan_Window* window, int flags);
int Motion_3D(Vorlan_Window* window, int flags);

// [any thread] The disc's centre for Draw, when a locate found the surface
// under the brush last.
bool Cursor(Point_3D* point);

// [tests] The mode mutex.
mode_frame::Region& Mode_Region();

}  // namespace project
