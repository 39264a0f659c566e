// Shared helpers of the frame caches (work rows, display images, histogram,
// gradient state): finding or creating a frame's user buffer under its id.
#pragma once

#include <cstdint>

class Vorlan_2D_Frame;
class Vorlan_Buffer;
class Region_2D;

// [frame's thread] User buffer `id` of the frame; when missing a new buffer
// of `priority` named `name`, attached under `id` (*created set). NULL when
// the buffer object cannot be made ("memory error in new" naming `source`)
// or cannot be attached.
Vorlan_Buffer* Frame_Cache_Buffer(Vorlan_2D_Frame* frame, std::uint32_t id, std::uint16_t priority, const char* name,
                                  const char* source, bool* created);

// [frame's thread] The rows of the buffer's Res_X × Res_Y matrix of
// `element` bytes, made when the buffer holds none (*made set, rows not
// cleared). NULL when locked or memory fails.
void** Frame_Cache_Rows(Vorlan_2D_Frame* frame, Vorlan_Buffer* buffer, std::uint16_t element, bool* made);

// [gui thread] The data of the frame's display buffer `id` (`bytes` long),
// made when missing or of another size (*fresh set: the whole frame is to
// be converted). NULL when the buffer cannot be made or is locked.
void* Frame_Display_Block(Vorlan_2D_Frame* frame, std::uint32_t id, const char* name, std::uint32_t bytes,
                          bool* fresh);
// [any thread] Pixel bounds of a frame region, clipped to the frame; false
// when nothing is left.
bool Frame_Region_Bounds(const Vorlan_2D_Frame* frame, const Region_2D& r, int* x0, int* y0, int* x1, int* y1);
// [any thread] The RGBA bytes of label entry l: the high bytes of the
// 16-bit colour tables and alpha × 255 held to 0..255 (0 for a table that
// is missing).
void Frame_Label_Rgba(std::uint8_t* px, unsigned l, const std::uint16_t* red, const std::uint16_t* green,
                      const std::uint16_t* blue, const float* alpha);
