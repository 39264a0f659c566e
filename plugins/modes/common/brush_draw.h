// What the brush modes (sculpt, projection) draw the same way with OpenGL:
// the unit circle their 3D brushes are made of, and the 2D brush cursor the
// host has them draw over frames. [gui thread, GL context current]
#pragma once

namespace mode_frame {

// One GL line strip round the unit circle in the x-y plane: 49 points at
// angles i·2π/49 (sine on x, cosine on y) and the first point again.
void Circle_Strip();

// The cursor in a 2D window: the host has translated the model-view matrix
// to the cursor (pixel centre) and set XOR drawing. `diameter` in frame
// pixels, `zoom` the frame's zoom in the window, `buttons` 0x10 left, 0x20
// middle, 0x40 right. Answers the number of segments drawn (4 for the
// square).
int Draw_Brush_Cursor(int buttons, int diameter, float zoom);

}  // namespace mode_frame
