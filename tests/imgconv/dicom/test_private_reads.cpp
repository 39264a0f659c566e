// The second family of private creators through the whole header reader:
// the creator table's dispatch reaches each handler with the read's context,
// so a PMTF inner data set becomes volume records, Toshiba NM ranges become
// NM vectors, and a real Siemens file's parameter header is decoded (its
// listing written only while tracing, into the scratch folder).
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "private_fixture.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"
#include "tests/testkit/byte_writer.h"
#include "tests/testkit/samples.h"
#include "tests/testkit/temp_dir.h"

namespace {

using private_fixture::Data_Set;
using private_fixture::File;
using private_fixture::Image;
using private_fixture::Private_Test;
using private_fixture::Read;
using testkit::Byte_Writer;

class Private_Reads : public Private_Test {};

std::string Wide(const std::string& text) {
  std::string out;
  for (char c : text) out += std::string{c, '\0'};
  return out;
}
std::string Private_Reads_Param(const std::string& id, const std::string& type, int32_t value) {
  return Wide(id) + Wide(type) + Byte_Writer().u32(4).i32(value).str();
}

// Two volumes of three slices: parameters, then the frame table.
std::string Pmtf_File() {
  std::string table = Byte_Writer().u16(0x4101).u16(1).u32(24).fill(24).str();
  for (int k = 0; k < 6; ++k) table += Byte_Writer().u16(0x4101).u16(static_cast<uint16_t>(k + 2)).u32(16).fill(16, 0x7f).str();
  table += Byte_Writer().u16(0xFFFE).u16(0xE0DD).u32(0).str();
  Data_Set inner(true, testkit::Order::Little);
  inner.el(0x2101, 0x0010, "LO", "PMTF INFORMATION DATA ");
  inner.el(0x2101, 0x1001, "OB", Private_Reads_Param("00020001", "SL  ", 4) + Private_Reads_Param("00020002", "SL  ", 4) +
                                      Private_Reads_Param("00020003", "SL  ", 3));
  inner.el(0x4101, 0x0010, "LO", "PMTF INFORMATION DATA ").el(0x4101, 0x1003, "OB", table);
  Data_Set d = Image();
  d.el(0x0029, 0x0010, "LO", "PMTF INFORMATION DATA ").el(0x0029, 0x1089, "LO", "USImage ");
  d.el(0x0029, 0x1090, "OB", inner.str());
  return File(d);
}

TEST_F(Private_Reads, PmtfVolumesThroughTheReader) {
  const std::string bytes = Pmtf_File();
  Read read(bytes);
  ASSERT_NE(read.list(), nullptr);
  ASSERT_EQ(read.count(), 3);
  for (int v = 1; v <= 2; ++v) {
    SCOPED_TRACE(v);
    EXPECT_EQ(read[v]->g1.acquisition_num, v);
    EXPECT_EQ(read[v]->res_z, 3);
    EXPECT_EQ(read[v]->res_x, 4);
    ASSERT_NE(read[v]->ima_offset_vect, nullptr);
    EXPECT_GT(read[v]->ima_offset_vect[2], read[v]->ima_offset_vect[0]);
  }
  EXPECT_EQ(read[2]->ima_offset_vect[0] - read[1]->ima_offset_vect[0], 3 * 24);
  EXPECT_TRUE(read.taken(0x0029, 0x1090));
}

// Reads on several threads at once each keep their own PMTF state.
TEST_F(Private_Reads, PmtfReadsOnThreadsDoNotMix) {
  const std::string bytes = Pmtf_File();
  std::vector<int> counts(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&bytes, &counts, t] {
      for (int k = 0; k < 10; ++k) {
        Read read(bytes);
        if (read.count() == 3 && read[2]->ima_offset_vect != nullptr) ++counts[t];
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int c : counts) EXPECT_EQ(c, 10);
}

TEST_F(Private_Reads, ToshibaNMRangesThroughTheReader) {
  Data_Set d = Image();
  d.el(0x6B01, 0x0010, "LO", "TOSHIBA_MEC_1.0 ");
  d.el(0x6B01, 0x1001, "IS", "30").el(0x6B01, 0x1011, "LO", "1-10\\11-30 ");
  const std::string bytes = File(d);
  Read read(bytes);
  ASSERT_NE(read.list(), nullptr);
  const auto& nm = read[0]->g4.nm;
  EXPECT_STREQ(nm.image_type_3, "DYNAMIC");
  ASSERT_EQ(nm.nb_phases, 2);
  ASSERT_NE(nm.phase_vector, nullptr);
  EXPECT_EQ(nm.phase_vector[14], 2);
  EXPECT_EQ(nm.time_slice_vector[14], 5);
}

// nibabel's Siemens diffusion file: its image header is decoded through the
// dispatch; with the trace on, its listing lands in the scratch folder.
TEST_F(Private_Reads, NibabelSiemensFileListsItsParameterHeader) {
  VORLAN_SAMPLE(path, "python3-nibabel", "nicom/tests/data/0.dcm");
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  testkit::Temp_Dir scratch;
  char saved[sizeof Kest_Scratch_Dir];
  std::memcpy(saved, Kest_Scratch_Dir, sizeof saved);
  std::snprintf(Kest_Scratch_Dir, sizeof Kest_Scratch_Dir, "%s", scratch.dir().c_str());
  const int8_t trace = Flag_Trace;
  Flag_Trace = 1;
  {
    Read read(bytes);
    EXPECT_NE(read.list(), nullptr);
  }
  Flag_Trace = trace;
  std::memcpy(Kest_Scratch_Dir, saved, sizeof saved);
  EXPECT_FALSE(sink_.contains(Level_Error, ""));
  std::ifstream listing(scratch.path() / "CSA_0010.txt");
  const std::string text((std::istreambuf_iterator<char>(listing)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("B_value"), std::string::npos);
  const std::size_t at = text.find("DiffusionDirectionality ");
  ASSERT_NE(at, std::string::npos);
  const std::string line = text.substr(at, text.find('\n', at) - at);
  EXPECT_EQ(line.substr(line.size() - 13), ") DIRECTIONAL") << line;
}

}  // namespace
