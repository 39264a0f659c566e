// The Draw_Stencil callback a 2D tool keeps in every frame of the 2D tree.
// Frames are made with empty slots, so a tool installs its callback again
// whenever the tree gains frames (update words 0x102 and 0x402).
#pragma once

#include <cstdint>

#include "core/model/tree_2d.h"

namespace tool_frame {

// [gui thread] Stores `draw` (NULL removes it) into Draw_Stencil[slot] of
// every frame (class 0x2FFF) of the 2D tree. A node that fails the frame
// checks is reported under `routine` and still gets the callback. A slot
// beyond the frame's table is reported and nothing is stored. 1, also when
// the tree cannot be walked.
int Stencil_All(const char* routine, std::uint16_t slot, Class_2D_Draw_Fct draw);

}  // namespace tool_frame
