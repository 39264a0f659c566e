// The picture readers beyond the fixture table: which reader says what when
// a picture cannot be decoded, and paths of any length.
#include <string>

#include <gtest/gtest.h>

#include "fixtures_pictures.h"
#include "reader_road.h"
#include "support/dicomlib/element.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace {

constexpr char Warning[] = "Unable to read image with GDI+";

TEST(Picture_Readers, WhoSaysAPictureCannotBeRead) {
  const std::string png = vendor_fixtures::Two_Pixel_Png();
  std::string bad_size = png;
  bad_size[29] ^= 1;
  const struct {
    const char* why;
    std::string file;
    bool header;
  } cases[] = {
      // The header fails with the warning; the core's resolution check never
      // sees a picture of no size.
      {"damaged size chunk", bad_size, false},
      // The header is sound, so the pixel read is the one that warns.
      {"cut inside the pixels", png.substr(0, png.size() - 20), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    testkit::Temp_Dir dir;
    const std::string path = dir.write("picture.png", c.file);
    testkit::Capture_Sink sink;
    const reader_road::Road_Answer a = reader_road::Read(0, path.c_str());
    EXPECT_EQ(a.header, c.header);
    if (c.header) {
      ASSERT_EQ(a.records.size(), 1u);
      EXPECT_EQ(a.records[0].pixels, 0);
    }
    EXPECT_TRUE(sink.contains(Level_Warning, Warning));
    EXPECT_FALSE(sink.contains(Flag_Error_Error, "Invalid image resolution"));
  }
}

// A Linux path is used whole: the folder names alone pass 255 characters.
TEST(Picture_Readers, PathLongerThan255CharactersReads) {
  testkit::Temp_Dir dir;
  const std::string folder(120, 'f');
  const std::string path = dir.write(folder + "/" + folder + "/" + folder + "/two.png", vendor_fixtures::Two_Pixel_Png());
  ASSERT_GT(path.size(), 360u);
  const reader_road::Road_Answer a = reader_road::Read(0, path.c_str());
  ASSERT_EQ(a.records.size(), 1u);
  EXPECT_EQ(a.records[0].res_x, 2);
  EXPECT_EQ(a.records[0].pixels, 1);
}

}  // namespace
