// Folder and file names of exported frames, made from header text (study ID,
// patient name, series description): one safe name part for Linux, and a
// file name that no existing file holds, so an export never overwrites.
#pragma once

#include <cstddef>
#include <string>

// Longest name part an export makes, in bytes.
inline constexpr std::size_t Export_Name_Max = 64;

// [any thread] `text` as one folder or file name part: every blank removed,
// '/', '\', ':', '*', '?', '"', '<', '>', '|' and control characters made '_'
// (Str_2_Windows), leading dots removed (no hidden names, no "." or ".."),
// cut to `max_bytes` without splitting a UTF-8 sequence; "_" when nothing is
// left. NULL reads as empty.
std::string Export_Name_Part(const char* text, std::size_t max_bytes = Export_Name_Max);

// [any thread] The first of "<folder><base><extension>",
// "<folder><base>-2<extension>", ... "-999" that names nothing yet (not even
// a dangling link); false when all are taken. `folder` ends with '/'.
// Writers still rename into place without replacing (another writer may take
// the name in between).
[[nodiscard]] bool Export_Free_Path(const std::string& folder, const std::string& base, const char* extension,
                                    std::string* out);

// [any thread] Moves the complete file `temp` to `final` only when nothing
// is there yet, in one step (no moment where another writer's file could
// be replaced): an export never replaces a file that appeared after
// Export_Free_Path chose the name. True when in place; false with errno
// EEXIST when a file took the name first, or with the failure's errno. The
// temporary file is gone afterwards in every case.
[[nodiscard]] bool Export_Place(const std::string& temp, const std::string& final);
