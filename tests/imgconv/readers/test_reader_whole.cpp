// The kit's whole-input read: all of it, a span of it, an empty span, and a
// start past the end.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imgconv/core/image_record.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/reader_whole.h"
#include "tests/testkit/capture_sink.h"

namespace {

// One in-memory record serves every case, and each case opens its own Reader_Input on it, so no
// read position carries over.
TEST(Reader_Whole, ReadsTheSpanAskedWithinTheInput) {
  const std::string bytes = "0123456789";
  Kest_Image* r = Kest_Image_Header_New(nullptr);
  r->source = Image_Source_Stream;
  r->input = const_cast<char*>(bytes.data());
  r->file_size = static_cast<uint32_t>(bytes.size());
  struct Case {
    uint64_t from, to;
    bool ok;
    std::string got;
  };
  // The end is exclusive and clamped to the input: 4 to 100 gives the six bytes from 4. Starting
  // at 10, the size itself, or ending before the start succeeds with nothing; only 11 fails.
  const Case cases[] = {{0, UINT64_MAX, true, "0123456789"}, {3, 6, true, "345"}, {4, 100, true, "456789"},
                        {10, UINT64_MAX, true, ""},          {7, 2, true, ""},    {11, UINT64_MAX, false, ""}};
  testkit::Capture_Sink sink;
  for (const Case& c : cases) {
    Reader_Input input(nullptr, "test");
    ASSERT_TRUE(input.Open(r));
    std::vector<uint8_t> got;
    EXPECT_EQ(Reader_Read_Whole(input, "buf", &got, c.from, c.to), c.ok) << c.from;
    EXPECT_EQ(std::string(got.begin(), got.end()), c.got) << c.from;
  }
  EXPECT_TRUE(sink.contains(Level_Warning, "while seeking pos"));
  // The bytes belong to the local string, so the record drops its pointer before it is freed.
  r->input = nullptr;
  Kest_Image_Header_Free(nullptr, r);
}

}  // namespace
