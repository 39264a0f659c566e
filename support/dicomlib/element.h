// Reading DICOM elements: element headers at a position of a file or of a
// stream in memory, values, the stream position ring, and the reading of a
// whole data set into an attribute list.
//
// Transfer mode byte (`mode`), as the readers hand it over:
//   0x01  big endian (values and headers)
//   0x02  tag halves swapped: the element number comes before the group
//         number (a tag written as one 32-bit word); headers only, values
//         follow bit 0x01 alone
//   0x08  explicit VR
//   high nibble: a variant code of the readers; 0x80 the Fuji layout, read
//   by NEMA_Get_Data_Element_Fuji: explicit VR little endian in which every
//   element, whatever its VR, has two reserved bytes and a 32-bit length.
// Whatever the mode, an element whose group reads 0002 little endian and
// that carries a VR is read as explicit VR little endian (the file meta
// group keeps its encoding after (0002,0010) changed the mode).
//
// Sources: every element call reads a Byte_Source (support/utilcore/
// byte_source.h) at the position the source keeps and moves it past what it
// took; the source's size bounds every read, nothing is read past it, and a
// failed call leaves the position where it was. Readers that hold a source
// (file, mapped file or memory) call the Byte_Source forms. The forms of
// the same names with (source, handle, input) name a source for one call:
// `source` 1 means `handle` is an open file descriptor, read from its
// current position (measured at each call, its position moved past what was
// read); any other value means `input` points to the bytes in memory and
// `handle` is a slot of the ring below, whose position and size are used.
// Both kinds give the same answers and messages for the same bytes.
// [any thread] for all of them; one source is read by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/os/os_handle.h"
#include "support/dicomlib/lists.h"
#include "support/utilcore/byte_source.h"

// Message levels given to Error_Fct for the library's user-visible lines.
// Process-wide; the defaults are 1, 2 and 4.
extern int Flag_Error_Error;
extern int Flag_Error_Warning;
extern int Flag_Error_Report;
// Modality override of the readers (two letters packed), 0 for none. Process-wide.
extern int DICOM_Modality;

// Tags the DICOM export recomputes from the record (so a value a rule assigns
// to one of them is overwritten): up to 100 (group, element) pairs, ended by
// group 0. [gui thread to change]
constexpr int DICOM_Delete_Tags_Max = 100;
extern uint16_t DICOM_Delete_Tags[DICOM_Delete_Tags_Max][2];
// The data being read on this thread: the file name (source 1) or the
// address of the bytes (other sources), and the source kind. Per thread, so
// that readers on several threads do not see each other's file. Borrowed.
// Not a cache: set by each read.
extern thread_local const char* DICOM_Lib_File_Name;
extern thread_local int DICOM_Lib_File_Source;
extern thread_local uint32_t DICOM_Lib_File_Size;  // bytes of a memory source, 0 when unknown

// The stream position ring, per thread: ten read positions, the next slot,
// and the size of the stream of each slot (0: unknown, reads are refused).
constexpr int File_Work_File_Slots = 10;
// Not a cache: each open takes a slot.
extern thread_local int32_t File_Work_File_Pos[File_Work_File_Slots];
extern thread_local int32_t File_Work_File_Count;
extern thread_local uint32_t File_Work_File_Size[File_Work_File_Slots];
// [any thread] Takes the next slot for a stream of `size` bytes: position 0,
// size recorded, counter advanced modulo 10. Answers the slot.
int File_Work_File_Open(uint32_t size);

// [any thread] Reads one element header at the current position and moves
// past it. `vr` is 0 when the element has none, `length` -1 when undefined
// (lengths beyond 2^31 - 1 come out as 2^31 - 1 for the caller's check).
// `input_size` bounds the read (0: the file's end, or the slot's size).
// 1 when a header was read; 0 otherwise (position unchanged; a warning at
// Flag_Error_Warning names the position).
int NEMA_Get_Data_Element(Message_Owner window, int source, int handle, const char* input, int mode,
                          uint16_t* group, uint16_t* element, uint16_t* vr, int32_t* length,
                          uint32_t input_size);
// [any thread] The same in the Fuji layout (see above; little endian whatever `mode`).
int NEMA_Get_Data_Element_Fuji(Message_Owner window, int source, int handle, const char* input,
                               int mode, uint16_t* group, uint16_t* element, uint16_t* vr,
                               int32_t* length, uint32_t input_size);
// [any thread] Decodes the element header at `bytes` (`n` of them may be
// read) as NEMA_Get_Data_Element (NEMA_Get_Data_Element_Fuji when `fuji`)
// would, for callers that keep the data in their own buffer. Answers the
// bytes the header takes (8 or 12), or 0 when they are not all there.
int NEMA_Decode_Data_Element(const uint8_t* bytes, std::size_t n, int mode, bool fuji,
                             uint16_t* group, uint16_t* element, uint16_t* vr, int32_t* length);
// [any thread] The next `length` bytes, in a new buffer of length + 2 bytes
// ending in two zero bytes (C allocator, freed by the caller); NULL when
// they are not all there (position unchanged).
uint8_t* NEMA_Read_Buffer(Message_Owner window, int source, int handle, const char* input, int mode,
                          int32_t length);
// [any thread] Reads a value of `length` bytes and answers its first 16-bit
// number (mode's byte order). 1, or 0 when length < 2 or the bytes are missing.
int NEMA_Read_UShort(Message_Owner window, int source, int handle, const char* input, int mode,
                     int32_t length, uint16_t* value);
// [any thread] Reads a value of `length` bytes and answers its first 32-bit
// number, or its 16-bit number when length is 2 or 3. 1, or 0.
int NEMA_Read_Int(Message_Owner window, int source, int handle, const char* input, int mode,
                  int32_t length, int32_t* value);
// [any thread] Reads a value of `length` bytes into `text` (`size` bytes,
// always ended, the excess passed over). 1, or 0 when the bytes are missing.
int NEMA_Read_Str(Message_Owner window, int source, int handle, const char* input, int32_t length,
                  char* text, std::size_t size);
// [any thread] Passes over `length` bytes; 0 when fewer remain (position unchanged).
int NEMA_Skip(Message_Owner window, int source, int handle, const char* input, int32_t length);
// The same calls on a byte source, at its position (`input_size` bounds the
// header read as above, 0: the source's size).
int NEMA_Get_Data_Element(Message_Owner window, Byte_Source& bytes, int mode, uint16_t* group,
                          uint16_t* element, uint16_t* vr, int32_t* length, uint32_t input_size);
int NEMA_Get_Data_Element_Fuji(Message_Owner window, Byte_Source& bytes, int mode, uint16_t* group,
                               uint16_t* element, uint16_t* vr, int32_t* length, uint32_t input_size);
uint8_t* NEMA_Read_Buffer(Message_Owner window, Byte_Source& bytes, int mode, int32_t length);
int NEMA_Read_UShort(Message_Owner window, Byte_Source& bytes, int mode, int32_t length, uint16_t* value);
int NEMA_Read_Int(Message_Owner window, Byte_Source& bytes, int mode, int32_t length, int32_t* value);
int NEMA_Read_Str(Message_Owner window, Byte_Source& bytes, int32_t length, char* text, std::size_t size);
int NEMA_Skip(Message_Owner window, Byte_Source& bytes, int32_t length);
// [any thread] The 32-bit / 16-bit number at `data` in the mode's byte order.
[[nodiscard]] int32_t NEMA_Convert_Int(int mode, const void* data);
[[nodiscard]] int16_t NEMA_Convert_Short(int mode, const void* data);

// --- Whole data sets --------------------------------------------------------
// Outcome of a data-set read.
enum : int {
  DICOM_Read_Complete = 1,   // read to the end of the data
  DICOM_Read_Truncated = 0,  // ended early (truncated or malformed data); what came before is kept
};

// [any thread] Reads the elements of `size` bytes at `data`, from `offset`,
// starting in `mode`, into a flat list in file order (*flat, owned by the
// caller). (0002,0010) sets the mode of the elements after group 0002; a
// data set without it has its mode guessed from its first element. Values
// up to `keep_limit` bytes (0: all) are loaded; longer ones get
// DICOM_Flag_Not_Loaded. Answers DICOM_Read_Complete or DICOM_Read_Truncated
// (after a warning naming the position).
int DICOM_Attribute_Read_Memory(Message_Owner window, DICOM_Root* root, const uint8_t* data,
                                std::size_t size, std::size_t offset, int mode, uint32_t keep_limit,
                                DICOM_List** flat);
// [any thread] Reads a DICOM file (with or without the 128-byte preamble
// and "DICM") into a tree (DICOM_Attribute_Format). *complete (may be NULL)
// gets DICOM_Read_Complete or DICOM_Read_Truncated. NULL when the file
// cannot be read or holds no element (after an error at Flag_Error_Error).
DICOM_List* DICOM_Attribute_Read_File(Message_Owner window, DICOM_Root* root, const char* path,
                                      uint32_t keep_limit, int* complete);
// [any thread] The same for a file image in memory.
DICOM_List* DICOM_Attribute_Read_Image(Message_Owner window, DICOM_Root* root, const uint8_t* data,
                                       std::size_t size, uint32_t keep_limit, int* complete);

// --- Values of an attribute ---------------------------------------------------
// Each accessor converts the value of `element` as `vr` says (0: the
// element's own VR). `count` (may be NULL) gets the number of values. The
// answers live in a ring of the calling thread's 64 latest answers: valid
// until 64 more accessor calls on that thread or NEMA_Value_Cleanup; the
// caller copies what it keeps and never frees them. NULL when the element
// has no usable value: none, not loaded (a warning says so), or a VR that
// does not convert.
#include "support/dicomlib/values.h"

// [any thread] The texts, padding removed, NULL-terminated array.
char** NEMA_Value_Str(const DICOM_List* element, uint16_t vr, uint32_t* count = nullptr);
// [any thread] The numbers as 32-bit integers (texts read as numbers, AT as group << 16 | element).
int32_t* NEMA_Value_Int(const DICOM_List* element, uint16_t vr, uint32_t* count = nullptr);
// [any thread] The numbers as floats.
float* NEMA_Value_Float(const DICOM_List* element, uint16_t vr, uint32_t* count = nullptr);
// [any thread] The value bytes themselves (the element's; `count` gets their number).
uint8_t* NEMA_Value_Hex(const DICOM_List* element, uint16_t vr, uint32_t* count = nullptr);
// [any thread] Dates of a DA or DT value, times of a TM or DT value, names of a PN value.
Kestrovane_Date* NEMA_Value_Date(const DICOM_List* element, uint16_t vr, uint32_t* count = nullptr);
Kestrovane_Time* NEMA_Value_Time(const DICOM_List* element, uint16_t vr, uint32_t* count = nullptr);
Kestrovane_Name* NEMA_Value_Name(const DICOM_List* element, uint16_t vr, uint32_t* count = nullptr);
// [any thread] Releases the calling thread's answers.
void NEMA_Value_Cleanup();
