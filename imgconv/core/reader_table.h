// Reader dispatch: the storage functions of every file format, registered by
// format id, so that the DICOM reader and the vendor readers plug into the
// core without the core naming them.
//
// A reader module registers its entries once, before reading starts
// (typically from its own set-up function); the header read, the image read
// and the copy and release of records look them up by `format`. Lookups may
// run on any number of threads at once; registration takes a write lock.
#pragma once

#include <cstdint>

#include "imgconv/core/kest_image.h"
#include "platform/os/os_handle.h"

// Header reader filling the first record; non-zero for success.
using Kest_Header_Single_Fct = int (*)(Win_Handle window, Kest_Image* record);
// Header reader of a list: receives the list holding the first record and
// answers the list to use from then on (the same array, grown or replaced),
// or NULL on failure.
using Kest_Header_List_Fct = Kest_Image** (*)(Win_Handle window, Kest_Image** list);
// Image reader: fills `data` of the record; non-zero for success.
using Kest_Image_Reader_Fct = int (*)(Win_Handle window, Kest_Image* record);
// Copy of the per-format storage g2.storage of `source`: a new storage
// record, or NULL (none, or memory exhausted after its own message).
using Kest_Storage_Copy_Fct = void* (*)(Win_Handle window, const Kest_Image* source);
// Release of the record's per-format storage and everything it holds.
using Kest_Storage_Free_Fct = void (*)(Win_Handle window, Kest_Image* record);

// What one format id dispatches to. Any member may be NULL: no header reader
// (the format is unsupported), no image reader (the generic raw read is
// used), no storage copy (copies get no storage), no storage free.
struct Kest_Reader_Entry {
  Kest_Header_Single_Fct header_single;  // at most one of the two header kinds
  Kest_Header_List_Fct header_list;
  Kest_Image_Reader_Fct read_image;
  Kest_Storage_Copy_Fct copy_storage;
  Kest_Storage_Free_Fct free_storage;
};

// [any thread] Sets (or replaces) the entry of `format`. 1; 0 when the entry
// gives both a single and a list header reader (nothing is changed).
int Kest_Reader_Register(uint16_t format, const Kest_Reader_Entry& entry);

// [any thread] Removes the entry of `format`. 1 when there was one.
int Kest_Reader_Unregister(uint16_t format);

// [any thread] Copies the entry of `format` into *entry (zeroed when there is
// none). 1 when the format has an entry.
int Kest_Reader_Lookup(uint16_t format, Kest_Reader_Entry* entry);

// Results of Kest_Reader_Header_Dispatch besides the list.
enum Kest_Dispatch_Status : int {
  Kest_Dispatch_Done = 0,       // a reader ran and succeeded
  Kest_Dispatch_Failed = 1,     // the reader failed
  Kest_Dispatch_No_Reader = 2,  // no header reader for the format (nothing ran)
};

// [any thread] Calls the header reader of `format` on `list` (whose first
// record is filled by a single reader). Answers the list to use: `list` itself
// for a single reader or when nothing ran, the reader's answer for a list
// reader (NULL when it failed; what it did with `list` is the reader's
// affair). *status (may be NULL) says which case happened. Nothing is
// released and nothing is reported here.
[[nodiscard]] Kest_Image** Kest_Reader_Header_Dispatch(Win_Handle window, uint16_t format,
                                                      Kest_Image** list, int* status);

// [any thread] Calls the image reader of the record's format. 1 or 0 as the
// reader answers; -1 when the format has no image reader (the caller reads
// the pixels with the generic raw read).
[[nodiscard]] int Kest_Reader_Image_Dispatch(Win_Handle window, Kest_Image* record);
