// The DICOM, ACR-NEMA and SPI header reader: format probe, first-element
// search, header read and the buffer walker of private blocks, and the
// set-up that plugs them into the conversion core.
//
// Contract of the family:
// - Bytes: the probe reads only the Byte_Source it is handed; the header
//   reader reads the record's input, a file through Byte_Source_Open (the
//   slice's source inside its session) or a stream in memory; every read is
//   bounded by the source's size and every length read from the data is
//   checked against the bytes left before it is used.
// - Ownership: lists and records answered are the caller's (released with
//   Kest_Image_Header_Free_List); a failed read releases what it was given
//   and answers NULL. Attribute lists answered are the caller's.
// - State: none kept between calls; the parse state of a header read lives
//   for that read, per thread.
// - Threads: any thread; different records may be read on different threads
//   at once. Messages go to the owner given, through Error_Fct.
#pragma once

#include <cstdint>

#include "imgconv/core/image_format.h"
#include "imgconv/core/kest_image.h"
#include "platform/os/os_handle.h"
#include "support/dicomlib/lists.h"
#include "support/utilcore/byte_source.h"

// [any thread] The probe of the DICOM rows of the reader table:
// NEMA_Get_Format on the detection's byte source (its descriptor, or the
// memory it holds, read where it lies).
[[nodiscard]] Image_Format_Id NEMA_Probe(Message_Owner window, Byte_Source& bytes);

// [any thread] The header reader of the DICOM rows: NEMA_Read_Header, then a
// data set without Pixel Data (7FE0,0010) is refused with a warning and its
// list released (NULL).
[[nodiscard]] Kest_Image** NEMA_Read_Image_Header(Message_Owner window, Kest_Image** list);

// [any thread] The storage copy and release of the compressed SPI rows
// (Storage_SPI of codecs.h); the release clears g2.storage.
[[nodiscard]] void* SPI_Copy_Storage(Message_Owner window, const Kest_Image* record);
void SPI_Free_Storage(Message_Owner window, Kest_Image* record);

// [any thread] Reads the header of the last record of the NULL-ended list
// `list` (its input, source, file size, format and, when known, header
// offset already set) and fills list[0] and the records the parse adds.
// Answers the list to use from then on (possibly reallocated), or NULL when
// the data cannot be read as a DICOM or NEMA header; the list and its
// records are then released.
[[nodiscard]] Kest_Image** NEMA_Read_Header(Message_Owner window, Kest_Image** list);

// [any thread] The format id of a file (`source` 1: `handle` an open file
// descriptor, `input` its name) or of bytes in memory (other sources:
// `input` the bytes, `handle` a slot of dicomlib's position ring), `size`
// bytes long: NEMA 1 or 2, DICOM, DICOM FILE, TOSHIBA NEMA NM, FUJI DICOM,
// SPI, or None for none of them and on a read failure.
[[nodiscard]] Image_Format_Id NEMA_Get_Format(Message_Owner window, int source, int handle,
                                              const char* input, uint32_t size);

// [any thread] Finds where the first data element starts and how the
// elements are encoded, for data without the 128-byte preamble. 1 with
// *offset and *mode set, 0 when no attempt found a run of elements.
[[nodiscard]] int NEMA_Get_Offset(Message_Owner window, int source, int handle, const char* input,
                                  uint32_t* offset, int* mode);

// [any thread] The elements found in `length` bytes at `data`, read with the
// record's NEMA_transfert, as a flat attribute list (owned by the caller,
// released with DICOM_Attribute_Delete(…, 0xFFFF, 0xFFFF)); NULL when none.
[[nodiscard]] DICOM_List* NEMA_Parse_Tag_Buffer(const Kest_Image* record, const uint8_t* data,
                                                uint32_t length);
