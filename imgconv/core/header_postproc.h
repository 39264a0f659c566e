// Header post-processing: completes one record after its reader filled it
// (defaults, companion files, vendor corrections, geometry, conversion
// rules, spacings, bit depths, dates, nuclear-medicine vectors, user hook).
#pragma once

#include "imgconv/core/kest_image.h"
#include "platform/os/os_handle.h"

// [any thread, one thread per record] Completes `record` in place. 1 when the
// record may be used; 0 when it is unusable (memory, a failed read, a missing
// base name for a companion, a rule ending in ERROR, or the user hook's
// refusal). The record stays allocated either way; the caller frees it.
[[nodiscard]] int Image_Header_PostProc(Message_Owner window, Kest_Image* record);
