// Damaged copies of the vendor readers' fixtures (cut short at several
// places, or with a line of a text header written twice), each read the way
// the program opens a file. Two rules hold for every reader:
// - a read that reported an error does not also answer success: the header
//   read fails, or the pixel read of the record it concerns does (unless
//   the reader marked the error as naming only what it left out, a frame
//   or a header part, while the rest stands);
// - a read that fails says why: an error or a warning the user sees.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reader_road.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/error_count.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"
#include "vendor_fixtures.h"

namespace {

using vendor_fixtures::Fixture;

struct Damage {
  std::string why;
  std::string bytes;
};

// The copies of one fixture's file: cut to a quarter, a half, three
// quarters, and one byte short; for a text header, its second line twice.
std::vector<Damage> Damaged(const std::string& bytes) {
  std::vector<Damage> d;
  for (const std::size_t n : {bytes.size() / 4, bytes.size() / 2, bytes.size() * 3 / 4, bytes.size() - 1})
    if (n > 0 && n < bytes.size()) d.push_back({"cut to " + std::to_string(n) + " bytes", bytes.substr(0, n)});
  const std::size_t first = bytes.find('\n');
  const std::size_t second = first == std::string::npos ? first : bytes.find('\n', first + 1);
  if (second != std::string::npos && second < 512) {
    const std::string line = bytes.substr(first + 1, second - first);
    d.push_back({"second line written twice", bytes.substr(0, second + 1) + line + bytes.substr(second + 1)});
  }
  return d;
}

bool Shown(const testkit::Capture_Sink& sink, int level) {
  for (const testkit::Message& m : sink.messages())
    if (m.level == level) return true;
  return false;
}

TEST(Reader_Damage, AnErrorIsNeverASuccessAndAFailureSaysWhy) {
  int reads = 0;
  for (const Fixture& f : vendor_fixtures::All()) {
    if (f.records.empty()) continue;  // the fixture itself is refused
    for (const Damage& damage : Damaged(f.bytes)) {
      SCOPED_TRACE(f.file + " (" + f.why + "), " + damage.why);
      testkit::Temp_Dir dir;
      for (const auto& [name, bytes] : f.beside) dir.write(name, bytes);
      const std::string path = dir.write(f.file, damage.bytes);
      testkit::Capture_Sink sink;
      const uint32_t errors = Error_Fct_Failing_Errors();
      const reader_road::Road_Answer a = reader_road::Read(0, path.c_str(), {}, vendor_fixtures::Read_As(f));
      const bool failing_error = Error_Fct_Failing_Errors() != errors;
      // A copy no format claims any more is not a reader's refusal.
      if (Image_Format_Number(a.format) <= 2) continue;
      ++reads;
      bool read_whole = a.header;
      for (const reader_road::Record_Answer& r : a.records)
        if (r.image && r.pixels <= 0) read_whole = false;
      if (failing_error) {
        EXPECT_FALSE(read_whole) << "an error was reported, yet the read succeeded";
      }
      if (!read_whole) {
        EXPECT_TRUE(Shown(sink, Flag_Error_Error) || Shown(sink, Flag_Error_Warning))
            << "the read failed without saying why";
      }
    }
  }
  EXPECT_GT(reads, 100);
}

}  // namespace
