// Shared helpers of the frame caches (work rows, display images, histogram,
// gradient state): finding or creating a frame's user buffer under its id.
#pragma once

#include <cstdint>

class Vorlan_2D_Frame;
class Vorlan_Buffer;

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
