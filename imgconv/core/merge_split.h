// Split of a multi-frame record into one record per frame, and merge of
// single- or multi-frame records of equal frame size and orientation into one.
#pragma once

#include <cstdint>

#include "imgconv/core/kest_image.h"
#include "platform/os/os_handle.h"

// [any thread] Fills out[0 .. Z·T−1] (an array of at least Z·T pointers owned
// by the caller) with new records, one per frame k = z + Z·t, each with its
// own position, numbers, times, NM indices and, when the source's pixels are
// read (or readable), its own copy of the frame. The records belong to the
// caller (Kest_Image_Header_Free). Answers Z·T; 0 for a single-frame record
// or after a failure (records made so far stay in `out`). Deletes the private
// attributes from the source's DICOM_list.
int Kest_Image_Image_Split(Message_Owner window, Kest_Image* record, Kest_Image** out);

// [any thread] Builds in `output` (a zeroed record of the caller's) one record
// whose slices or time frames are the `count` inputs, with merged per-frame
// vectors and one pixel buffer; inputs without pixels are read first. Answers
// count; 0 when the inputs cannot be merged (different series or orientation
// silently, different frame sizes with a warning) or after a failure.
int Kest_Image_Image_Merge(Message_Owner window, int count, Kest_Image** inputs,
                           Kest_Image* output);
