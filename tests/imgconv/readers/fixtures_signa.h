// The GE Signa 4, 5 and 5B rows of the fixture table, and the file writer
// the family's own tests share: a pixel header, the four header blocks in
// one of the layouts, the tables of packed and coded pixels, the pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vendor_fixtures.h"

namespace vendor_fixtures {

struct Signa {
  enum class Layout { Explicit, Fixed, Database_5, Database_4 };
  Layout layout = Layout::Explicit;
  int64_t base = 0;       // bytes before the pixel header
  bool ct = false;        // the exam type "CT", else "MR"
  int exam_shift = 0;     // Signa 5B: the exam (and all after it) lies this much further
  int histogram = 0;      // fixed layout: where the suite lies (0: at the start)
  int compression = 0;
  std::string unpack;     // the unpack table (codes 2 and 4)
  std::string pixels;     // after the headers
  int width = 4, height = 3;
  int32_t fill = 0x00018000;
};

// Known values the blocks hold (the tests compare the records to them).
inline constexpr int32_t Signa_Exam_Seconds = 946728000;  // 2000-01-01 12:00 UTC
std::string Signa_File(const Signa& s);
// 16-bit big-endian pixels 0, 10, 20 ...
std::string Signa_Pixels(int count);
void Signa_Rows(std::vector<Fixture>* t);

}  // namespace vendor_fixtures
