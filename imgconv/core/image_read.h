// Image read pipeline: fills a record's pixel buffer `data` after its header
// read, measures the value range, settles byte order and sign, applies the
// vendor corrections and computes the checksum. Every function changes only
// the given record and runs on the caller's thread; the stream position ring
// of dicomlib is per thread.
#pragma once

#include <cstdint>

#include "imgconv/core/kest_image.h"
#include "platform/os/os_handle.h"

struct Kest_Pixel_Totals;

// [any thread] Reads the pixels of `record` into `data` (owned by the record).
// 1 (or the format reader's positive result) when `data` holds the pixels;
// 0 on failure (reported); a reader's zero or negative result unchanged.
// A read that reported an error (level Level_Error) is a failure whatever
// the reader answered: its pixels are dropped. A record whose `data` is set
// answers at once: 1, or 0 when it is marked Image_Flag_Incomplete (the
// pixels a cut file held, kept for a caller that wants to see them).
int Kest_Image_Image_Read(Message_Owner window, Kest_Image* record);

// [any thread] 1 (or User_Image_PreProc's result) when the record's
// compression can be read, 0 (reported) when it cannot.
int Image_Image_PreProc(Message_Owner window, Kest_Image* record);

// [any thread] The raw reader: the pixels at pixel_offset (or at the per-frame
// offsets) of the file or stream, sizes checked against the source before
// anything is allocated, then reformatted. 1 when `data` is set, 0 (reported).
int Image_Read_Generic(Message_Owner window, Kest_Image* record);

// [any thread] Measures g2.pix_min/pix_max and g2.float_min/float_max. 1.
int Image_Image_Min_Max(Message_Owner window, Kest_Image* record);

// [any thread] For floating kinds, the float range of `pixels` (laid out like
// the record) and the offset and scale that map it onto 0..Config_MR_Max_UShort;
// rewrites slope and intercept to lead back to the stored values. 1.
int Image_Image_Float_Range(Message_Owner window, Kest_Image* record, const void* pixels);

// [any thread] The sum of all voxel values, wrapping in 32 bits. Inside a
// pixel read, the sum its last range measurement made when the pixels are
// still those it measured.
[[nodiscard]] int32_t Image_Image_Checksum(const Kest_Image* record);

// [any thread] Said by a step of a pixel read that rewrites pixels without
// measuring them again: the next checksum makes its own pass.
void Image_Image_Totals_Forget();

// [any thread] Said by a reader inside a pixel read that measured the
// record's pixels (Kest_Image_Pixel_Totals_Part) as it placed them in their
// final buffer, with nothing left to change them but steps that forget the
// memo: the range measurement and the checksum take these totals instead of
// a pass over the pixels. The totals hold while the record keeps that
// buffer and its layout.
void Image_Image_Totals_Offer(const Kest_Image* record, const Kest_Pixel_Totals& totals);
