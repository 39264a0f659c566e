// Memory for large pixel buffers, kept across files and series.
// A slice of 512 x 512 x 16 bits is 512 KiB; the C allocator hands memory of
// that size back to the system when it is freed, so every file of a series
// pays for fresh pages again, and a fresh 4 KiB page costs more on a virtual
// machine than reading what goes into it. Buffers of 256 KiB or more are
// carved here from regions of 2 MiB pages (where the system has such pages
// free, so that no allocation waits for memory to be compacted); freed
// blocks are joined with their free neighbours and given out again, and a
// region wholly free goes back to the system only beyond a kept amount: as
// much as the last series held, so that reading it again (or one of its
// size) takes no fresh page.
// Smaller buffers come from the C allocator.
//
// A buffer from Pixel_Alloc is released ONLY by Pixel_Free (or grown by
// Pixel_Realloc): free() on it stops the program (its header is made so that
// the C allocator refuses it). Pixel_Free and Pixel_Realloc also take memory
// from malloc/calloc/realloc, so a site that frees a record's pixels uses
// them whatever allocated the buffer.
#pragma once

#include <cstddef>

// [any thread] `bytes` of uninitialised memory, aligned to 64 bytes; NULL
// when there is none.
[[nodiscard]] void* Pixel_Alloc(std::size_t bytes);

// [any thread] `bytes` from `p` kept, as realloc does; `p` from Pixel_Alloc
// or the C allocator (or NULL). NULL when there is no memory (`p` left as it
// was).
[[nodiscard]] void* Pixel_Realloc(void* p, std::size_t bytes);

// [any thread] Releases `p` from Pixel_Alloc, Pixel_Realloc or the C
// allocator; NULL is ignored.
void Pixel_Free(void* p);

// [any thread] True when `p` lies in a block of the pool.
[[nodiscard]] bool Pixel_Memory_Owns(const void* p);

// What the pool holds now, in bytes.
struct Pixel_Memory_Figures {
  std::size_t mapped = 0;  // regions taken from the system
  std::size_t in_use = 0;  // blocks given out
  std::size_t regions = 0;
  std::size_t given = 0;  // blocks given out since the start, a count
  std::size_t kept = 0;   // wholly free bytes that may stay mapped now
};
[[nodiscard]] Pixel_Memory_Figures Pixel_Memory_Get_Figures();

// [any thread] The bytes of wholly free regions kept for later files;
// regions beyond it go back to the system as they become free, and at once
// for those free now. Fixed at `bytes` until Pixel_Memory_Keep_By_Use.
void Pixel_Memory_Set_Kept(std::size_t bytes);

// [any thread] The kept bytes follow the series read, as at the start: the
// most memory of regions holding blocks at once until the pool was last
// wholly free (the last series), or since when more; never below 256 MiB
// nor above an eighth of the machine's memory.
void Pixel_Memory_Keep_By_Use();
