// The road a file takes when the program opens it ("read: image"): format
// detection, the header read, then for every record its orientation and
// its pixels. One call answers what a reader test compares between a file
// and the same bytes in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

#include "imgconv/core/image_format.h"
#include "imgconv/core/kest_image.h"

namespace reader_road {

struct Record_Answer {
  int res_x = 0, res_y = 0, res_z = 0, res_t = 0;
  int bits = 0;  // bits allocated
  int sign = 0;
  uint32_t pixel_offset = 0;
  int pixels = 0;  // the image read's answer
  int32_t checksum = 0;
  bool image = true;  // false for a record whose format says it holds no image

  bool operator==(const Record_Answer&) const = default;
};

struct Road_Answer {
  Image_Format_Id format = Image_Format_Id::None;
  bool header = false;  // the header read gave records
  std::vector<Record_Answer> records;

  bool operator==(const Road_Answer&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Record_Answer& a);
std::ostream& operator<<(std::ostream& out, const Road_Answer& a);

// What the records look like once their pixels are read (for the checks a
// test adds); called before they are released.
using Inspect = std::function<void(Kest_Image** list)>;

// Reads `input`: a file path when `stream_size` is 0, else that many bytes
// in memory. `format` None detects the format, as the program does.
Road_Answer Read(int stream_size, const char* input, const Inspect& inspect = {},
                 Image_Format_Id format = Image_Format_Id::None);

}  // namespace reader_road
