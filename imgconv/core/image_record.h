// Life of an image record: a new record with its allocation defaults, the
// stored-pixel-type code, deep copy and release of records and lists, and a
// stream buffer that the library makes and the record owns.
//
// Ownership (kest_image.h): a record owns its texts, arrays, attribute lists,
// names, dates, times and per-format storage; `input` of a caller's stream and
// `DICOM_table` are borrowed. A list owns its records.
#pragma once

#include <cstdint>

#include "imgconv/core/kest_image.h"
#include "platform/os/os_handle.h"

// [any thread] A new zeroed record with the allocation defaults of a first
// record (res_z, res_t and g2.pix_samples 1, no fill value, slope 1,
// "MONOCHROME2", the unset geometry and acquisition values, pixel aspect 1).
// NULL after a memory report to `window`. Released with Kest_Image_Header_Free.
[[nodiscard]] Kest_Image* Kest_Image_Header_New(Message_Owner window);

// [any thread] Gives a zeroed record the allocation defaults above. 1; 0 when
// the photometric text could not be allocated (reported; the other defaults
// are set).
int Kest_Image_Header_Defaults(Message_Owner window, Kest_Image* record);

// [any thread] Sets g2.pix_type from the sample layout when no reader set it.
// Always 1; an unsupported layout leaves the code 0.
int Image_Header_DataType(Message_Owner window, Kest_Image* record);

// [any thread] Deep copy of `source`'s header into `target` (no pixels, no
// labels, no export list, a fresh per-format storage). Texts and arrays absent
// in the source leave the target's own. 1, or 0 after a memory report (the
// target is then partly copied and still released by Kest_Image_Header_Free);
// with User_Header_Copy set, that hook's result.
[[nodiscard]] int Kest_Image_Header_Copy(Message_Owner window, Kest_Image* target,
                                         const Kest_Image* source);

// [any thread] A new copy of `source`'s per-format storage, through the storage
// copy of its format's row in the reader table (reader_table.h); NULL for formats without
// one. The copy belongs to the record it is stored in.
[[nodiscard]] void* Kest_Image_Header_Copy_Compression(Message_Owner window,
                                                       const Kest_Image* source);

// [any thread] Releases the record and everything it owns. NULL is ignored.
void Kest_Image_Header_Free(Message_Owner window, Kest_Image* record);

// [any thread] Releases every record of a NULL-ended list, then the list
// array. NULL is ignored.
void Kest_Image_Header_Free_List(Message_Owner window, Kest_Image** list);

// [any thread] Makes `buffer` (C allocator, `size` bytes) the record's input as
// a stream the record owns: `input` becomes the buffer, `source` 2 and
// `file_size` `size`. The record's previous input is released when it owned it.
// Copies of the record share the buffer; the last of them to be released frees
// it. 1; 0 after a memory report, the buffer then still the caller's.
[[nodiscard]] int Kest_Image_Input_Adopt(Message_Owner window, Kest_Image* record, char* buffer,
                                         uint32_t size);
