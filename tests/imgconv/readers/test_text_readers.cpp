// The readers of plain-text headers and tar archives beyond the fixture
// table: the tar checksum trace, a short archive, and the longest header
// line a spectroscopy file may hold.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imgconv/readers/vendor_readers.h"
#include "reader_road.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/trace_scope.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace {

using F = Image_Format_Id;

TEST(Text_Readers, TarChecksumIsTracedBesideTheStoredOne) {
  testkit::Capture_Sink sink;
  Thread_Trace_Levels trace(Level_Trace, 0);
  std::vector<uint8_t> block(512, 0);
  EXPECT_EQ(TAR_Check_Sum(nullptr, block.data()), 1);
  EXPECT_TRUE(sink.contains(Level_Trace, "chksum =          /vs/ 000400, 000400"));
  // The stored field is shown in its eight columns; a sum that differs is
  // only shown.
  const std::string stored = "0001234";
  std::copy(stored.begin(), stored.end(), block.begin() + 148);
  block[0] = 'a';
  sink.clear();
  EXPECT_EQ(TAR_Check_Sum(nullptr, block.data()), 1);
  EXPECT_TRUE(sink.contains(Level_Trace, "chksum =  0001234 /vs/ 000541, 000541"));
}

TEST(Text_Readers, AnArchiveShorterThanItsHeaderBlockFails) {
  testkit::Temp_Dir dir;
  const std::string path = dir.write("short.tar", std::string(300, 'a'));
  testkit::Capture_Sink sink;
  const reader_road::Road_Answer a = reader_road::Read(0, path.c_str(), {}, F::Tar);
  EXPECT_FALSE(a.header);
  EXPECT_TRUE(sink.contains(Level_Warning, "End of File while reading: (300 /vs/ 512) (" + path + ")"));
}

TEST(Text_Readers, ASpectroscopyLineOf259CharactersIsRead) {
  const std::string id(248, 'k');
  const std::string bytes = ">>> Begin of header <<<\nPatientID: " + id + "\nVectorSize: 0\n>>> End of header <<<\n";
  std::string seen;
  const reader_road::Road_Answer a = reader_road::Read(static_cast<int>(bytes.size()), bytes.data(),
                                                       [&](Kest_Image** list) {
                                                         seen = list[0]->g3.patient_ID;
                                                         EXPECT_EQ(list[0]->g4.spectro.data[0].nb_points, 0u);
                                                         EXPECT_EQ(list[0]->g4.spectro.data[0].x, nullptr);
                                                       });
  ASSERT_TRUE(a.header);
  EXPECT_EQ(seen, id);
}

}  // namespace
