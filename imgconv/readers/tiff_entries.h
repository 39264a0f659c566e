// TIFF directories as the file stores them, for the readers that walk them
// without libtiff: the byte-order mark, the 12-byte entry (tag, type, count,
// value or offset), the size and name of each type, where an entry's data
// lies and its values decoded by type, and the raw dump line of an entry.
//
// An entry's data lies in its own value field when count × type size is 4
// bytes or less (left-justified), otherwise at the offset that field holds;
// all of it in the file's byte order. Types above 12 have no size: their
// entries carry no data and no values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imgconv/readers/reader_input.h"
#include "platform/os/os_handle.h"

enum Tiff_Type : uint16_t {
  Tiff_Byte = 1,
  Tiff_Ascii = 2,
  Tiff_Short = 3,
  Tiff_Long = 4,
  Tiff_Rational = 5,
  Tiff_SByte = 6,
  Tiff_Undefined = 7,
  Tiff_SShort = 8,
  Tiff_SLong = 9,
  Tiff_SRational = 10,
  Tiff_Float = 11,
  Tiff_Double = 12,
};

inline constexpr uint32_t Tiff_Entry_Size = 12;

struct Tiff_Entry {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  uint32_t field = 0;     // the value field read as one 32-bit number: the offset of longer data
  uint8_t bytes[4] = {};  // the value field as stored
};

// The byte order the first four bytes announce: 0 for "II", 42, 0; 1 for
// "MM", 0 (the fourth byte is not looked at); -1 for anything else.
[[nodiscard]] int Tiff_Byte_Order(const uint8_t* four);
// The entry held by the 12 bytes at `twelve`.
[[nodiscard]] Tiff_Entry Tiff_Entry_At(const uint8_t* twelve, int order);
// Bytes of one value (1, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8 for types 0 to
// 12); 0 for the types above.
[[nodiscard]] uint32_t Tiff_Type_Size(uint16_t type);
// The type's name for the dumps, ten characters wide.
[[nodiscard]] const char* Tiff_Type_Name(uint16_t type);
// Bytes of the entry's data: count × type size.
[[nodiscard]] uint64_t Tiff_Data_Length(const Tiff_Entry& e);
// Reads the entry's data into *data: its value field, or the bytes at its
// offset through `input`. false after the family's lines when the data runs
// past the end of the input (nothing is allocated beyond what is there).
[[nodiscard]] bool Tiff_Entry_Data(Reader_Input& input, const Tiff_Entry& e, std::vector<uint8_t>* data);
// The integer values of BYTE, SHORT, LONG (unsigned) and SBYTE, SSHORT,
// SLONG (signed) entries; none for the other types.
[[nodiscard]] std::vector<int64_t> Tiff_Integers(const Tiff_Entry& e, const std::vector<uint8_t>& data, int order);
// The text of an ASCII entry up to its first NUL; empty for other types.
[[nodiscard]] std::string Tiff_Text(const Tiff_Entry& e, const std::vector<uint8_t>& data);
// The value text of the raw dump: up to 16 bytes or shorts, 8 longs or
// reals, 256 characters of text (the unprintable ones marked).
[[nodiscard]] std::string Tiff_Dump_Value(const Tiff_Entry& e, const std::vector<uint8_t>& data, int order);
// The raw dump's line of entry `index` at the report level.
void Tiff_Dump_Entry(Message_Owner window, int index, const Tiff_Entry& e, const std::vector<uint8_t>& data,
                     int order);
