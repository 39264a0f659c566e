// The Pegasus reader beyond the fixture table: a DICOM file beside the
// stream that is not DICOM, and a stream that is not JPEG 2000.
#include <string>

#include <gtest/gtest.h>

#include "fixtures_pegasus.h"
#include "imgconv/core/image_record.h"
#include "imgconv/readers/vendor_readers.h"
#include "reader_road.h"
#include "support/dicomlib/element.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace {

// The companion's header read fails: the read stops there, with no record
// left to fill from the stream.
TEST(Pegasus_Reader, ACompanionThatIsNotDicomFailsTheHeaderRead) {
  testkit::Temp_Dir dir;
  dir.write("broken.dcm", std::string(300, 'x'));
  const std::string path = dir.write("broken.pgs", vendor_fixtures::Pegasus_Stream());
  testkit::Capture_Sink sink;
  const reader_road::Road_Answer a = reader_road::Read(0, path.c_str());
  EXPECT_FALSE(a.header);
  EXPECT_TRUE(a.records.empty());
}

// A record whose stream the analyser did not take for JPEG 2000: the image
// read says it cannot decode it.
TEST(Pegasus_Reader, AStreamThatIsNotJpeg2000IsNotDecoded) {
  const std::string bytes(64, '\x11');
  Kest_Image* r = Kest_Image_Header_New(nullptr);
  ASSERT_NE(r, nullptr);
  r->source = Image_Source_Stream;
  r->input = const_cast<char*>(bytes.data());
  r->file_size = static_cast<uint32_t>(bytes.size());
  r->res_x = r->res_y = 4;
  r->g2.compression = 0;
  testkit::Capture_Sink sink;
  EXPECT_EQ(Pegasus_Read_Image(nullptr, r), 0);
  EXPECT_TRUE(sink.contains(Flag_Error_Error, "Unable to read JPEG-2000 image"));
  r->input = nullptr;
  Kest_Image_Header_Free(nullptr, r);
}

}  // namespace
