// File names of the read module: splitting a path into folder, base name and
// extension without cutting long parts, the composition of an image line's
// name ($PATH, $PATIENT, the default folder) and folder texts, all bounded by
// the module's path room.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace read_names {

struct Path_Parts {
  std::string folder;     // up to and including the last '/' or '\\'
  std::string name;       // base name without extension
  std::string extension;  // from the last dot of the base name on (dot included)
};

// [any thread] The parts of `path` (dots that begin the base name belong to
// the name, as utilcore's Get_Generic_Name has it, but nothing is cut).
Path_Parts Split(const char* path);

// [any thread] The length of the folder part of `path`: up to and including
// its last '/' or '\\', 0 without one.
std::size_t Folder_Length(std::string_view path);

// [any thread] `argument` without its enclosing double quotes.
std::string Unquoted(const char* argument);
// [any thread] The same, read in place in `argument` (empty for NULL).
std::string_view Unquoted_View(const char* argument);

// [any thread] True when the three-letter extension `extension` (with or
// without its dot) equals `wanted` on its first three characters, any case.
bool Extension_Is(const std::string& extension, const char* wanted);

// [gui thread] The level 2 lines of a name that cannot be opened because it
// is longer than the path room: the ERROR line, the first 10 and last 17
// characters, then `why`.
void Report_Too_Long(const char* name, const char* why);

// [gui thread] The level 2 lines naming `name` after the ERROR line: in full
// up to 31 characters, else shortened.
void Report_Name(const char* name);

// [gui thread] The name checks shared by the openings of image and geometry
// files: a name over the path room is refused (" path too long"); blanks
// around it and enclosing quotes are removed; a folder of 259 or more, a base
// name or an extension of 256 or more characters are refused with their
// limit. Each refusal writes the level 2 lines. True with the cleaned path in
// *path and its parts in *parts.
bool Open_Name(const char* name, std::string* path, Path_Parts* parts);

// [gui thread] A folder argument: quotes removed, '/' appended when missing.
// False (reported as too long) when the result would exceed the path room.
bool Folder_Text(const char* argument, std::string* folder);

// [gui thread] The analysis of an image line's arguments (the name first,
// then the optional t=, i=, p=, g= parts as the script engine splits them):
// the composed full name, the offset text and the index text as heap texts
// for the caller to free (NULL when absent). 1 on success; 0 after a memory
// report, or when the composed name exceeds the path room (reported).
int Read_Analyse_File(int count, char** args, char** name, char** offset, char** index);

}  // namespace read_names
