// Philips ultrasound private groups: the announced volume record, its size,
// voxel size and origin, the frame table of a volume series, the warnings,
// and the diagnostic copy of (200D,xxF3) that is written only while tracing,
// into the scratch folder, never through an existing name.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "imgconv/dicom/nema_private.h"
#include "private_fixture.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"
#include "tests/testkit/temp_dir.h"

// Named, so that the using directive stays in this file when the
// folder's tests are compiled together.
namespace private_philips_us_tests {

using namespace private_fixture;

class Philips_US : public Private_Test {};

// A volume series announced by (200D,1005) = `kind` whose voxels (200D,110E)
// start at file position `base`: `volumes` volumes `stride` bytes apart, each
// of `slices` slices of 100 × 100, placed at (-1, -2, -3).
std::string Series(const char* kind, uint32_t base, int volumes, int stride, int slices) {
  auto make = [&](std::size_t pad, std::size_t* value_at) {
    Data_Set d = Image();
    d.el(0x0029, 0x0010, "LO", "ACME 1.0").el(0x0029, 0x1001, "OB", std::string(pad, '\0'));
    d.el(0x200D, 0x0010, "LO", "Philips US Imaging DD 017 ");
    d.el(0x200D, 0x0011, "LO", "Philips US Imaging DD 033 ");
    d.el(0x200D, 0x0012, "LO", "Philips US Imaging DD 036 ");
    d.el(0x200D, 0x1005, "CS", kind);
    d.head(0x200D, 0x110E, "OB", 4);
    *value_at = File(d).size();
    d.fill(4, 0x55);
    d.el(0x200D, 0x1110, "IS", std::to_string(volumes) + " ");
    d.el(0x200D, 0x1111, "IS", std::to_string(stride));
    d.el(0x200D, 0x1201, "LO", "100\\100\\" + std::to_string(slices) + " ");
    d.el(0x200D, 0x1203, "LO", "0.5\\0.25\\1 ");
    d.el(0x200D, 0x1204, "LO", "-1\\-2\\-3");
    return File(d);
  };
  std::size_t at = 0;
  (void)make(0, &at);
  const std::string bytes = make(base - at, &at);
  EXPECT_EQ(at, base);
  return bytes;
}

TEST_F(Philips_US, VolumeSeriesGetsItsFrameTable) {
  const std::string bytes = Series("3D_Multi_Volume ", 1000, 3, 500000, 4);
  Read read(bytes);
  ASSERT_EQ(read.count(), 2);
  const Kest_Image* v = read[1];
  EXPECT_EQ(v->res_x, 100);
  EXPECT_EQ(v->res_y, 100);
  EXPECT_EQ(v->res_z, 4);
  EXPECT_EQ(v->res_t, 3);
  EXPECT_EQ(v->pixel_offset, 1036u);
  EXPECT_EQ(v->g1.series_num, 8);
  EXPECT_EQ(v->g2.compression, 0);
  EXPECT_FLOAT_EQ(v->g1.thick.x, 0.5f);
  EXPECT_FLOAT_EQ(v->g1.thick.y, 0.25f);
  EXPECT_FLOAT_EQ(v->g1.org.x, -1.0f);
  EXPECT_FLOAT_EQ(v->g1.org.z, -3.0f);
  EXPECT_EQ(v->flags & 0x30u, 0x30u);
  ASSERT_NE(v->ima_offset_vect, nullptr);
  const int32_t expected[] = {1036,   11036,  21036,  31036,  501036,  511036,
                              521036, 531036, 1001036, 1011036, 1021036, 1031036};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(v->ima_offset_vect[i], expected[i]) << i;
  for (uint16_t e : {0x1005, 0x110E, 0x1110, 0x1111, 0x1201, 0x1203, 0x1204})
    EXPECT_TRUE(read.taken(0x200D, e)) << std::hex << e;
  EXPECT_TRUE(sink_.contains(Level_Report, "\t 3D dataset in Private Philips tags (k=2)"));
}

// The multi-volume flag belongs to the file that announced it: a plain 3D
// file read next, on the same thread or beside it on another, gets no table.
TEST_F(Philips_US, MultiVolumeFlagNeverLeaksIntoAnotherFile) {
  const std::string multi = Series("3D_Multi_Volume ", 1000, 3, 500000, 4);
  const std::string plain = Series("3D", 1000, 3, 500000, 4);
  {
    Read first(multi);
    Read second(plain);
    ASSERT_EQ(second.count(), 2);
    EXPECT_NE(first[1]->ima_offset_vect, nullptr);
    EXPECT_EQ(second[1]->ima_offset_vect, nullptr);
    EXPECT_EQ(second[1]->res_t, 1);
    EXPECT_TRUE(second.taken(0x200D, 0x110E));
  }
  std::atomic<int> wrong{0};
  auto reads = [&wrong](const std::string& bytes, bool table) {
    for (int i = 0; i < 40; ++i) {
      Read read(bytes);
      if (read.count() != 2 || (read[1]->ima_offset_vect != nullptr) != table ||
          read[1]->res_t != (table ? 3 : 1))
        ++wrong;
    }
  };
  std::thread a(reads, std::cref(multi), true);
  std::thread b(reads, std::cref(plain), false);
  a.join();
  b.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST_F(Philips_US, ValuesOutsideTheLayoutAreLeftAlone) {
  Data_Set d = Image();
  d.el(0x200D, 0x0010, "LO", "Philips US Imaging DD 040 ");
  d.el(0x200D, 0x0011, "LO", "Philips US Imaging DD 033 ");
  d.el(0x200D, 0x0012, "LO", "Philips US Imaging DD 036 ");
  d.el(0x200D, 0x1001, "LO", "64\\48\\32 ");
  d.el(0x200D, 0x110E, "OB", "");
  d.el(0x200D, 0x1201, "LO", "10\\20 ");
  d.el(0x200D, 0x1204, "LO", "1\\2\\3 ");
  const std::string bytes = File(d);
  Read read(bytes);
  ASSERT_EQ(read.count(), 2);
  const Kest_Image* v = read[1];
  // DD 040 made the volume record 64 × 48 × 32 of raw 8-bit voxels.
  EXPECT_EQ(v->res_x, 64);
  EXPECT_EQ(v->res_y, 48);
  EXPECT_EQ(v->res_z, 32);
  EXPECT_EQ(v->g2.compression, 255);
  EXPECT_EQ(v->g1.series_num, 8);
  EXPECT_TRUE(read.taken(0x200D, 0x1001));
  // An empty (200D,xx0E) is marked and changes nothing.
  EXPECT_TRUE(read.taken(0x200D, 0x110E));
  EXPECT_EQ(v->pixel_offset, 0u);
  // Two values where three are expected: warned, sizes kept.
  EXPECT_TRUE(Warned("(200D,1201) Expecting 3 elements but got:2"));
  EXPECT_FALSE(read.taken(0x200D, 0x1201));
  // No "3D_Multi_Volume": no table even with a position.
  EXPECT_EQ(v->ima_offset_vect, nullptr);
  EXPECT_TRUE(read.taken(0x200D, 0x1204));
}

std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(Philips_US, DiagnosticCopyOnlyWhileTracingAndNeverThroughALink) {
  testkit::Temp_Dir scratch;
  const std::string saved_scratch = Kest_Scratch_Dir;
  const int8_t saved_trace = Flag_Trace;
  ASSERT_EQ(Kest_Scratch_Dir_Set(scratch.dir().c_str()), 1);
  Data_Set d = Image();
  d.el(0x200D, 0x0010, "LO", "Philips US Imaging DD 045 ");
  d.el(0x200D, 0x10F3, "OB", std::string("\x01\x02patient\x00", 10));
  const std::string bytes = File(d);
  Flag_Trace = 0;
  { Read read(bytes); }
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));

  Flag_Trace = 1;
  const std::string victim = scratch.write("victim.txt", "keep");
  std::filesystem::create_symlink(victim, scratch.path() / "DD_045.dat");
  { Read read(bytes); }
  { Read read(bytes); }
  Flag_Trace = saved_trace;
  ASSERT_EQ(Kest_Scratch_Dir_Set(saved_scratch.c_str()), 1);
  EXPECT_EQ(Slurp(victim), "keep");
  EXPECT_EQ(Slurp(scratch.path() / "DD_045_001.dat"), std::string("\x01\x02patient\x00", 10));
  EXPECT_EQ(std::filesystem::status(scratch.path() / "DD_045_002.dat").permissions() &
                std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 4);  // victim, link, two numbered copies: no temporary left
}

}  // namespace private_philips_us_tests
