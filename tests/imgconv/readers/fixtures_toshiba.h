// The Toshiba rows of the fixture table (NM, PD and VF files) and the file
// writers their own tests share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vendor_fixtures.h"

namespace vendor_fixtures {

// One region of a Toshiba NM file: its ACR-NEMA 1.0 header (rows x columns
// of 16-bit pixels, its image number) in `kib` KiB, its pixels at `pixel_kib`
// KiB; `kib` 0 writes a placeholder block alone.
struct Nm_Region {
  uint16_t kib, pixel_kib;
  uint16_t rows, columns;
  int image_number;
};
// The regions one after the other, the first block saying how many are
// used (`used`), then zero bytes up to `size`.
std::string Toshiba_Nm_File(const std::vector<Nm_Region>& regions, uint16_t used, std::size_t size);

// A series entry of a PD file: its header's block (0: absent), its size and
// orientation code, its image headers' blocks.
struct Pd_Series {
  uint16_t block;
  uint16_t columns, rows;
  const char* orientation;
  std::vector<uint16_t> images;
};
// The PD file: its header (study "STUDY001PD", patient, hospital), the
// series headers and image headers at their blocks; `numbers` the series
// numbers.
std::string Toshiba_Pd_File(const std::vector<Pd_Series>& series, const std::vector<uint8_t>& numbers);
// A pilot: its 512-byte header (time, date) and 512 x 512 pixels.
std::string Toshiba_Pd_Pilot(const std::string& time, const std::string& date);

// A record of a VF block: attribute or link id, value type, length, and the
// value itself (up to 4 bytes) or the file offset of the value.
struct Vf_Record {
  uint32_t id;
  uint16_t type;  // 0xFFFF: a marker record (code in id, value in `value`)
  uint32_t length;
  uint32_t value;
  std::string inline_text = {};  // a text of up to 4 bytes held in the record
};
struct Vf_Block {
  uint32_t at;
  uint8_t type;
  std::vector<Vf_Record> attributes, links;
};
// Values held at offsets: 32-bit numbers (floats or integers) or bytes.
struct Vf_Value {
  uint32_t at;
  std::vector<float> floats = {};
  std::vector<int32_t> ints = {};
  std::string bytes = {};
};
// A VF file ("VF" big-endian when `big`, else "FV") of `size` bytes; the
// pixels fill what no block or value holds, each 16-bit word its index.
std::string Toshiba_Vf_File(bool big, const std::vector<Vf_Block>& blocks, const std::vector<Vf_Value>& values,
                            std::size_t size);
// The study of two sagittal images the table test and the VF tests read.
std::string Toshiba_Vf_Study(bool big);

void Toshiba_Rows(std::vector<Fixture>* t);

}  // namespace vendor_fixtures
