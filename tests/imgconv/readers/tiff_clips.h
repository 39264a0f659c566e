// Synthetic ultrasound clips in the two private TIFF variants, for the
// tests of their records, headers and frames.
//
// DSR: one image directory with the private tags 33781 to 33799; all
// frames' video fields lie back to back in the directory's one strip (at
// tiff_writer::Pixels_At), each field `width` × `rows` × `samples` bytes,
// the even field of a frame before its odd one; tag 33783 gives each
// frame's field offsets (DSR_No_Field for an absent field).
// DEFF: one image directory whose tag 33858 points at the DEFF
// sub-directory; its strip table (tag 0x9000) holds, for each frame, each
// field (two when interlaced), each plane, the offset and byte count of one
// strip in the pixel block, laid out in that order.
// Byte j of a field is Clip_Byte(frame, field, plane, j), so a test knows
// every pixel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/testkit/byte_writer.h"
#include "tiff_writer.h"

namespace tiff_clips {

// Byte j of a frame's field (0 even, 1 odd) and plane.
[[nodiscard]] uint8_t Clip_Byte(int frame, int field, int plane, uint32_t j);

struct Dsr_Frame {
  int16_t duration = 40;  // ms
  int16_t start = 0;      // ms
  bool even = true;
  bool odd = true;
};

struct Dsr_Clip {
  testkit::Order order = testkit::Order::Little;
  uint32_t width = 4;
  uint32_t rows = 2;      // ImageLength: rows of one field
  uint32_t samples = 1;   // SamplesPerPixel (2: the DSR double-row fields)
  bool application = true;  // tag 33781 present
  uint16_t map_type = 3;    // tag 33786 (3: black and white)
  std::vector<Dsr_Frame> frames = std::vector<Dsr_Frame>(1);
  uint16_t nb_frame = UINT16_MAX;  // tag 33782; the number of frames when not given
  std::vector<uint32_t> color_map;  // tag 33789 bytes, when not empty
  tiff_writer::Directory main_extra;  // further image-directory entries
  tiff_writer::Directory sub;         // the DSR sub-directory entries (tag 33799 always written)
  std::size_t pad = 600;              // zeros up to this size
};
[[nodiscard]] std::string Dsr_File(const Dsr_Clip& clip);
// Offset of frame f's field (0 even, 1 odd) in the file Dsr_File writes;
// DSR_No_Field when absent.
[[nodiscard]] uint32_t Dsr_Field_Offset(const Dsr_Clip& clip, int frame, int field);

struct Deff_Clip {
  testkit::Order order = testkit::Order::Little;
  uint32_t width = 4;
  uint32_t rows = 2;     // ImageLength: rows of one field
  uint32_t frames = 2;
  bool interlaced = false;
  uint32_t samples = 1;
  uint32_t planar = 1;   // PlanarConfiguration
  tiff_writer::Directory sub_extra;  // further DEFF sub-directory entries
  std::size_t pad = 600;
};
[[nodiscard]] std::string Deff_File(const Deff_Clip& clip);

// DEFF sub-directory entries of the given values.
// Tag 0x400A: seven 64-byte texts.
[[nodiscard]] tiff_writer::Entry Deff_Exam_Info(const std::vector<std::string>& texts);
// Tags 0x400E / 0x6002: three 32-byte texts.
[[nodiscard]] tiff_writer::Entry Deff_Machine(uint16_t tag, const std::vector<std::string>& texts);

}  // namespace tiff_clips
