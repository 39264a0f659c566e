// Vorlan_2D_File: one opened image file as the data model keeps it: the path,
// the time it was opened and the NULL-terminated list of image records the
// conversion library read from it, with a few values per record.
//
// The read module creates one per opened file and lists it in $DB_2D_FILE_PT;
// the 2D database hands its records to the tree builders, every frame points
// at its file and record, and the root's conversions read the per-record
// shift. The file owns its records (freed through the conversion library)
// and everything below; it outlives its frames: its destructor deletes them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/model/vorlan_base.h"

struct Kest_Image;

// Bit of a record's state: closed, skipped by the 2D database.
inline constexpr std::uint8_t RECORD_CLOSED = 0x40;

class Vorlan_2D_File : public Vorlan {
 public:
  // [gui thread] Takes the NULL-terminated list over (NULL: no records) and
  // copies the path. Class_B is the running number of the 2D file.
  Vorlan_2D_File(const char* path, Kest_Image** records);
  // [gui thread] Deletes every frame of the 2D tree built from this file's
  // records (inside "Critical_Region"), then frees the records, the
  // per-record values and the path.
  ~Vorlan_2D_File();
  Vorlan_2D_File(const Vorlan_2D_File&) = delete;
  Vorlan_2D_File& operator=(const Vorlan_2D_File&) = delete;

  // [any thread] The stored path against `path`, bytes unsigned: 0 equal,
  // -1 when the stored one sorts first, 1 otherwise.
  int Match(const char* path) const;

  // [any thread] Index of `record` in the list, -1 when it is not one of ours.
  int Record_Index(const Kest_Image* record) const;
  // [any thread] Sum over the records of slices × frames.
  long long Slice_Count() const;

  char* Path = nullptr;
  char** Text_A = nullptr;             // per record, NULL at creation, freed with the file
  char** Text_B = nullptr;
  std::int64_t Time = 0;               // opening time, seconds since 1970
  int Record_Nb = 0;
  std::uint8_t* Record_State = nullptr;  // RECORD_CLOSED
  float* Record_Shift = nullptr;       // along the record's normal, added to patient coordinates
  float* Record_Pixel = nullptr;       // when not 0, the pixel size a frame takes instead of the record's
  Kest_Image** Records = nullptr;      // NULL-terminated, owned

 private:
  // Every file alive is listed in one array, so that the newest Time can be
  // known without walking the frames (Vorlan_2D_File_Newest_Time); this is
  // the file's place in it.
  std::size_t live_at_ = 0;
};

// [any thread] The largest Time of the files alive now, 0 when there is
// none (or none is later than 1970), INT64_MAX when a file could not be
// listed: no frame's file is newer.
std::int64_t Vorlan_2D_File_Newest_Time();

// [test support] The next file gets Class_B 0 again.
void Vorlan_2D_File_Counter_Reset();
