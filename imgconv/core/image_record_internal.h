// Internal to the record's copy and release.
#pragma once

#include "imgconv/core/kest_image.h"
#include "platform/os/os_handle.h"

// [any thread] One more record shares the library-made stream buffer
// (Kest_Image_Input_Adopt, image_record.h). Answers `owner`.
Kest_Shared_Input* Kest_Shared_Input_Retain(Kest_Shared_Input* owner);
// [any thread] One record less; the last one frees the buffer. NULL is ignored.
void Kest_Shared_Input_Release(Kest_Shared_Input* owner);

// [any thread] Releases g2.storage through the free function registered for
// the record's format and sets it to NULL.
void Kest_Image_Storage_Free(Message_Owner window, Kest_Image* record);

// [any thread] Releases `count` texts of `texts` (NULL entries skipped) and
// the array. NULL is ignored.
void Kest_Release_Texts(char** texts, unsigned long long count);

// [any thread] Releases `count` spectroscopy entries (their arrays and texts)
// and the array. NULL is ignored.
void Kest_Release_Spectro_Data(Spectro_Data* data, unsigned long long count);

// Record blocks kept after release for the next new record: reading a
// series makes and drops one record per file, and a fresh block of this size
// makes the C allocator sort all its small free chunks each time. At most
// Kest_Record_Blocks_Kept are kept, process-wide, so a block released on one
// thread serves a record made on another.
inline constexpr int Kest_Record_Blocks_Kept = 16;
// [any thread] A zeroed record block, kept or new; NULL when memory is out
// (no report: the caller makes it).
Kest_Image* Kest_Record_Block_Take();
// [any thread] Keeps the block of a released record, or frees it when the
// store is full. NULL is ignored.
void Kest_Record_Block_Give(Kest_Image* block);
