// What the label module does to frames: picking the label under the cursor,
// and erasing or renumbering labels in the frames selected in the current
// window, as one undo step. [gui thread]
#pragma once

#include <cstdint>

namespace label_frames {

// $TAG_CUR = the label under the cursor ($FRAME_OVR at $MOUSE_FRM), then its
// change callback; nothing when either variable or the frame is missing.
void Grab();

// Writes `value` over every voxel holding one of the `count` labels `ids`
// in the frames selected in $WINDOW_CUR, then records one undo command
// described by `undo_format` (one %s: the payload's size). On the GPU
// volume's slice frames `value` gives the bits a 2D writer owns (fill,
// project, delete; core/gpu_volume/host_edit_upload.h), and the change
// reaches the device, marked unsaved, with the surface and every slice
// frame following it. [gui thread, holding no GPU lock]
void Replace(const std::uint16_t* ids, int count, std::uint8_t value, const char* undo_format);

}  // namespace label_frames
