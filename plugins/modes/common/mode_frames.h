// The frames the brush modes paint on in 2D windows: a frame of a GPU
// volume (class 0x2FFD) under the mouse, and its pixels placed in the GPU
// volume by the frame's orientation. [gui thread]
#pragma once

class Vorlan_2D_Frame;
class Vorlan_Window;

namespace mode_frame {

// The frame under the mouse (`$FRAME_OVR`) when it shows in `window`
// (flag bit 16 with mask 512) and belongs to a GPU volume; NULL otherwise.
Vorlan_2D_Frame* Gpu_Frame_Under_Mouse(Vorlan_Window* window);

// Frame pixel (fx, fy) of the frame's slice as a GPU voxel `v` (x, y, z):
// orientation 0 puts (fx, fy) on the slice, 1 is (fx, slice, fy), 2 is
// (slice, fy, fx).
void Frame_To_Volume(const Vorlan_2D_Frame* frame, int fx, int fy, int* v);

}  // namespace mode_frame
