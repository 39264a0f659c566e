// The vendor readers' kit: header texts into record fields, names and dates
// through dicomlib, and the header listing.
//
// Fixed-width text areas hold at most their width in bytes and need no
// terminator; their text stops at the first NUL, loses its blanks at both
// ends, and fills a record field only while that field is still empty (a
// field set by an earlier part of the header, or copied into a list record,
// stays). Every function here works on what it is given: any thread.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "imgconv/core/held_integer.h"
#include "imgconv/core/kest_image.h"
#include "platform/os/os_handle.h"

// The text up to its first NUL without blanks or tabs at either end.
[[nodiscard]] std::string Reader_Trimmed(std::string_view text);
// The text of a fixed-width area (at most `width` bytes, up to a NUL),
// trimmed the same way.
[[nodiscard]] std::string Reader_Fixed_Text(const void* area, std::size_t width);

// The start of every header reader: traces "in <entry>()" at level 13 and
// gives the record one slice and one frame, the byte order `order` and,
// when `modality` is not NULL, that modality ("OT").
void Reader_Begin(Message_Owner window, Kest_Image* r, const char* entry, const char* modality, int order);
// One grey sample a pixel of `store` bits allocated and `size` bits stored
// (the high bit the last of them), signed or not.
void Reader_Grey_Pixels(Kest_Image* r, int store, int size, bool sign);
// The file itself states the byte order and sign of its values (a header
// field or key, or an order its format fixes with a sign its header gives):
// they stand whatever the values' range. Without this the core reopens an
// order the reader took as known when the range passes 64000, and would
// "correct" a full-range picture, or a signed map, into the reading with the
// smallest spread.
void Reader_Order_Stated(Kest_Image* r);
// The 8-bit grey ultrasound volumes: one sample of 8 bits, unsigned, modality
// "US", rows along +x and columns along +y until the reader knows better.
void Reader_Grey_8_Ultrasound(Kest_Image* r);
// The end of a list reader that fails: releases the list it was handed
// (and the records it added) and answers NULL.
Kest_Image** Reader_Fail_List(Message_Owner window, Kest_Image** list);
// Axial images stored bottom row first: rows along +x, columns along -y.
void Reader_Bottom_Up_Axial(Kest_Image* r);

// A count of a text header (a decimal number) or of a signed field, kept
// inside the 16 bits of the record's counts: negative gives 0.
[[nodiscard]] uint16_t Reader_Count(long long value);
[[nodiscard]] uint16_t Reader_Count(const std::string& text);
// A count stored as a floating-point number: its integer part, kept inside
// the 16 bits the same way; not a number gives 0.
[[nodiscard]] uint16_t Reader_Count_Real(double value);

// Header floats go into integer fields through Held_Integer
// (imgconv/core/held_integer.h), which this kit brings with it.

// True when the two texts are equal without regard to ASCII case.
[[nodiscard]] bool Reader_Same_No_Case(std::string_view a, std::string_view b);

// Fills *field with `text` trimmed when *field is still empty and something
// is left. false only after the memory report naming `var`
// ("ima->g3.patient_ID").
[[nodiscard]] bool Reader_Fill_Text(char** field, std::string_view text, const char* var);
// The same, replacing what *field held (its old text is freed first).
[[nodiscard]] bool Reader_Replace_Text(char** field, std::string_view text, const char* var);
// Replaces what *field held with `text` as it is (up to a NUL, blanks
// kept); an empty text leaves the field NULL. false only after the memory
// report naming `var`.
[[nodiscard]] bool Reader_Set_Text(char** field, std::string_view text, const char* var);

// The name of `code` in a table of names; NULL for a negative code or one
// past the table's end.
[[nodiscard]] inline const char* Reader_Name_Of(std::span<const char* const> names, long long code) {
  return code >= 0 && static_cast<unsigned long long>(code) < names.size() ? names[static_cast<std::size_t>(code)]
                                                                         : nullptr;
}

// Sets `name` from a fixed-width area of `width` bytes through dicomlib's
// fixed-width builder (replacing what it held). 1 when a name was built.
int Reader_Name_Area(Kestrovane_Name* name, const void* area, std::size_t width);

// True when the header listing is written on this thread (a non-zero dump
// level); the listing is then written at that level.
[[nodiscard]] bool Reader_Listing_On();
// One listing line (a printf format), written at the dump level.
void Reader_List(Message_Owner window, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same with `prefix` written as it is before the formatted text.
void Reader_List_V(Message_Owner window, const char* prefix, const char* format, va_list args);
// A bold title line.
void Reader_List_Title(Message_Owner window, const char* title);
// "label" padded to `width` columns, then the value (a printf format) in blue.
void Reader_List_Field(Message_Owner window, int width, const char* label, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
