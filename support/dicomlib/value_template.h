// Inside dicomlib: the template reader and writer shared by dates and times,
// and the per-thread ring that holds the texts the value functions answer.
#pragma once

#include <cstddef>
#include <string>

// Fields met while reading a text; -1 for a field that was not read.
struct Value_Fields {
  int year = -1;
  int year_digits = 0;
  int month = -1;
  int day = -1;
  int hour = -1;
  int minute = -1;
  int second = -1;
  int micro = -1;
};

enum class Value_Kind { Date, Time };

// Reads at most `length` bytes of `text` (stopping at a zero byte) by the
// template; answers the count of bytes used. Leading blanks are passed over.
std::size_t Value_Template_Read(const char* text, std::size_t length, const char* tmpl,
                                Value_Kind kind, Value_Fields* fields);

// Appends the fields laid out by the template; fields at -1 are written as 0.
void Value_Template_Write(std::string* out, const char* tmpl, Value_Kind kind,
                          const Value_Fields& fields);

// Stores `text` in the next of the 8 slots of the calling thread's ring and
// answers its characters (valid until the slot comes round again).
const char* Value_Ring_Store(const std::string& text);
// The next of those slots, emptied, for a text written in place (its room
// is kept from one use to the next, so no text is allocated or copied).
std::string& Value_Ring_Next();

// Length of `text` up to its zero byte but never beyond `length`.
std::size_t Value_Bounded_Length(const char* text, std::size_t length);

// Narrows a bounded text to its value without the blanks around it (DICOM
// values are padded to an even length; old files add line ends).
void Value_Trim(const char** text, std::size_t* length);

// Templates actually in force (the built-in defaults when the globals are NULL or empty).
const char* Value_Date_Template();
const char* Value_Time_Template();
