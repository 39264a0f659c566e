// The record layouts inside the second data set that Toshiba ultrasound
// files keep in (0029,xx90) under the creator "PMTF INFORMATION DATA":
//
// - parameter records (values of group 2101), little-endian: a 16-byte
//   identifier (8 characters, each in the low byte of a 16-bit character),
//   an 8-byte type (4 such characters: "FL  ", "FD  ", "SL  ", "UL  ",
//   "ST  ", "LT  ", "OBFL", "OBSL", "OBUL", "OBUS"), a 32-bit length L and
//   L value bytes; the next record follows at 28 + L;
// - table records (values of group 4101), in the element's byte order: a
//   16-bit group, a 16-bit element, a 32-bit size S and S bytes; the next
//   record follows at 8 + S; element 0xE0DD ends the table.
//
// The walks are pure functions over the bytes they are given: stated
// lengths can end a walk early but never lead it outside the value.
// `Pmtf_Parameter_Apply` writes one parameter into a record without ever
// dividing by a count or a bit depth of 0. [any thread]
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "imgconv/core/kest_image.h"

struct Pmtf_Parameter {
  char id[9];            // identifier, ended
  char type[5];          // type, ended (trailing blanks kept: "FL  ")
  const uint8_t* value;  // L bytes inside the walked value
  uint32_t length;
};

struct Pmtf_Table_Record {
  int index;             // 0 for the first record
  uint16_t group;
  uint16_t element;
  const uint8_t* data;   // `size` bytes inside the walked value
  uint32_t size;
  uint32_t position;     // offset of the record (its group number) in the value
};

enum Pmtf_Walk_Result : int {
  Pmtf_Complete = 1,     // the records ran to the end (or, for a table, to 0xE0DD)
  Pmtf_Truncated = 0,    // a record stated more bytes than the value holds: the walk stopped before it
};

// [any thread] Calls `visit` for every parameter record of `data`.
// *stopped (may be NULL) gets the offset of the record that was cut.
[[nodiscard]] Pmtf_Walk_Result Pmtf_Parameter_Walk(const uint8_t* data, std::size_t size,
                                                   const std::function<void(const Pmtf_Parameter&)>& visit,
                                                   uint32_t* stopped = nullptr);

// [any thread] Calls `visit` for every table record of `data` read in
// `order` (utilcore's byte-order flag), until 0xE0DD, the end of the value,
// or `visit` answering false.
[[nodiscard]] Pmtf_Walk_Result Pmtf_Table_Walk(const uint8_t* data, std::size_t size, int order,
                                               const std::function<bool(const Pmtf_Table_Record&)>& visit,
                                               uint32_t* stopped = nullptr);

// The sweep fields of a frame record of the angle table: the 16-bit value
// at byte 18 of the record, the two 12-bit signed values at bytes 20 and 22
// (the first of them the sweep angle) and the 32-bit value at byte 24, all
// counted from the record's first byte. False when the record is too short
// to hold them.
struct Pmtf_Angles {
  int first;
  int angle;
  int second;
  int32_t last;
};
[[nodiscard]] bool Pmtf_Frame_Angles(const Pmtf_Table_Record& record, int order, Pmtf_Angles* out);

// What applying one parameter did.
enum class Pmtf_Apply : int {
  Unknown,    // an identifier this reader does not interpret, or a value too short for its type
  Applied,    // stored
  Skipped,    // not stored: it would divide by a count or a bit depth of 0 (see *reason)
};

// [any thread] Applies one parameter to `record` (position, spacing,
// matrix, bit depth; see the identifier table in nema_pmtf.cpp). A value
// that would divide by zero is skipped and *reason (may be NULL) names the
// divisor ("columns - 1", "rows - 1", "bits allocated / 8").
Pmtf_Apply Pmtf_Parameter_Apply(Kest_Image* record, const Pmtf_Parameter& parameter,
                                const char** reason = nullptr);
