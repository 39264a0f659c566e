// The DICOM, ACR-NEMA and SPI header reader: format probe, first-element
// search, header read and the buffer walker of private blocks, and the
// set-up that plugs them into the conversion core.
#pragma once

#include <cstdint>

#include "imgconv/core/format_detect.h"
#include "imgconv/core/kest_image.h"
#include "platform/os/os_handle.h"
#include "support/dicomlib/lists.h"

// [any thread, once before the first read; repeated calls are harmless]
// Registers the header reader for the formats 21, 22, 23, 25, 28, 29, 45, 46,
// 58, 60, 61, 101 and 102 in the core's reader table and installs the format
// probe (Kest_Format_Set_Probe_NEMA). Answers 1.
int NEMA_Reader_Setup();

// [any thread] The format probe NEMA_Reader_Setup installs: NEMA_Get_Format
// on the detection's byte source (its descriptor, or its stream slot).
[[nodiscard]] Kest_Format_Probe_Fct NEMA_Format_Probe();

// [any thread] Reads the header of the last record of the NULL-ended list
// `list` (its input, source, file size, format and, when known, header
// offset already set) and fills list[0] and the records the parse adds.
// Answers the list to use from then on (possibly reallocated), or NULL when
// the data cannot be read as a DICOM or NEMA header; the list and its
// records are then released.
[[nodiscard]] Kest_Image** NEMA_Read_Header(Win_Handle window, Kest_Image** list);

// [any thread] The format id of a file (`source` 1: `handle` an open file
// descriptor, `input` its name) or of bytes in memory (other sources:
// `input` the bytes, `handle` a slot of dicomlib's position ring), `size`
// bytes long: 21, 22, 23, 25, 28, 29, 58, or 0 for none of them and on a
// read failure. Flag_Error_Warning is silenced meanwhile and restored.
[[nodiscard]] int NEMA_Get_Format(Win_Handle window, int source, int handle, const char* input,
                                  uint32_t size);

// [any thread] Finds where the first data element starts and how the
// elements are encoded, for data without the 128-byte preamble. 1 with
// *offset and *mode set, 0 when no attempt found a run of elements.
[[nodiscard]] int NEMA_Get_Offset(Win_Handle window, int source, int handle, const char* input,
                                  uint32_t* offset, int* mode);

// [any thread] The elements found in `length` bytes at `data`, read with the
// record's NEMA_transfert, as a flat attribute list (owned by the caller,
// released with DICOM_Attribute_Delete(…, 0xFFFF, 0xFFFF)); NULL when none.
[[nodiscard]] DICOM_List* NEMA_Parse_Tag_Buffer(const Kest_Image* record, const uint8_t* data,
                                                uint32_t length);
