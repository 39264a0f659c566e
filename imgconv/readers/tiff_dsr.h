// The DSR header: the private record of a DSR clip (tiff_private.h) into
// the image record, with its listing at the thread's dump level.
//
// All of it reads only the record it is given and the bytes of its blocks:
// the calibration and measurement blocks are walked inside their own bytes,
// and a block that ends early keeps what was read before (with a warning).
// No state between calls; any thread.
#pragma once

#include <cstdint>
#include <span>

#include "imgconv/core/kest_image.h"
#include "imgconv/readers/tiff_private.h"
#include "platform/os/os_handle.h"

// Format 111 and modality US, frame times, patient, protocol and
// calibration regions from `dsr`. 1, or 0 after a memory failure (reported;
// the fields set before stay).
[[nodiscard]] int TIFF_Read_DSR(Message_Owner window, Kest_Image* record, const DSR_Record& dsr);

// Replaces g4.us.nb_region and g4.us.region (owned by the record) with the
// regions of the calibration block. 1, or 0 when the region array cannot be
// allocated (reported).
[[nodiscard]] int DSR_Read_Calibration(Message_Owner window, Kest_Image* record, std::span<const uint8_t> block);

// Lists the measurement block in the trace and the header listing; nothing
// is stored. Always 1.
int DSR_Dump_Measurements(Message_Owner window, const Kest_Image* record, std::span<const uint8_t> block);

// The name of a measurement unit code; NULL for a code without one.
[[nodiscard]] const char* DSR_Unit_Name(uint16_t code);
