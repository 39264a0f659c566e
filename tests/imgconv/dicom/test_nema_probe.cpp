// Format probe and first-element search on small data sets written in every
// encoding the search knows, in memory and in files.
#include <string>

#include <gtest/gtest.h>

#include "imgconv/core/format_detect.h"
#include "imgconv/dicom/dicom_reader.h"
#include "nema_fixture.h"
#include "support/dicomlib/element.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace {

using nema_fixture::Data_Set;
using testkit::Order;

// The fixture is built anew for each test, so sink_ starts empty and holds only that test's
// messages. The DICOM tables are set up once for the whole suite, before its first test.
class Probe : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_NE(DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_BUILD_DIR), nullptr);
  }
  testkit::Capture_Sink sink_;
};

// An identifying group 0008 then a patient group, as ACR-NEMA files have them.
std::string Nema_File(bool explicit_vr, Order order, const char* recognition,
                      const char* manufacturer, std::size_t skip = 0) {
  // A null recognition or manufacturer leaves the element out altogether rather than writing it
  // empty. The skip bytes go in front of the finished data set, so they shift its start without
  // changing its content.
  Data_Set d(explicit_vr, order);
  d.el(0x0008, 0x0005, "CS", "ISO_IR 100");
  if (recognition != nullptr) d.el(0x0008, 0x0010, "SH", recognition);
  d.el(0x0008, 0x0060, "CS", "CT");
  if (manufacturer != nullptr) d.el(0x0008, 0x0070, "LO", manufacturer);
  d.el(0x0010, 0x0010, "PN", "Doe^John").el(0x0010, 0x0020, "LO", "ID0001");
  d.el(0x0018, 0x0050, "DS", "1.5 ").el(0x0020, 0x0013, "IS", "7 ");
  d.el(0x0020, 0x0011, "IS", "3 ").el(0x0020, 0x0012, "IS", "1 ");
  d.us(0x0028, 0x0002, 1).us(0x0028, 0x0010, 4).us(0x0028, 0x0011, 4);
  d.head(0x7FE0, 0x0010, "OW", 600).fill(600, 0x20);  // beyond the probe's minimum size
  return std::string(skip, 'x') + d.str();
}

Image_Format_Id Format_Of(const std::string& bytes) {
  // The slot is opened with the exact size of the data, the same size the probe gets as its last
  // argument.
  const int slot = File_Work_File_Open(static_cast<uint32_t>(bytes.size()));
  return NEMA_Get_Format(nullptr, 2, slot, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

struct Search_Result {
  int found;
  uint32_t offset;
  int mode;
};

Search_Result Search(const std::string& bytes) {
  // The mode starts at -1, which no case expects, so a search that leaves it unset is noticed. An
  // offset of 0 proves nothing alone and has to be read together with found.
  Search_Result r{0, 0, -1};
  // NEMA_Get_Offset takes no length, so the slot is the only place where this call is given the
  // size of the data.
  const int slot = File_Work_File_Open(static_cast<uint32_t>(bytes.size()));
  r.found = NEMA_Get_Offset(nullptr, 2, slot, bytes.data(), &r.offset, &r.mode);
  return r;
}

TEST_F(Probe, PreambleAloneDecides) {
  std::string bytes(600, '\0');
  bytes.replace(128, 4, "DICM");
  // Kept to check that the probe leaves this level as it found it; later messages are raised with
  // it.
  const int before = Flag_Error_Warning;
  EXPECT_EQ(Format_Of(bytes), Image_Format_Id::Dicom_File);
  // Overwriting the mark at 128 leaves the one at 256 as the only thing that can decide.
  bytes.replace(128, 4, "XXXX");
  bytes.replace(256, 4, "DICM");
  EXPECT_EQ(Format_Of(bytes), Image_Format_Id::Dicom_File);
  EXPECT_EQ(Flag_Error_Warning, before);
}

TEST_F(Probe, HeaderlessEncodingsAreFound) {
  struct Case {
    const char* why;
    bool explicit_vr;
    Order order;
    int mode;
  };
  // In the expected modes an explicit VR adds 8 and the big-endian attempt adds 1, so explicit big
  // endian gives 8 + 1 = 9 and implicit little endian gives 0.
  const Case cases[] = {
      {"implicit little endian: attempt 0", false, Order::Little, 0},
      {"explicit big endian: attempt 1, VR seen", true, Order::Big, 9},
      {"explicit little endian", true, Order::Little, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string bytes = Nema_File(c.explicit_vr, c.order, nullptr, nullptr);
    const Search_Result r = Search(bytes);
    EXPECT_EQ(r.found, 1);
    EXPECT_EQ(r.offset, 0u);
    EXPECT_EQ(r.mode, c.mode);
    // Without the DICM mark the answer is Dicom, not Dicom_File, even though the elements are the
    // same kind.
    EXPECT_EQ(Format_Of(bytes), Image_Format_Id::Dicom);
  }
}

TEST_F(Probe, RecognitionCodeAndMakerChooseTheNemaKind) {
  struct Case {
    const char* recognition;
    const char* manufacturer;
    std::size_t skip;
    Image_Format_Id format;
  };
  // The recognition code picks Nema_1 or Nema_2, also when written without hyphen and point. A
  // known maker then turns either into another kind, but only if a recognition code is there: the
  // row with a null code keeps Dicom.
  const Case cases[] = {
      {"ACR-NEMA 2.0", nullptr, 0, Image_Format_Id::Nema_2},
      {"ACR-NEMA 1.0", nullptr, 0, Image_Format_Id::Nema_1},
      {"ACRNEMA 10", nullptr, 0, Image_Format_Id::Nema_1},
      {"ACR-NEMA 2.0", "SIEMENS ", 0, Image_Format_Id::Spi},
      {"ACR-NEMA 1.0", "Philips Medical", 0, Image_Format_Id::Spi},
      {nullptr, "SIEMENS ", 0, Image_Format_Id::Dicom},  // a DICOM stream stays DICOM
      {"ACR-NEMA 1.0", "TOSHIBA_MEC ", 64, Image_Format_Id::Toshiba_Nema_Nm},
      {"ACR-NEMA 1.0", "TOSHIBA_MEC ", 0, Image_Format_Id::Nema_1},  // only at skip 64
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.recognition ? c.recognition : "-") + " / " +
                 (c.manufacturer ? c.manufacturer : "-") + " skip " + std::to_string(c.skip));
    EXPECT_EQ(Format_Of(Nema_File(false, Order::Little, c.recognition, c.manufacturer, c.skip)),
              c.format);
  }
}

TEST_F(Probe, ImfrFilesAreSearchedAt1024Only) {
  const std::string data = Nema_File(false, Order::Little, nullptr, nullptr);
  // The 4 letters and 1020 zeros put the data set at exactly 1024.
  std::string at_1024 = "IMFR" + std::string(1020, '\0') + data;
  Search_Result r = Search(at_1024);
  EXPECT_EQ(r.found, 1);
  EXPECT_EQ(r.offset, 1024u);
  // The same header at 256 is not looked at.
  std::string at_256 = "IMFR" + std::string(252, '\0') + data + std::string(1024, '\xEE');
  // Here 4 + 252 bytes put it at 256. The 0xEE tail carries the file past 1024, so the search has
  // bytes to look at there and fails for want of a header, not for a short file.
  r = Search(at_256);
  EXPECT_EQ(r.found, 0);
}

TEST_F(Probe, NoIdentifyingGroupIsNoFormat) {
  Data_Set d(false, Order::Little);
  d.el(0x0010, 0x0010, "PN", "Doe^John").el(0x0010, 0x0020, "LO", "ID");
  // The 600-byte value keeps the set above the probe's minimum size, so None comes from the absent
  // group 0008 and not from the length.
  d.el(0x0020, 0x0013, "IS", "7 ").head(0x7FE0, 0x0010, "OW", 600).fill(600, 0x20);
  EXPECT_EQ(Format_Of(d.str()), Image_Format_Id::None);
  // Group 0008 then a long group-0004 value: the scan ends keeping its find.
  Data_Set e(false, Order::Little);
  e.el(0x0008, 0x0010, "SH", "ACR-NEMA 2.0").el(0x0008, 0x0060, "CS", "CT");
  e.head(0x0004, 0x1500, "CS", 600).fill(600, 0x20);
  EXPECT_EQ(Format_Of(e.str()), Image_Format_Id::Nema_2);
}

TEST_F(Probe, RandomBytesAreNotDicomAndLeaveTheWarningLevel) {
  std::string noise(4096, '\0');
  // A fixed seed gives the same noise on each run. The unsigned product wraps modulo 2^32, and the
  // top byte is taken because the low bits of such a generator repeat after short periods.
  uint32_t x = 12345;
  for (char& c : noise) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  const int before = Flag_Error_Warning;
  EXPECT_EQ(Format_Of(noise), Image_Format_Id::None);
  EXPECT_EQ(Flag_Error_Warning, before);
  // The probe tries several encodings on bytes that fit none of them, and those failed attempts
  // must stay silent.
  EXPECT_TRUE(sink_.messages().empty());
}

TEST_F(Probe, CoreDetectionUsesTheProbeOnFiles) {
  testkit::Temp_Dir dir;
  // Implicit big endian, the one combination the table of headerless encodings leaves out.
  const std::string nema = Nema_File(false, Order::Big, "ACR-NEMA 2.0", nullptr);
  const std::string path = dir.write("scan.img", nema);
  // A size of 0 goes with a path; a size above 0 goes with the bytes themselves. Both ways must
  // give the same format.
  EXPECT_EQ(Kest_Image_Format_Get(nullptr, 0, path.c_str()), Image_Format_Id::Nema_2);
  EXPECT_EQ(Kest_Image_Format_Get(nullptr, static_cast<int>(nema.size()), nema.data()), Image_Format_Id::Nema_2);
}

}  // namespace
