// The reader table: one constant row per file format, in the order format
// detection tests the formats, saying what the format is called and which
// functions read it. It is the one place a reader is added: a new reader
// fills its format's row (its probe, header reader, image reader and the
// copy and release of its per-format storage) and nothing registers anything
// at run time.
//
// A format whose reader is not built in this program keeps its row, marked
// Reader_State::Not_Built_Here: its name still shows, and a header read that
// reaches it fails with "Unsupported image type !" and a line saying the
// reader is not built here, never silently.
//
// The table is constant and the functions below only read it: any thread,
// no lock.
#pragma once

#include <cstdint>
#include <span>

#include "imgconv/core/image_format.h"
#include "imgconv/core/kest_image.h"
#include "platform/os/os_handle.h"
#include "support/utilcore/byte_source.h"

// A format test by content: (owner of the messages, the bytes under test:
// a file or a stream in memory alike). The format found, or
// Image_Format_Id::None (also after the probe's own read error). The probe
// reads only through `bytes` and may move its position.
using Kest_Format_Probe_Fct = Image_Format_Id (*)(Message_Owner window, Byte_Source& bytes);
// Header reader filling the first record; non-zero for success.
using Kest_Header_Single_Fct = int (*)(Message_Owner window, Kest_Image* record);
// Header reader of a list: receives the list holding the first record and
// answers the list to use from then on (the same array, grown or replaced),
// or NULL on failure.
using Kest_Header_List_Fct = Kest_Image** (*)(Message_Owner window, Kest_Image** list);
// Image reader: fills `data` of the record; non-zero for success.
using Kest_Image_Reader_Fct = int (*)(Message_Owner window, Kest_Image* record);
// Copy of the per-format storage g2.storage of `source`: a new storage
// record, or NULL (none, or memory exhausted after its own message).
using Kest_Storage_Copy_Fct = void* (*)(Message_Owner window, const Kest_Image* source);
// Release of the record's per-format storage and everything it holds.
using Kest_Storage_Free_Fct = void (*)(Message_Owner window, Kest_Image* record);

enum class Reader_State : uint8_t {
  Built,           // a header reader reads the format
  Not_Built_Here,  // an image format whose reader this program does not have
  Not_A_Format,    // an answer of detection that names no file format (1, 2)
};

// One format. A built row has exactly one header reader; the others may be
// NULL: no probe (detection finds the format by its own tests, or the
// format is never detected), no image reader (the generic raw read is
// used), no storage copy (copies get no storage), no storage free.
struct Kest_Reader_Row {
  Image_Format_Id id;
  const char* name;  // the text of Kest_Image_Get_Str_Format; NULL shows "?"
  Reader_State state;
  Kest_Format_Probe_Fct probe;
  Kest_Header_Single_Fct header_single;
  Kest_Header_List_Fct header_list;
  Kest_Image_Reader_Fct read_image;
  Kest_Storage_Copy_Fct copy_storage;
  Kest_Storage_Free_Fct free_storage;
};

// [any thread] The program's table, in detection order. Constant; never freed.
[[nodiscard]] std::span<const Kest_Reader_Row> Kest_Reader_Table();

// [any thread] The row of `id` in `table` (the no-image bit is ignored), or
// NULL when the id has none.
[[nodiscard]] const Kest_Reader_Row* Kest_Reader_Find(std::span<const Kest_Reader_Row> table,
                                                      Image_Format_Id id);
[[nodiscard]] inline const Kest_Reader_Row* Kest_Reader_Find(Image_Format_Id id) {
  return Kest_Reader_Find(Kest_Reader_Table(), id);
}

// Results of Kest_Reader_Header_Dispatch besides the list.
enum Kest_Dispatch_Status : int {
  Kest_Dispatch_Done = 0,       // a reader ran and succeeded
  Kest_Dispatch_Failed = 1,     // the reader failed
  Kest_Dispatch_No_Reader = 2,  // no header reader for the format (nothing ran)
};

// [any thread] Calls the header reader of `format` in `table` on `list`
// (whose first record is filled by a single reader). Answers the list to
// use: `list` itself for a single reader or when nothing ran, the reader's
// answer for a list reader (NULL when it failed, and then the reader has
// released `list`: the caller holds nothing more to free). *status (may be NULL) says which case happened.
// Nothing is released and nothing is reported here.
[[nodiscard]] Kest_Image** Kest_Reader_Header_Dispatch(std::span<const Kest_Reader_Row> table,
                                                      Message_Owner window, Image_Format_Id format,
                                                      Kest_Image** list, int* status);
[[nodiscard]] inline Kest_Image** Kest_Reader_Header_Dispatch(Message_Owner window,
                                                             Image_Format_Id format,
                                                             Kest_Image** list, int* status) {
  return Kest_Reader_Header_Dispatch(Kest_Reader_Table(), window, format, list, status);
}

// [any thread] Calls the image reader of the record's format in `table`. 1
// or 0 as the reader answers; -1 when the format has no image reader (the
// caller reads the pixels with the generic raw read).
[[nodiscard]] int Kest_Reader_Image_Dispatch(std::span<const Kest_Reader_Row> table,
                                             Message_Owner window, Kest_Image* record);
[[nodiscard]] inline int Kest_Reader_Image_Dispatch(Message_Owner window, Kest_Image* record) {
  return Kest_Reader_Image_Dispatch(Kest_Reader_Table(), window, record);
}
