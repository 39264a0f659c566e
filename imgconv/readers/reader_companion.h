// The vendor readers' kit: companion files (the pixels of a header kept in
// another file, or a second file a format needs).
//
// A companion is named only relative to the header's folder: a name that is
// absolute, or that climbs out of the folder with a ".." part, is refused,
// so a header can never make the program read a file elsewhere. A header read
// from memory has no folder: its companion cannot be found and the read
// fails with a message. Any thread.
#pragma once

#include <string>
#include <string_view>

#include "imgconv/core/kest_image.h"
#include "platform/os/os_handle.h"

// The path of the companion `relative` of record `r` (its folder followed by
// `relative`), in *path. false after the error line when the name is
// refused or the record was read from memory.
[[nodiscard]] bool Reader_Companion_Path(Message_Owner window, const Kest_Image* r,
                                         std::string_view relative, std::string* path);

// The same for a name that must lie beside the header itself: any folder
// part (a separator) is refused too.
[[nodiscard]] bool Reader_Companion_Beside(Message_Owner window, const Kest_Image* r,
                                           std::string_view name, std::string* path);

// A companion the format names itself (never a name from the header) in the
// folder above the record's: its path in *path, true when that file exists.
// A record read from memory has no folder, so it has no such companion.
[[nodiscard]] bool Reader_Companion_Above(const Kest_Image* r, const char* name, std::string* path);

// The record's folder and base name followed by `extension` (".img").
[[nodiscard]] bool Reader_Companion_With_Extension(Message_Owner window, const Kest_Image* r,
                                                   const char* extension, std::string* path);

// A multi-file format read from memory cannot reach the other files of its
// set: true after the four warning lines ("Multi-part file format!" and how
// to convert such a set) when `r` has no file name, false for a file.
[[nodiscard]] bool Reader_Multi_Part_From_Memory(Message_Owner window, const Kest_Image* r);

// Makes `path` the file the pixels are read from (file_data; the old text
// is freed). false after the memory report naming "ima->file_data".
[[nodiscard]] bool Reader_Set_Data_File(Kest_Image* r, const std::string& path);

// Appends a companion the reader read to the read's watch file, when the
// record carries one (the dispatcher writes the input and file_data itself).
void Reader_Watch(const Kest_Image* r, const std::string& path);
