// Folder listings: the sub-folders of a folder (Scan_Dir) or its files
// matching a pattern (Scan_File), as one block of 48-byte entries ended by an
// entry whose path and name are NULL and whose word is 0.
#pragma once

#include <cstdint>

// Bits of Dir_Obin::flag. Callers walking folders skip every entry whose flag
// is not 0, so a flagged entry is one they should leave alone.
enum : uint8_t {
  Dir_Flag_Hidden = 0x01,  // the name starts with '.'
  Dir_Flag_Link = 0x02,    // a symbolic link to a folder: following it could loop
};

// Values of Dir_Obin::type.
enum : uint8_t { Dir_Type_End = 0, Dir_Type_File = 1, Dir_Type_Folder = 2 };

struct Dir_Obin {
  char* path;      // full path: the folder, '/' when it lacks one, the name; NULL ends the list
  char* name;      // the entry's name; NULL ends the list
  uint32_t word;   // position in the list from 1; 0 ends the list
  uint8_t flag;    // Dir_Flag_* bits, 0 for an ordinary entry
  uint8_t type;    // Dir_Type_File or Dir_Type_Folder
  uint16_t spare;  // 0
  int64_t size;    // bytes of a file, 0 for a folder
  int64_t mtime;   // last modification, seconds since 1970-01-01 UTC
  uint64_t reserved;
};
static_assert(sizeof(Dir_Obin) == 48, "Dir_Obin entries are 48 bytes");

// [any thread] The sub-folders of `folder` (links to folders included and
// flagged), sorted by name (letters compared without case, ties in byte
// order); "." and ".." are not listed. An empty folder gives just the end
// entry. NULL when `folder` cannot be read. Free with Scan_Free.
Dir_Obin* Scan_Dir(const char* folder);

// [any thread] The files of `folder` (links to files included) whose names
// match `pattern` (Str_Match wildcards; NULL, "*" and "*.*" match every
// file, with or without a dot), sorted as Scan_Dir. NULL when `folder` cannot
// be read. Free with Scan_Free.
Dir_Obin* Scan_File(const char* folder, const char* pattern);

// [any thread] Releases a list of Scan_Dir or Scan_File, its texts included.
// NULL is allowed.
void Scan_Free(Dir_Obin* list);
