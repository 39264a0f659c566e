// The plain copy of a styled message: what consoles, files and boxes show.
#pragma once

#include <cstddef>

// [any thread] Copies `text` into `out` (at most `size` bytes, always
// terminated), dropping the styling bytes (below 6 and above 239) and every
// other control character except tab and line feed. Answers `out`.
char* Plain_Text_Copy(char* out, std::size_t size, const char* text);
