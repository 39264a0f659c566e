// The debug views: display builders that take the place of a 2D frame's
// grey display (the filtered grey levels, the gradient amplitude or one
// gradient component, in false colour) or of its label display (watershed
// basins, merge steps 1 to 4), and their installation into every frame.
// Apart from the plug-in so that tests drive them on frames of their own.
//
// Threads: GUI thread (script lines and the draw pass); the label views
// read the frame's update region under the core's global access lock.
#pragma once

#include <cstdint>

#include "core/model/frame_2d.h"

namespace diag {

enum class Kind { GLI, TAG };
enum class Action { Set, Reset, Toggle };

// [any thread] The display colour of one pixel of a grey view: mask 255 the
// fill colour, 254 0x00FF0000, a mask with any of bits 0-3 the map entry of
// v in [lo, hi] (below 0 taken as 0, past the end as the last), any other
// mask 0x0FFF8080. A range of no width never divides: values above it take
// the last entry, the others the first.
std::uint32_t Grey_Color(std::uint8_t mask, double v, double lo, double hi, const std::uint32_t* map, int size,
                         std::uint32_t fill);

// [gui thread] In every frame (class 0x2FFF) the display slot `slot` of
// `kind` becomes `view` (Set), empty (Reset), or for Toggle empty when it
// holds `view` and `view` otherwise. At the first frame changed one report
// says the new state with `name`. A slot beyond the frame's table is
// reported and nothing changes. Answers the frames changed.
int Change_Callback(Kind kind, Action action, std::uint16_t slot, Frame_Display_Fct view, const char* name);

// The views, each a display builder: 2 (done, the normal display is not
// built), 0 failed.
int Class_Frame_Debug_Filter(Vorlan_2D_Frame* frame);
int Class_Frame_Debug_Gradient_Amp(Vorlan_2D_Frame* frame);
int Class_Frame_Debug_Gradient_Dir_X(Vorlan_2D_Frame* frame);
int Class_Frame_Debug_Gradient_Dir_Y(Vorlan_2D_Frame* frame);
int Class_Frame_Debug_Gradient_Dir_Z(Vorlan_2D_Frame* frame);
int Class_Frame_Debug_WS(Vorlan_2D_Frame* frame);
int Class_Frame_Debug_Merge_1(Vorlan_2D_Frame* frame);
int Class_Frame_Debug_Merge_2(Vorlan_2D_Frame* frame);
int Class_Frame_Debug_Merge_3(Vorlan_2D_Frame* frame);
int Class_Frame_Debug_Merge_4(Vorlan_2D_Frame* frame);

// User buffers the label views read: 32-bit watershed labels, 16-bit merge
// step labels (step n at Merge_Buffer + n - 1).
inline constexpr std::uint32_t WS_Buffer = 14;
inline constexpr std::uint32_t Merge_Buffer = 20;

}  // namespace diag
