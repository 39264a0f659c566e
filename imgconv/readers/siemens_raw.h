// The Siemens raw CT and MR family (local_Siemens_Raw_A ... _F): the pieces
// its readers share, and the header-block decoders the DICOM reader borrows
// for the old headers some Siemens DICOM files carry in a private element.
//
// The family's files are a fixed header block, then the pixels for the core's
// generic read. Header texts are blank-padded or NUL-terminated areas read
// through the kit's block, so a text not terminated inside the block stops at
// its end. Orientation letters give the edge codes the core turns into
// directions (1 L, 2 R, 3 P, 4 A, 5 H, 6 F). Everything here works on what it
// is given: any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "imgconv/core/kest_image.h"
#include "imgconv/readers/reader_input.h"
#include "platform/os/os_handle.h"

// Digits kept of a study id taken from a file name.
inline constexpr std::size_t Siemens_Study_Id_Digits = 79;

enum Siemens_Edge_Code : uint8_t { Edge_Left = 1, Edge_Right, Edge_Posterior, Edge_Anterior, Edge_Head, Edge_Feet };

// The letters of the six edge codes 1 to 6 (left, right, posterior,
// anterior, head, feet) in the headers that name them in English, and in
// the NUMARIS 1 headers (D back, B front, U up for the head).
inline constexpr char Siemens_Letters_English[] = "LRPAHF";
inline constexpr char Siemens_Letters_Numaris_1[] = "LRDBUF";

// The edge code of an orientation letter in `letters` (six letters, codes 1
// to 6 in that order); 0 for any other byte.
[[nodiscard]] uint8_t Siemens_Edge_Of_Letter(char c, const char* letters = Siemens_Letters_English);
// The code of the opposite edge (left and right, posterior and anterior,
// head and feet); 0 stays 0.
[[nodiscard]] uint8_t Siemens_Opposite_Edge(uint8_t code);
// The edge codes of an image whose header names the letters shown at its
// right and top edges: the left edge shows the opposite of the right one. A
// letter outside `letters` leaves its code; with both codes set the record
// says its edge labels are the reader's.
void Siemens_Edges_From_Right_And_Top(Kest_Image* r, char right, char top, const char* letters);

// The start of every reader of the family: the kit's start, then
// "SIEMENS" as the manufacturer when none is set. false after a memory
// report.
[[nodiscard]] bool Siemens_Begin(Message_Owner window, Kest_Image* r, const char* entry, const char* modality,
                                 int order);
// The family's pixels: one sample of 12 significant bits in 16.
void Siemens_Twelve_Bits_In_Sixteen(Kest_Image* r);
// The bits stored of a header that states the largest pixel value v: the
// integer part of log2(v + 2) (4095 gives 12), at most 16; a negative v
// gives 16.
[[nodiscard]] uint16_t Siemens_Bits_Of_Largest(int v);

// A number printed in a header text, read as atoi reads it (leading
// blanks, a sign, digits up to the first other byte), held inside int
// instead of overflowing.
[[nodiscard]] int Siemens_Text_Number(std::string_view text);

// One field of a header part, as the header listing shows it: its offset
// from the part's start, its kind and (for texts) its width. A part's table
// names every field the reader takes from it, so the table also says how far
// the part reaches.
enum class Siemens_Field_Kind : uint8_t { Short, Int, Hex, Vax, Text };
struct Siemens_Field {
  uint16_t offset;
  Siemens_Field_Kind kind;
  uint16_t width;  // texts only
  const char* label;
};

// The bytes from a part's start to the end of its last field.
[[nodiscard]] uint64_t Siemens_Part_Extent(std::span<const Siemens_Field> fields);
// Lists the fields of the part at `at` of the block, at the dump level.
void Siemens_List_Part(Message_Owner window, const Header_Block& b, uint64_t at,
                       std::span<const Siemens_Field> fields);
// True when a part at `at` (a signed offset the header gave) lies with all
// its fields inside the block; else writes "Part of the header (=<name>) is
// out of bounds!" and the part is not read.
[[nodiscard]] bool Siemens_Part_Inside(Message_Owner window, const Header_Block& b, int64_t at,
                                       std::span<const Siemens_Field> fields, const char* name);

// The NUMARIS 2 header block: its size, and its decoder. The block is read
// only inside those bytes: the caller guarantees Siemens_NUMARIS_2_Block
// readable bytes at `block`. 1 when the directory was accepted and every
// part inside the block decoded (a part outside it is reported and
// skipped); 0 for a directory of more than 10 entries or after a memory
// report. Leaves the manufacturer, slices, frames, bits allocated, sign and
// byte order of the record alone; the fields it fills only while empty keep
// what they hold.
inline constexpr std::size_t Siemens_NUMARIS_2_Block = 5632;
int Siemens_NUMARIS_2_Read_Header_2(Message_Owner window, const void* block, Kest_Image* record);

// The NUMARIS 1 header block and its decoder, in the same manner: the
// caller guarantees Siemens_NUMARIS_1_Block readable bytes; a part outside
// the block, or across its end, is reported and skipped. 0 only after a
// memory report.
inline constexpr std::size_t Siemens_NUMARIS_1_Block = 4096;
int Siemens_NUMARIS_1_Read_Header_2(Message_Owner window, const void* block, Kest_Image* record);

// The SOMATOM PLUS header block: its size, and its decoder (dates, patient,
// acquisition values, the edge labels and the slice geometry they give, the
// pixel description). The caller guarantees Somatom_Plus_Block readable
// bytes at `block`. 1, or 0 after a memory report.
inline constexpr std::size_t Somatom_Plus_Block = 4096;
int Siemens_SomatomPlus_Read_Header_2(Message_Owner window, const uint8_t* block, Kest_Image* record);
