// Thumbnails of the frames of a record whose pixels have been read.
#pragma once

#include "imgconv/core/kest_image.h"
#include "platform/os/os_handle.h"

// Side of a thumbnail in pixels.
inline constexpr int Kest_Icon_Side = 64;

// [any thread, one thread per record] Fills `icon` (owned by the record) with
// one 64 × 64 thumbnail per (z, t) frame, t outer, z inner, each row by row
// from row 0, a pixel's bytes blue, green, red, alpha. Needs the measured
// g2.pix_min and g2.pix_max. 1 when `icon` is present (made now or before),
// 0 after a memory report.
int Kest_Image_Icon_Generate(Message_Owner window, Kest_Image* record);
