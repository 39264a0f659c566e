// Format detection: which known image format a file or an in-memory stream
// holds, by its name first (extension, name prefix, companion files) and then
// by magic bytes and texts at fixed offsets, in a fixed order.
//
// The DICOM/ACR-NEMA test and the TIFF test belong to their readers, which
// install them here as probes. Until the DICOM reader installs its own, a
// built-in probe recognises the DICOM file preamble ("DICM" at 128 or 256).
#pragma once

#include <cstdint>
#include <cstdio>

#include "imgconv/core/byte_source.h"

#include "platform/os/os_handle.h"

// A neighbour's format test: (window, the bytes under test, the stream's slot
// of dicomlib's read-position ring or -1 for a file). A non-zero answer is a
// format id; 0 is a negative answer (also after the probe's own read error).
// The probe reads only through `bytes` and may move its position.
using Kest_Format_Probe_Fct = int (*)(Win_Handle window, Byte_Source& bytes, int slot);

// [any thread] Installs the DICOM/ACR-NEMA probe; NULL restores the built-in
// preamble test.
void Kest_Format_Set_Probe_NEMA(Kest_Format_Probe_Fct probe);

// [any thread] Installs the TIFF probe; NULL removes it (the TIFF steps then
// never match).
void Kest_Format_Set_Probe_TIFF(Kest_Format_Probe_Fct probe);

// [any thread] The built-in DICOM preamble test: 25 when "DICM" stands at
// offset 128 or 256, else 0. Reads only within the source.
[[nodiscard]] int Kest_Format_Probe_Preamble(Win_Handle window, Byte_Source& bytes, int slot);

// [any thread] The format of `input`: a file path when `stream_size` is 0,
// else `stream_size` bytes in memory (a negative size matches nothing).
// Answers 0 after an I/O error (reported), 1 for no known format, 2 for a
// file of an image set that holds no image, else an Image_Format_Id. Nothing
// to free.
[[nodiscard]] int Kest_Image_Format_Get(Win_Handle window, int stream_size, const char* input);
