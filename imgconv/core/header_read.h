// Header read pipeline: one input (a file or a stream in memory) becomes a
// NULL-ended list of records with complete headers and no pixels yet.
#pragma once

#include <cstdint>

#include "imgconv/core/kest_image.h"
#include "platform/os/os_handle.h"

// [any thread] Reads the headers of `input`: a file path when `stream_size`
// is 0, else `stream_size` bytes in memory that the records borrow (they must
// outlive the list). `format` 0 detects the format; any other value is used
// as given. Dispatches through the reader table, follows further DICOM data
// sets, checks sizes, post-processes every record and gives each its identity
// key and position. Answers the list, released by the caller with
// Kest_Image_Header_Free_List, or NULL after messages.
[[nodiscard]] Kest_Image** Kest_Image_Header_Read(Win_Handle window, int stream_size,
                                                  const char* input, int format);

// [any thread] Resizes the list *list to `count` records (new ones are copies
// of the first record, surplus ones are released). Answers `count`, or 0
// after a memory report (the list then stays valid and NULL-ended).
[[nodiscard]] int Kest_Image_Header_Adjust_NbSlices(Kest_Image*** list, int count);

// [any thread] 0 for the formats whose header read needs no pre-processing
// step of their own (9, 64, 67, 68, 84, 108, 118, 119), 1 for the others.
int Kest_Image_Header_PreProc(Win_Handle window, int format);

// [any thread] The identity key of a record (never 0): the format, patient
// name and ID, the study, series, acquisition, image and frame numbers and
// the position, summed in wrapping 32-bit arithmetic.
[[nodiscard]] uint32_t Kest_Image_Header_Identity(const Kest_Image* record);
