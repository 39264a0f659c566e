// Format detection: which known image format a file or an in-memory stream
// holds, by its name first (extension, name prefix, companion files) and then
// by magic bytes and texts at fixed offsets, in a fixed order.
//
// The DICOM/ACR-NEMA test and the TIFF test belong to their readers: the
// probes of the reader table's DICOM FILE and TIFF rows. A row without a
// probe (its reader not built here) never matches.
#pragma once

#include <cstdint>
#include <span>

#include "imgconv/core/image_format.h"
#include "imgconv/core/reader_table.h"
#include "platform/os/os_handle.h"

// [any thread] The format of `input`: a file path when `stream_size` is 0,
// else `stream_size` bytes in memory (a negative size matches nothing).
// Answers None after an I/O error (reported), Unknown for no known format,
// Not_Image for a file of an image set that holds no image, else the format
// found. The probes are those of `table`. Nothing to free.
[[nodiscard]] Image_Format_Id Kest_Image_Format_Get(std::span<const Kest_Reader_Row> table,
                                                    Message_Owner window, int stream_size,
                                                    const char* input);
[[nodiscard]] inline Image_Format_Id Kest_Image_Format_Get(Message_Owner window, int stream_size,
                                                           const char* input) {
  return Kest_Image_Format_Get(Kest_Reader_Table(), window, stream_size, input);
}
