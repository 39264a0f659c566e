// The fixture table of the vendor readers: small files of each format,
// written byte by byte from the formats' layouts, with what reading them
// must give. The table test reads each through a file and through fenced
// memory; the fuzz target of the family is seeded with the same bytes.
// A new reader adds its rows here.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "imgconv/core/image_format.h"
#include "imgconv/core/kest_image.h"

namespace vendor_fixtures {

struct Record_Expect {
  int res_x, res_y, res_z, res_t;
  int bits;  // bits allocated
  int sign;
  unsigned pixel_offset;

  bool operator==(const Record_Expect&) const = default;
};

struct Fixture {
  std::string file;  // the name of the file read, also its fuzz seed's name
  const char* why;
  std::string bytes;
  std::vector<std::pair<std::string, std::string>> beside;  // companion files: name, bytes
  Image_Format_Id format;                                    // what detection answers
  std::vector<Record_Expect> records;                        // none: the header read fails
  // A fragment of a message the read writes from the file; "{input}" stands
  // for the input's name.
  std::string says = {};
  // false when the format's pixels are in a companion file: the same bytes
  // in memory then name a file that cannot be found, and the header read
  // fails saying so.
  bool memory_reads_alike = true;
  // Further checks of the records, their pixels read; `from_memory` tells
  // which of the two reads it sees.
  std::function<void(Kest_Image** list, bool from_memory)> check = {};
  // When the same bytes in memory do not read alike: what that read says.
  std::string memory_says = "of a header read from memory cannot be found";
  // A format detection never answers is read with its id given, as a
  // caller that names the format reads it.
  bool forced = false;
  // A format told apart by the files beside it: what detection answers for
  // the same bytes in memory (which read alike otherwise); None when it
  // answers `format` there too.
  Image_Format_Id memory_format = Image_Format_Id::None;
};

std::vector<Fixture> All();

// The format a fixture is read with: its own when forced, else detection's.
inline Image_Format_Id Read_As(const Fixture& f) { return f.forced ? f.format : Image_Format_Id::None; }

// A record's text field for comparisons ("" when unset).
inline std::string Text_Of(const char* s) { return s != nullptr ? s : ""; }

// The rows of the older CT, MR and PET readers (legacy_fixtures.cpp).
void Legacy_Rows(std::vector<Fixture>* table);

// A GE CT 9800 file: the kind of image, its size, a scout's detectors and
// views and plane, the image map's half-widths when `map`, the pixel code.
struct Ct9800 {
  int16_t file_type, size, detectors, views, scout;
  bool map;
  std::vector<int16_t> lines;
  std::vector<uint8_t> code;
};
std::string Ct9800_File(const Ct9800& c);

// A GE PACE file: modality code, size, plain or coded pixels, and the coded
// length its header states (-1: the true one).
struct Pace {
  uint8_t modality;
  int16_t width, height;
  bool plain;
  std::vector<uint8_t> pixels;
  int32_t stated = -1;
};
std::string Pace_File(const Pace& p);

}  // namespace vendor_fixtures
