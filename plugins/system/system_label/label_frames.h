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
// described by `undo_format` (one %s: the payload's size).
void Replace(const std::uint16_t* ids, int count, std::uint8_t value, const char* undo_format);

}  // namespace label_frames
