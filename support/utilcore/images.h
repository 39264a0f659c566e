// Small picture files (icons, textures, title images): utilcore's own IGB
// format and TGA, read into one plain record.
//
// Pixels come out top row first, rows packed without padding, either 1 byte
// a pixel (grey) or 4 bytes a pixel in the order blue, green, red, alpha, so
// on this little-endian machine each 4-byte pixel is the 32-bit word
// 0xAARRGGBB. Malformed files are reported through Error_Fct (level 2) and
// fail; nothing is read or allocated past what the file really holds.
//
// The IGB file: text header lines of key:value tokens (separated by blanks,
// ',', ';' or tabs; keys without regard to case; '#' or '*' starts a comment)
// ended by a form feed, by the end of the file, or after 8 + n lines when a
// token sup:n is given. Keys used here: x (width), y (height), type ("byte"
// or "char": 1 byte a pixel; "rgba": 4 bytes stored red, green, blue,
// alpha), z and vect_z (when present, z IEEE floats follow the header and are
// passed over). Rows are stored bottom row first. Only the first plane of a
// multi-plane file is read. Other pixel types are refused.
#pragma once

#include <cstddef>
#include <cstdint>

struct IGB_data {
  int width = 0;
  int height = 0;
  int bytes_per_pixel = 0;  // 1 grey, 4 blue-green-red-alpha
  uint8_t* pixels = nullptr;  // width × height × bytes_per_pixel; IGB_Free releases it
};

// Largest picture the readers accept (64 Mi pixels: 8192 × 8192).
constexpr std::size_t Image_Max_Pixels = std::size_t{1} << 26;

// [any thread] Reads the IGB file at `path` into `image` (its old content is
// not freed: pass an empty or freed record). Non-zero on success; on failure
// the record is left empty.
[[nodiscard]] int IGB_Read_Image(const char* path, IGB_data* image);

// [any thread] Reads a TGA file: uncompressed or run-length encoded
// true-colour (24 bits: alpha 255; 32 bits), grey (8 bits, 1 byte a pixel)
// and colour-mapped (8-bit indices into a 24 or 32-bit map, 4 bytes a pixel)
// images, either origin and direction. Same rules as IGB_Read_Image.
[[nodiscard]] int TGA_Read_Image(const char* path, IGB_data* image);

// [any thread] Writes `image` (1 or 4 bytes a pixel) as an IGB file. Non-zero
// on success.
[[nodiscard]] int IGB_Write_Image(const char* path, const IGB_data* image);

// [any thread] Writes `image` as an uncompressed TGA file, top row first:
// 1 byte a pixel as 8-bit grey; 4 bytes a pixel as 24-bit true colour, or
// 32-bit keeping the alpha bytes when `with_alpha` is non-zero. The file is
// written aside and renamed into place, so a failed write leaves no picture.
// Non-zero on success.
[[nodiscard]] int TGA_Write_Image(const char* path, const IGB_data* image, int with_alpha);

// [any thread] Releases the pixels of a record filled by a reader and empties
// it; NULL and empty records are accepted.
void IGB_Free(IGB_data* image);
