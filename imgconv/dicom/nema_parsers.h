// The group-parser contract of the DICOM header reader: what a parser of a
// DICOM group receives, which record it writes, the state of the running
// header read, and the parsers the reader registers (in its fixed order, see
// nema_register.cpp).
//
// A parser is a DICOM_Parser (support/dicomlib/parse.h): (window, root,
// element, list) -> list. `root` is the walk's cursor (sequence depth, the
// sequence at each level, the current item of each level); `element` the
// attribute being parsed; `list` the NULL-ended record list. It answers the
// list (the same one, or the one a nested walk grew, possibly reallocated),
// or NULL to abort the whole parse (memory failure, or a case its behaviour
// names). Parsers run on the reading thread [any thread]; they never keep
// `element` or `root` after they return.
//
// Values: the reading pass loads every value in full, except the pixel data
// (7FE0,0010) and its fragments, which keep only their positions and lengths.
//
// Marks: a parser sets bits of element->flag as its behaviour says:
// DICOM_Flag_Taken (0x0080) when the value went into the record,
// DICOM_Flag_Unknown (0x0100) when it was taken with a reservation,
// DICOM_Flag_Retired (0x0020) for retired ACR-NEMA recognition and
// compression elements (support/dicomlib/lists.h).
#pragma once

#include <cstdint>

#include "imgconv/core/kest_image.h"
#include "imgconv/dicom/nema_private.h"
#include "platform/os/os_handle.h"
#include "support/dicomlib/lists.h"
#include "support/dicomlib/parse.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/vector4.h"

// Styling of the reader's messages: the bytes before and after the words
// "WARNING:" and "ERROR:" (numbers are framed by \x01 ... \x02 by hand).
#define NEMA_WARNING STYLE_WARNING
#define NEMA_ERROR STYLE_ERROR

// State of one header read. NEMA_Read_Header installs a fresh one for its
// call (Nema_Parse_Scope), so concurrent reads on several threads, and files
// read one after the other, never see each other's counters.
struct NEMA_Parse_State {
  int32_t image_counter = 0;        // frames numbered so far in this file
  int32_t acquisition_counter = 1;  // acquisition number of the frames being numbered
  int reading_pass = 0;             // 1 while the reading pass calls its early parsers
  uint32_t file_size = 0;           // bytes of the file being read
  // The record list as last seen. A parser that reallocates the list
  // (Kest_Image_Header_Adjust_NbSlices) stores the new array here at once,
  // so that the reader can release the right array when a later parser
  // aborts the parse.
  Kest_Image** list = nullptr;
  // What the private-creator handlers carry between elements of this read
  // (nema_private.h); released with the state.
  NEMA_Private_Context private_context;
};

// [any thread] The state of the header read running on the calling thread;
// outside any read, a per-thread state of its own (so that a parser called
// directly, by a test for example, still has counters). Never NULL; owned by
// the reader, never freed by the caller.
[[nodiscard]] NEMA_Parse_State* NEMA_Parse_State_Get();

// Installs a fresh state for the lifetime of the object on the calling
// thread and puts the previous one back afterwards (nested reads, such as a
// private parser reading an embedded data set, keep their own).
class Nema_Parse_Scope {
 public:
  Nema_Parse_Scope();
  ~Nema_Parse_Scope();
  Nema_Parse_Scope(const Nema_Parse_Scope&) = delete;
  Nema_Parse_Scope& operator=(const Nema_Parse_Scope&) = delete;
  NEMA_Parse_State& state() { return state_; }

 private:
  NEMA_Parse_State state_;
  NEMA_Parse_State* previous_;
};

// [any thread] The record a parser writes: list[0], except when the
// attribute lies exactly two sequence levels deep and the outer of the two is
// (5200,9230) Per-frame Functional Groups Sequence: then list[k], k the index
// of the current item of that sequence. *frame (may be NULL) gets k, or 0
// for list[0]. A k beyond the list's records answers list[0] (and *frame 0).
// NULL only for an empty list.
[[nodiscard]] Kest_Image* NEMA_Target_Record(const DICOM_Root* root, Kest_Image** list, int* frame);

// [any thread] Walks the items of the sequence `sq` through the registered
// parsers: Sequence_Start, then per item (stopping at the first missing item
// list) Item_Start, DICOM_Attribute_Parse, Item_Stop; Sequence_Stop. Answers
// the list (possibly grown), or NULL when a parser aborted.
[[nodiscard]] Kest_Image** NEMA_Parse_Items(Message_Owner window, DICOM_Root* root, DICOM_List* sq,
                                            Kest_Image** list);

// --- Parsers the reader registers ------------------------------------------
// File meta group (nema_transfer.cpp).
Kest_Image** NEMA_Parse_0002(Message_Owner window, DICOM_Root* root, DICOM_List* element,
                             Kest_Image** list);
// Identification, patient, relationship groups (nema_group_00*.cpp).
Kest_Image** NEMA_Parse_0008(Message_Owner window, DICOM_Root* root, DICOM_List* element,
                             Kest_Image** list);
Kest_Image** NEMA_Parse_0010(Message_Owner window, DICOM_Root* root, DICOM_List* element,
                             Kest_Image** list);
Kest_Image** NEMA_Parse_0018(Message_Owner window, DICOM_Root* root, DICOM_List* element,
                             Kest_Image** list);
Kest_Image** NEMA_Parse_0020(Message_Owner window, DICOM_Root* root, DICOM_List* element,
                             Kest_Image** list);
// Image pixel, NM and multi-frame groups.
Kest_Image** NEMA_Parse_0028(Message_Owner window, DICOM_Root* root, DICOM_List* element,
                             Kest_Image** list);
Kest_Image** NEMA_Parse_0054(Message_Owner window, DICOM_Root* root, DICOM_List* element,
                             Kest_Image** list);
Kest_Image** NEMA_Parse_5200(Message_Owner window, DICOM_Root* root, DICOM_List* element,
                             Kest_Image** list);
// The SPI groups, registered only for files without (7FE0,0010): group 1000
// builds the Storage_SPI code table of format 60 (count errors abort the
// parse), (7F00,0000) marks where the compressed data begins.
Kest_Image** SIEMENS_Group_1000(Message_Owner window, DICOM_Root* root, DICOM_List* element,
                                Kest_Image** list);
Kest_Image** SPI_Group_7F00(Message_Owner window, DICOM_Root* root, DICOM_List* element,
                            Kest_Image** list);

// [any thread] Modality id (two letters, the first in the high byte) of a
// SOP class UID, 0 when unknown.
[[nodiscard]] uint16_t NEMA_SOP_Class_Modality(const char* uid);
// [any thread] True when the patient-orientation code (1 R, 2 L, 3 A, 4 P,
// 5 F, 6 H) contradicts `vector`; the matching negate bit of record->flags
// (0x100, 0x200, 0x400) is then set.
bool NEMA_Orientation_Check(Kest_Image* record, int code, const Vector_4& vector);

// --- Private creators (nema_register.cpp) -------------------------------------
// The creators whose parsers the reader registers, in their fixed order.
inline constexpr int NEMA_Private_Creator_Count = 34;
// [any thread] The creator text of entry `index` (0 to 33), NULL outside.
[[nodiscard]] const char* NEMA_Private_Creator(int index);
// [any thread] The handler name of entry `index` (its trace line says "in
// <name>(gggg,eeee)"), NULL outside; whether its handler is built (entries
// without one are not registered).
[[nodiscard]] const char* NEMA_Private_Handler_Name(int index);
[[nodiscard]] bool NEMA_Private_Handler_Built(int index);
// [any thread, before reads start] Sets a parser in place of a creator's
// handler (a test observing the walk); NULL puts the handler back. 1 when
// the creator is in the table, 0 otherwise.
int NEMA_Private_Parser_Set(const char* creator, DICOM_Parser parser);

// --- Transfer syntaxes (nema_transfer.cpp) -----------------------------------
// [any thread] Applies a transfer syntax UID to the record (NEMA_transfert,
// g2.pix_swap, g2.compression). 1 accepted, 0 refused.
int NEMA_Transfer_Syntax(Message_Owner window, Kest_Image* record, const char* uid);

// One row of the transfer syntax table.
struct NEMA_Transfer_Row {
  const char* uid;
  int mode;              // new NEMA_transfert
  int compression;       // new g2.compression, -1 unchanged
  const char* text;      // description, after "Transfer Syntax:  "
  int accepted;          // 1 accepted, 0 refused
};
// [any thread] The table in comparison order; *count gets its length.
[[nodiscard]] const NEMA_Transfer_Row* NEMA_Transfer_Table(int* count);
