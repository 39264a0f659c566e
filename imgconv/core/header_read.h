// Header read pipeline: one input (a file or a stream in memory) becomes a
// NULL-ended list of records with complete headers and no pixels yet.
#pragma once

#include <cstdint>
#include <span>

#include "imgconv/core/kest_image.h"
#include "imgconv/core/reader_table.h"
#include "platform/os/os_handle.h"

// [any thread] Reads the headers of `input`: a file path when `stream_size`
// is 0, else `stream_size` bytes in memory that the records borrow (they must
// outlive the list). `format` None detects the format; any other value is
// used as given. Detects with and dispatches through the reader table
// `table`, follows further DICOM data sets, checks sizes, post-processes
// every record and gives each its identity key and position. Answers the list, released by the caller with
// Kest_Image_Header_Free_List, or NULL after messages.
[[nodiscard]] Kest_Image** Kest_Image_Header_Read(std::span<const Kest_Reader_Row> table,
                                                  Message_Owner window, int stream_size,
                                                  const char* input, Image_Format_Id format);
// The same with the program's reader table.
[[nodiscard]] inline Kest_Image** Kest_Image_Header_Read(Message_Owner window, int stream_size,
                                                         const char* input,
                                                         Image_Format_Id format) {
  return Kest_Image_Header_Read(Kest_Reader_Table(), window, stream_size, input, format);
}

// [any thread] Resizes the list *list to `count` records (new ones are copies
// of the first record, surplus ones are released). Answers `count`, or 0
// after a memory report (the list then stays valid and NULL-ended).
[[nodiscard]] int Kest_Image_Header_Adjust_NbSlices(Kest_Image*** list, int count);

// [any thread] 0 for the formats whose header read needs no pre-processing
// step of their own (Bruker, ELSCINT Esteen MR, Toshiba VF and PD, FONAR,
// Varian, Camtronics XA, Optimed XA), 1 for the others.
int Kest_Image_Header_PreProc(Message_Owner window, Image_Format_Id format);

// [any thread] The identity key of a record (never 0): the format, patient
// name and ID, the study, series, acquisition, image and frame numbers and
// the position, summed in wrapping 32-bit arithmetic.
[[nodiscard]] uint32_t Kest_Image_Header_Identity(const Kest_Image* record);
