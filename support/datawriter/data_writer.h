// The writer of saved data: grey-level and label volumes in the IGB format
// (<base>.gli, 32-bit little-endian floats; <base>.tag, one byte a voxel),
// and meshes as MOVIE.BYU, DXF, STL (binary and ASCII), OBJ and VRML.
//
// The core binds this library by name at run time (Data_Writer_Library and
// the entry names below) and releases it after each call; only these
// entries are exported. Every file is
// written under a temporary name beside its target and renamed into place
// only when every write and the close succeeded, so a failed write never
// leaves a half file under the real name. The writer owns nothing it
// receives; failures are reported through Error_Fct.
//
// [any thread] Every entry; one call must not share its output names with
// another running call.
#pragma once

#include <cstdint>

#include "platform/os/os_export.h"

struct Movie_Objs;

// File name of the library, looked up beside the program, then on the
// library path.
inline constexpr char Data_Writer_Library[] = "libdatawriter.so";

// A volume to save: res[0] columns (x, fastest), res[1] rows, res[2] slices,
// res[3] frames (0 counts as 1); voxels x fastest, then y, slice, frame.
// `grey` (may be NULL) and `tag` (may be NULL) point at res[0]·…·res[3]
// values. Position of the first voxel, spacing and the row and column
// directions go into the header as org_*, inc_*, dir_h_* and dir_v_*.
struct Data_Volume {
  int res[4];
  float org[3];
  float inc[3];
  float dir_h[3];
  float dir_v[3];
  const float* grey;
  const uint8_t* tag;
};

// Writes `<base>.gli` from volume->grey and `<base>.tag` from volume->tag
// (each when present). Answers the number of files written (0 after a
// report when the volume is invalid or nothing could be written; a volume
// with neither buffer writes nothing and answers 0).
VORLAN_PLUGIN_ENTRY int Data_Write_Volume(const char* base, const Data_Volume* volume);

// The geometry export hand-over: `format` "mov", "dxf", "obj", "wrl",
// "stl_ascii" or "stl"; any other word (the save dialog's "---") takes the
// format from the extension of `path` (.byu/.mov/.g, .dxf, .obj, .wrl/.vrml,
// .stl as binary). `name` names the file's content (geometry name or
// pattern). `meshes` holds n records followed by NULL, `tags` and `colors`
// (0x00BBGGRR) n values each. All meshes go into one file at `path`.
// Answers the number of geometries written: 0 after a report when nothing
// was written (bad arguments, unknown format, write failure).
VORLAN_PLUGIN_ENTRY int Data_Write_Geom(const char* format, const char* path, const char* name, int n,
                                        Movie_Objs** meshes, const uint16_t* tags, const uint32_t* colors);

// Entry names and types for binding at run time.
inline constexpr char Data_Write_Volume_Entry[] = "Data_Write_Volume";
inline constexpr char Data_Write_Geom_Entry[] = "Data_Write_Geom";
using Data_Write_Volume_Fn = int (*)(const char*, const Data_Volume*);
using Data_Write_Geom_Fn = int (*)(const char*, const char*, const char*, int, Movie_Objs**, const uint16_t*,
                                   const uint32_t*);
