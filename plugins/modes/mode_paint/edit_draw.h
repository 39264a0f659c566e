// The sculpt mode's brush as the user sees it: the 2D cursor the host draws
// over frames (a circle of the brush diameter, or a square), and the brush
// sphere in the 3D views at the hit the mouse worker found, turned so that
// it always shows the viewer the same face. [gui thread, GL context current]
#pragma once

#include <cstdint>

#include "gpu/dispatch/edit_brush.h"
#include "plugins/modes/common/brush_draw.h"

namespace sculpt {

// The cursor in a 2D window (the modes' common one).
using mode_frame::Draw_Brush_Cursor;

// The brush sphere round `centre` (volume coordinates) with radius `s` in
// the same units, colour 0x00BBGGRR, in the current model-view matrix; the
// turn that faces the viewer comes from the first image window's last 3D
// model-view matrix.
void Draw_Brush_Sphere(const Edit_Hit& centre, float s, std::uint32_t colour);

// Draw at bit 56 of a 3D window: one use of the draw countdown (nothing
// when it was 0); while the mode is open and `bit` carries bit 56, the
// brush sphere when the cursor is valid. Answers whether the sphere was
// drawn.
bool Draw_Brush_3D(std::uint64_t bit, bool open);

// The sphere's colour for a brush mode (the low byte of `$CUDA_EDIT_MODE`).
std::uint32_t Brush_Colour(std::uint16_t brush);

// The sphere's detail: rings and meridians from the radius.
int Wire_Steps(float s);

}  // namespace sculpt
