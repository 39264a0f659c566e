// Reformat of raw pixel buffers into the record's internal layout: frames back
// to back, whole bytes per sample, native byte order, interleaved samples,
// red before blue.
#pragma once

#include <cstdint>

#include "imgconv/core/kest_image.h"
#include "platform/os/os_handle.h"

// [any thread] Turns `buffer` (C allocator or pixel memory, laid out as the
// record's layout fields say, at least Kest_Image_Raw_Size bytes long) into
// the internal layout and answers the buffer to keep, which the caller owns
// (Pixel_Free). It may answer `buffer` itself
// or a new block, in which case `buffer` has been released. NULL after an
// error (memory, unsupported packed width, a buffer shorter than the layout
// needs), with `buffer` released. Updates g2.pix_store and g2.pix_config.
[[nodiscard]] void* Kest_Image_Image_Reformat(Message_Owner window, Kest_Image* record,
                                              void* buffer);

// Where the first of several packed (1-, 2- or 4-bit) values sits in its
// byte. Most vendor formats put it in the high bits; DICOM puts it in the
// low bits (PS3.5 8.1.1).
enum class Kest_Bit_Order : uint8_t { Msb_First = 0, Lsb_First = 1 };

// [any thread] The same for a buffer of `size` bytes: a buffer shorter than
// Kest_Image_Raw_Size is refused (reported, released, NULL). `order` says
// how sub-byte values are packed.
[[nodiscard]] void* Kest_Image_Image_Reformat_Sized(Message_Owner window, Kest_Image* record,
                                                    void* buffer, uint64_t size,
                                                    Kest_Bit_Order order = Kest_Bit_Order::Msb_First);

// [any thread] Bytes the buffer must hold before the reformat: Z·T frames of
// X·Y·S samples at g2.pix_store bits (rounded up to whole bytes), each
// preceded by ima_offset bytes. 0 when the sizes overflow 64 bits or
// ima_offset is negative.
[[nodiscard]] uint64_t Kest_Image_Raw_Size(const Kest_Image* record);
