// Pixel codes and header rules of the older CT, MR and PET vendor formats,
// written as pure functions over bytes already read: each reads only the
// bytes it is given and writes only the pixels it is given room for. Any
// thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/dicomlib/values.h"
#include "support/utilcore/matrix4x4.h"

// GE CT 9800 storage record (g2.storage): the stored half-width of each
// image line, from the image map.
struct Ge_CT9800_Storage {
  int16_t* line_size;  // `lines` entries
  uint16_t lines;
};

// GE CT 9800 difference code over all lines of a `width` × `lines` image:
// 0xxxxxxx yyyyyyyy an absolute value, 10xxxxxx adds 0..63, 11xxxxxx adds
// the byte as a signed value; the value carries over from line to line.
// With a line-size table (`sizes`, `nb_sizes` entries), line j keeps only
// its 2 × sizes[j] centred pixels and the others get `fill`; an entry out of
// 0..width/2 is held inside it. Pixels the code does not reach stay as they
// are. Answers the number of pixels decoded.
std::size_t Ge_CT9800_Decode(const uint8_t* code, std::size_t n, int width, int lines, const int16_t* sizes,
                             int nb_sizes, uint16_t fill, uint16_t* out);
// The pixels the code of such an image stores: what a whole code decodes.
std::size_t Ge_CT9800_Stored_Pixels(int width, int lines, const int16_t* sizes, int nb_sizes);

// GE PACE code: a big-endian first value, then 0x80 toggles the difference
// mode, 0x81 k repeats the value k times, otherwise an absolute big-endian
// value or a signed byte added to the last. Answers the pixels produced
// (at most `count`).
std::size_t Ge_Pace_Decode(const uint8_t* code, std::size_t n, int16_t* out, std::size_t count);

// Picker IQ/PQ word code (16-bit words, high byte first) into `count`
// signed pixels: 11 + 14 bits a run of that many -1000 pixels; 10 + 14 bits
// a signed literal that becomes the running value; 01 01 one signed 10-bit
// difference; 01 10 two 6-bit ones; 00 01, 00 10, 00 11 one, two or three
// 4-bit ones (each difference added to the running value, in 16 bits, and
// written). Other words are skipped and counted; a word met once all
// `count` pixels are written ends the decode as an overrun. Answers the
// pixels written.
struct Picker_IQ_Decode_Notes {
  int invalid = 0;
  bool overrun = false;
};
std::size_t Picker_IQ_Decode(const uint8_t* code, std::size_t n, int16_t* out, std::size_t count,
                             Picker_IQ_Decode_Notes* notes);

// GE PACE header numbers (pure; exposed for their tests).
// Two characters of a number: "B7" is 117, "07" is 7.
int Ge_Pace_Letter_Number(const char* two);
// An MR scan time: "02:30" is 150 seconds, "45.5" 45.5.
double Ge_Pace_Scan_Seconds(const char* five);
// The turn from the stored directions to the patient's, by the patient's
// entry (16 head first, 32 feet first) and posture (1 supine to 4).
Matrix_4x4 Ge_Pace_Rotation(int entry, int posture);

// Elscint CT storage record (g2.storage) of a compressed image: per line
// where it starts in the file, its first and past-last stored columns and
// its stored length in 16-bit words.
struct Elscint_Storage {
  uint32_t* line_offset;
  uint16_t* line_start;
  uint16_t* line_stop;
  int16_t* line_length;
  uint32_t value_3068;  // carried along, not used by the decoder
  uint16_t lines;
};
void Elscint_Storage_Free(Elscint_Storage* storage);

// One Elscint compressed line of `n_bytes` bytes (changed: its code words
// are put in reading order) into a row of `width` pixels: start column,
// first value, count, then 7- or 15-bit differences, the last value at the
// end. A sum above 4,096 repeats the previous pixel; columns outside the
// row are skipped. false when the code runs past the line.
bool Elscint_Decode_Line(uint8_t* line, std::size_t n_bytes, uint16_t* out, int width);

// Imatron: the z of a slice from its target, ring (its parity keeps the
// ring's sign) and table offset in mm; the date of a date text by its
// shape ("12JAN1995", "12-JAN-95", "JAN-12-95", "01-12-95").
float Imatron_Slice_Z(int target, int ring, float table_offset);
int Imatron_Make_Date(Kestrovane_Date* date, const char* text);

// GE GEMS PET: the tokens of a line split at each "|" (two bars in a row
// give an empty token, a bar at the end of the line none after it).
std::vector<std::string> Ge_GEMS_PET_Tokens(std::string_view line);
