// Whole-file load: the readers' way to take a text or companion file into
// memory in one piece. Both functions go through the host's hooks
// (image_hooks.h) when it set them.
#pragma once

#include "platform/os/os_handle.h"

// Largest file Kest_Get_File loads: the size travels as an unsigned 32-bit
// value, and one byte more is needed for the closing NUL.
inline constexpr unsigned long long Kest_Get_File_Max = 0xFFFFFFFEull;

// [any thread] The whole file `file` in a new buffer with a NUL byte after its
// last byte; its size in *size when `size` is not NULL. NULL when the file
// does not exist (silently), cannot be opened or read, is larger than
// Kest_Get_File_Max, or memory runs out (each reported to `window`). The
// caller releases the buffer with Kest_Free_File.
[[nodiscard]] char* Kest_Get_File(Message_Owner window, const char* file, unsigned* size);

// [any thread] Releases a buffer of Kest_Get_File (through User_Free_File when
// the host set it). NULL is ignored.
void Kest_Free_File(char* buffer);
