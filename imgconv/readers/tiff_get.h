// Values of the open directory through libtiff's TIFFGetField, asked for
// only with the arguments libtiff hands that tag back in: asking with other
// storage writes past it.
//
// The tags of libtiff's own directory have the arguments its TIFFGetField
// documents (a table here: the size TIFFFieldSetGetSize gives for them is
// not their storage); the other tags libtiff knows (custom and codec tags)
// have the storage their field definition gives. A tag libtiff met only in
// the file (an anonymous field) is never asked for. Any thread, on a handle
// only one thread uses.
#pragma once

#include <cstdint>
#include <vector>

struct tiff;

// [any thread] The first (or only) value of a tag, when libtiff has it.
[[nodiscard]] bool Tiff_Get_U16(tiff* t, uint32_t tag, uint16_t* v);
[[nodiscard]] bool Tiff_Get_U32(tiff* t, uint32_t tag, uint32_t* v);
[[nodiscard]] bool Tiff_Get_U64(tiff* t, uint32_t tag, uint64_t* v);
[[nodiscard]] bool Tiff_Get_Real(tiff* t, uint32_t tag, float* v);
[[nodiscard]] bool Tiff_Get_Double(tiff* t, uint32_t tag, double* v);
[[nodiscard]] bool Tiff_Get_Text(tiff* t, uint32_t tag, const char** v);
// Two 16-bit values (PageNumber, HalftoneHints, DotRange, YCbCrSubSampling).
[[nodiscard]] bool Tiff_Get_U16_Pair(tiff* t, uint32_t tag, uint16_t* a, uint16_t* b);
// The values of an array tag: reals (WhitePoint, PrimaryChromaticities,
// YCbCrCoefficients), 64-bit offsets and counts (strips, tiles, sub-IFDs,
// the old JPEG tables). Empty when libtiff has none.
[[nodiscard]] std::vector<float> Tiff_Get_Reals(tiff* t, uint32_t tag);
[[nodiscard]] std::vector<uint64_t> Tiff_Get_U64s(tiff* t, uint32_t tag);
