// Pixel coherence (byte order and sign decided from the data themselves) and
// the vendor post-processing of freshly read pixels. Called by the image read
// pipeline after the range measurement; each changes only the given record.
#pragma once

#include <cstdint>

#include "imgconv/core/kest_image.h"
#include "platform/os/os_handle.h"

// Modality ids used by the pixel steps (two ASCII letters, first one high).
inline constexpr uint16_t Kest_Modality_CT = 0x4354;
inline constexpr uint16_t Kest_Modality_MR = 0x4D52;
inline constexpr uint16_t Kest_Modality_NM = 0x4E4D;
inline constexpr uint16_t Kest_Modality_US = 0x5553;

// [any thread] Settles byte order and sign of integer pixels of more than 8
// bits; may replace `data` and change g2.pix_swap, g2.pix_signed and
// g2.pix_type. 1, or 0 after a memory error or a failed measurement.
int Image_Image_Coherence(Message_Owner window, Kest_Image* record);

// [any thread] Mean absolute difference between horizontal neighbours (pairs
// holding the fill value skipped); 0 when there is no pair to compare.
[[nodiscard]] float Image_Image_Variation(Message_Owner window, Kest_Image* record);

// [any thread] Fill value and vendor corrections, dimension test, mirror and
// rotation; then User_Image_PostProc. Its result, or 1; 0 when a flip buffer
// could not be allocated (the record keeps its pixels).
int Image_Image_PostProc(Message_Owner window, Kest_Image* record);

// [any thread] Fraction of voxels that change by more than 10 between blocks
// of X × factor voxels of the first frame; 0 when there is nothing to compare.
[[nodiscard]] float Image_Image_Line_Change(Message_Owner window, Kest_Image* record, float factor);

// [any thread] `pixels` mirrored (0x1000 in x, 0x2000 in y) and rotated
// (0x4000, X and Y of the record exchanged) as `flags` asks. Answers a new
// buffer (C allocator, the caller's) and leaves `pixels` to the caller; NULL
// after a memory report (record unchanged) and when no flag applies.
[[nodiscard]] void* Image_Image_Flip(Kest_Image* record, const void* pixels, uint32_t flags);
