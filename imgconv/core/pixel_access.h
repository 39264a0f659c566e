// Voxel access of image records: every consumer reads and writes voxels
// through these functions instead of decoding the stored pixel type itself.
// Voxel (x, y, z, t) lies at index x + X·(y + Y·(z + Z·t)); a coordinate is
// out of range when it is negative or not below its dimension. The window
// argument is kept for the callers' symmetry and is not used.
#pragma once

#include <cstdint>

#include "imgconv/core/kest_image.h"
#include "platform/os/os_handle.h"

// Marks the setters leave in a record's `flags` (bits Image_Flags leaves
// free): what was written since the read, and that the pixels differ from
// any saved copy.
inline constexpr uint32_t Image_Flag_Grey_Changed = 0x1000000;
inline constexpr uint32_t Image_Flag_Labels_Changed = 0x2000000;
inline constexpr uint32_t Image_Flag_Unsaved = 0x4000000;

// [any thread] Bytes of one stored element of `pix_type` (1 for 2, 3, 178;
// 2 for 4, 5, 180; 4 for 8, 9, 25, 26, 28, 194; 8 for 32, 196; 3 for 130;
// 6 for 132; 12 for 136; 16 for 200); 0 for types without a layout.
[[nodiscard]] int Kest_Image_Element_Size(uint8_t pix_type);

// [any thread] Address of voxel (x, y, z, t) in `buffer`, laid out like the
// record with elements of `size` bytes; NULL when the record or buffer is
// missing or a coordinate is out of range. Points into the caller's buffer.
[[nodiscard]] void* Kest_Image_Pixel_Get(Message_Owner window, const Kest_Image* record,
                                         void* buffer,
                                         uint8_t size, int16_t x, int16_t y, int16_t z, int16_t t);

// [any thread] The voxel as a 32-bit integer: 0 when the record or `data` is
// missing, g2.pix_fill when out of range or of an unknown type.
[[nodiscard]] int32_t Kest_Image_Pixel_Get_Int(Message_Owner window, const Kest_Image* record,
                                               int16_t x, int16_t y, int16_t z, int16_t t);

// [any thread] The integer values of one row (y, z, t) into `out` (res_x
// entries), exactly as Kest_Image_Pixel_Get_Int gives them voxel by voxel;
// the whole-volume passes use it so the type is decided once per row.
// 0 when the row is outside the record or there are no pixels.
int Kest_Image_Pixel_Get_Row_Int(const Kest_Image* record, int16_t y, int16_t z, int16_t t,
                                 int32_t* out);

// What one pass over every voxel of a grey record gives: the smallest and
// largest value other than g2.pix_fill (and how many such values there
// are), and the sum of every value as a 32-bit word that wraps.
struct Kest_Pixel_Totals {
  int32_t min = 0;
  int32_t max = 0;
  uint64_t valid = 0;
  uint32_t sum = 0;
};

// [any thread] The totals over the whole volume, each value exactly as
// Kest_Image_Pixel_Get_Row_Int gives it, in one typed pass over the buffer
// for the 8- and 16-bit grey types (2, 3, 4, 5, 178). false, with `out`
// untouched, for any other type, for a record without pixels, or for one
// whose rows the 16-bit coordinates cannot reach: the caller then walks the
// rows.
[[nodiscard]] bool Kest_Image_Pixel_Totals(const Kest_Image* record, Kest_Pixel_Totals* out);

// [any thread] The values Kest_Image_Pixel_Totals measures: every voxel of
// every frame; 0 when the row reader cannot reach them.
[[nodiscard]] uint64_t Kest_Image_Pixel_Totals_Count(const Kest_Image* record);

// [any thread] The totals of `n` values laid out as the record's pixels,
// starting at `values` (a value's first byte): a reader measures each part
// of the pixels as it lands, while it is still in the cache, and the parts
// merged in any order with Kest_Pixel_Totals_Merge give what
// Kest_Image_Pixel_Totals gives for the whole. false as it is.
[[nodiscard]] bool Kest_Image_Pixel_Totals_Part(const Kest_Image* record, const void* values, uint64_t n,
                                                Kest_Pixel_Totals* out);

// [any thread] Adds the totals of another part to `into` (which starts as a
// default Kest_Pixel_Totals, the totals of nothing).
void Kest_Pixel_Totals_Merge(Kest_Pixel_Totals* into, const Kest_Pixel_Totals& part);

// [any thread] The label byte; 0 when missing or out of range.
[[nodiscard]] uint8_t Kest_Image_Pixel_Get_Tag(Message_Owner window, const Kest_Image* record,
                                               int16_t x, int16_t y, int16_t z, int16_t t);

// [any thread] Stores the value and marks `flags` (Image_Flag_Grey_Changed |
// Image_Flag_Unsaved). 0 when the record or `data` is missing or a
// coordinate is out of range, else 1 (also for types that store nothing,
// which are left unmarked).
int Kest_Image_Pixel_Set_Int(Message_Owner window, Kest_Image* record, int16_t x, int16_t y,
                             int16_t z, int16_t t, int32_t value);

// [any thread] Stores the label and marks `flags` (Image_Flag_Labels_Changed |
// Image_Flag_Unsaved).
// 0 when the record or label plane is missing or out of range, else 1.
int Kest_Image_Pixel_Set_Tag(Message_Owner window, Kest_Image* record, int16_t x, int16_t y,
                             int16_t z, int16_t t, uint8_t label);

// [any thread] A stored value as a rescaled float: (value + 0.000001) ×
// slope + intercept (colour values first brought to their luminance).
[[nodiscard]] float Kest_Image_Int_2_Float(int32_t value, uint8_t type, float intercept,
                                           float slope);

// [any thread] A stored value as an unsigned 16-bit display value; `max` and
// `min` are the series extremes or both 0.
[[nodiscard]] uint16_t Kest_Image_Int_2_Short(int32_t value, uint8_t type, int32_t max,
                                              int32_t min);
