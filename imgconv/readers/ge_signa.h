// The GE Signa 4, 5 and 5B family inside imgconv/readers/: the header parsers
// of the three generations (local_Ge_Signa_5_header, local_Ge_Signa_5B_header,
// local_Ge_Signa_4_header), the pixel decoders (local_Ge_Signa_5_image), the
// name lists and the storage record. Only GE_SIGNA_5_Read_Header and its
// image, copy and free entries (vendor_readers.h) are reached from outside;
// everything here is the family's own. Parsers read their block only through
// Header_Block (a field outside the block reads as 0), keep nothing between
// calls and run on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "imgconv/core/kest_image.h"
#include "imgconv/readers/reader_input.h"
#include "platform/os/os_handle.h"

// Storage record (g2.storage) of compression codes 2 to 4: the pixel
// header's full fill value and the two tables of the file.
struct Ge_Signa_Storage {
  int32_t fill;
  int32_t unpack_size;
  uint8_t* unpack;  // one 4-byte entry per row: left fill, stored pixels
  int32_t compress_size;
  uint8_t* compress;
};

// Header parsers (window, block, record): 1, or 0 after a memory failure.
// The suite parsers only list.
int GE_SIGNA_5_Header_Suite(Message_Owner window, const Header_Block& suite);
int GE_SIGNA_5_Header_Exam(Message_Owner window, const Header_Block& exam, Kest_Image* r);
int GE_SIGNA_5_Header_Serie(Message_Owner window, const Header_Block& serie, Kest_Image* r);
int GE_SIGNA_5_Header_Image(Message_Owner window, const Header_Block& image, Kest_Image* r);
int GE_SIGNA_5B_Header_Exam(Message_Owner window, const Header_Block& exam, Kest_Image* r);
int GE_SIGNA_5B_Header_Serie(Message_Owner window, const Header_Block& serie, Kest_Image* r);
int GE_SIGNA_5B_Header_Image(Message_Owner window, const Header_Block& image, Kest_Image* r);
int GE_SIGNA_4_Header_Suite(Message_Owner window, const Header_Block& suite);
int GE_SIGNA_4_Header_Exam(Message_Owner window, const Header_Block& exam, Kest_Image* r);
int GE_SIGNA_4_Header_Serie(Message_Owner window, const Header_Block& serie, Kest_Image* r);
int GE_SIGNA_4_Header_Image(Message_Owner window, const Header_Block& image, Kest_Image* r);

// The decoders of GE_SIGNA_5_Read_Image, by compression code 1 to 4: 1
// or more on success, 0 after the failure lines.
int GE_SIGNA_5_Read_Image_Rect(Message_Owner window, Kest_Image* r);
int GE_SIGNA_5_Read_Image_Packed(Message_Owner window, Kest_Image* r);
int GE_SIGNA_5_Read_Image_Compress(Message_Owner window, Kest_Image* r);
int GE_SIGNA_5_Read_Image_Compack(Message_Owner window, Kest_Image* r);

// Names of the coded image-header values; "Unknow" for any value that is
// not a key. Constant texts, any thread.
const char* GE_SIGNA_Get_Str_Plane(int32_t value);
const char* GE_SIGNA_Get_Str_Algo(uint32_t value);
const char* GE_SIGNA_Get_Str_Scan_Mode(int32_t value);
const char* GE_SIGNA_Get_Str_Sfov(uint32_t value);

// The pixel decoders (compression codes 1 to 4) and what they share, as
// pure functions over bytes already read. `order` 1: stored pixels are most
// significant byte first. Rows come from the unpack table (4 bytes per row:
// left fill count, stored count, big-endian); a row without an entry is all
// fill, and counts are held inside the row, so nothing is written outside
// `width` × `rows` pixels nor read outside the bytes given.
//
// Code 2: the stored pixels of each row in sequence. Answers false when the
// bytes end before a row's pixels (the pixels before stay).
bool Ge_Signa_Unpack_Rows(const uint8_t* bytes, std::size_t n, std::span<const uint8_t> unpack, int width,
                          int rows, int order, uint16_t fill, uint16_t* out);
// Codes 3 and 4: the difference code over all pixels (no table) or over each
// row's stored pixels. The running value starts at 0 and carries from row
// to row; fill pixels leave it. Answers false when the code runs out (the
// pixels decoded before it stay, the rest are not written).
bool Ge_Signa_Decode(const uint8_t* code, std::size_t n, const std::span<const uint8_t>* unpack, int width,
                     int rows, uint16_t fill, uint16_t* out);
// Where the coded data of codes 3 and 4 start and how long they are: after
// a length word when the first 4 bytes give the length of what follows
// (within one byte), else from the first byte. Bounded by `n`.
void Ge_Signa_Code_Span(const uint8_t* bytes, std::size_t n, std::size_t* start, std::size_t* length);
