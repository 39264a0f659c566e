// GE ultrasound private data in group 7FE1: the movie group's tree of named
// parameters and data blocks (records, geometry, time axis), the volume
// group's centred volumes, and Kretz data read from a private value.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "private_fixture.h"
#include "support/utilcore/messages.h"

// Named, so that the using directive stays in this file when the
// folder's tests are compiled together.
namespace private_ge_tests {

using namespace private_fixture;

class GE_Private : public Private_Test {};

constexpr char Movie[] = "GEMS_Ultrasound_MovieGroup";

// Each nested item is a data set of its own, so it names its creator again: 7FE1,0010 reserves the
// elements 1000 to 10FF in that item alone.
Data_Set Item(const char* creator) {
  Data_Set d(true, testkit::Order::Little);
  d.el(0x7FE1, 0x0010, "LO", creator);
  return d;
}

// One parameter node: (id, value, description), the value as `vr`.
Data_Set Parameter(int id, uint16_t element, const char* vr, const std::string& value,
                   const std::string& description) {
  // Elements must go in by rising tag: 1048, then the value at 1052 or 1057, then 1072. The id is
  // an integer for the callers but is stored as a double.
  Data_Set d = Item(Movie);
  d.el(0x7FE1, 0x1048, "FD", Values<double>({static_cast<double>(id)}));
  d.el(0x7FE1, element, vr, value);
  // An empty description leaves the element out altogether; the test of unnamed parameters depends
  // on that.
  if (!description.empty()) d.el(0x7FE1, 0x1072, "LO", description);
  return d;
}

// A group named `name` (xx12 before the item that it names) holding the
// given parameter items and one data block of x × y × z after them.
std::string Movie_File(const char* name, std::initializer_list<const Data_Set*> parameters,
                       int32_t x, int32_t y, int32_t z, bool with_block = true) {
  // The resolution comes in an item before the block's own.
  Data_Set sizes = Item(Movie);
  sizes.el(0x7FE1, 0x1086, "SL", Values<int32_t>({x, y, z, 0}));
  Data_Set block = Item(Movie);
  // Four bytes stand for the block whatever sizes are claimed. These tests check header records
  // only, so the value need not hold x × y × z samples.
  block.el(0x7FE1, 0x1060, "OB", std::string(4, '\x7F'));
  std::vector<const Data_Set*> items(parameters);
  items.push_back(&sizes);
  Data_Set group = Item(Movie);
  // The sizes are the last item of 1026, and 1026 comes before 1036, so in file order parameters
  // and resolution are both known before the data block appears.
  Sequence(group, 0x7FE1, 0x1026, items);
  if (with_block) Sequence(group, 0x7FE1, 0x1036, {&block});
  Data_Set top = Item(Movie);
  top.el(0x7FE1, 0x1012, "LO", name);
  Sequence(top, 0x7FE1, 0x1020, {&group});
  Data_Set d = Image();
  d.el(0x7FE1, 0x0010, "LO", Movie);
  // The nesting is 1001 > top > 1020 > group, with 1026 and 1036 side by side inside the group.
  Sequence(d, 0x7FE1, 0x1001, {&top});
  return File(d);
}

std::string F64(double v) { return Values<double>({v}); }

TEST_F(GE_Private, MovieGroupGivesEachBlockItsRecordGeometryAndTime) {
  const Data_Set start = Parameter(1, 0x1052, "FD", F64(0.0), "CineStart ");
  const Data_Set end = Parameter(2, 0x1052, "FD", F64(2.0), "CineEnd ");
  const Data_Set depth0 = Parameter(3, 0x1052, "FD", F64(0.01), "DepthStart");
  // The leading # and the trailing space are deliberate: the depth checks below hold only if this
  // still counts as the end of the depth range.
  const Data_Set depth1 = Parameter(4, 0x1052, "FD", F64(0.05), "#DepthEnd ");
  const Data_Set width = Parameter(5, 0x1052, "FD", F64(0.5), "Width ");
  const std::string bytes = Movie_File("2D", {&start, &end, &depth0, &depth1, &width}, 4, 3, 40);
  Read read(bytes);
  // Record 0 belongs to the ordinary image, record 1 to the movie's data block.
  ASSERT_EQ(read.count(), 2);
  const Kest_Image* r = read[1];
  EXPECT_EQ(r->res_x, 4);
  EXPECT_EQ(r->res_y, 3);
  // The third size, 40, counts frames in this 2D group, so it must arrive in res_t while res_z
  // stays 1.
  EXPECT_EQ(r->res_z, 1);
  EXPECT_EQ(r->res_t, 40);
  EXPECT_EQ(r->modality, 0x5343);
  EXPECT_EQ(r->g1.flip, 0x3544);
  EXPECT_EQ(r->g1.acquisition_num, 2);
  EXPECT_EQ(r->g1.image_num, 1);
  // 2.0 s over 40 frames.
  EXPECT_FLOAT_EQ(r->g1.dim.w, 0.05f);
  // The same step in milliseconds: 0.05 s × 1000.
  EXPECT_FLOAT_EQ(r->g1.frame_time, 50.0f);
  EXPECT_FLOAT_EQ(r->g4.scan_time, 2.0f);
  // Depth 10 to 50 mm over 4 columns; a 0.5 rad sector over 3 rows.
  EXPECT_FLOAT_EQ(r->g1.org.x, 10.0f);
  // Four columns have three steps between them: (50 - 10) / 3 = 13.33 mm.
  EXPECT_FLOAT_EQ(r->g1.dim.x, 40.0f / 3);
  // The sector is centred on 90 degrees. Half of 0.5 rad is 14.324 degrees, so the first row lies
  // at 75.676, and the two steps between three rows are 14.324 degrees each.
  EXPECT_NEAR(r->g1.org.y, 90 - 0.25 * 57.295776, 1e-4);
  EXPECT_NEAR(r->g1.dim.y, 0.5 * 57.295776 / 2, 1e-4);
  EXPECT_EQ(r->flags & 3u, 3u);
  EXPECT_TRUE(Warned("The 3D dataset will not be saved in a"));
  EXPECT_TRUE(sink_.contains(Level_Report, " --> (7fe1,1052) (0002) (CineEnd ) \t = 2"));
}

TEST_F(GE_Private, BlockSizesOfZeroAndSingleColumns) {
  {
    // Sizes of 0 must be raised to 1, or the record would describe an image without samples: 256,
    // 0, 0 gives 256 × 1 × 1 × 1.
    const std::string bytes = Movie_File("3D", {}, 256, 0, 0);
    Read read(bytes);
    ASSERT_EQ(read.count(), 2);
    EXPECT_EQ(read[1]->res_x, 256);
    EXPECT_EQ(read[1]->res_y, 1);
    EXPECT_EQ(read[1]->res_z, 1);
    EXPECT_EQ(read[1]->res_t, 1);
    EXPECT_EQ(read[1]->g1.flip, 0x6548);
  }
  // One column cannot be divided into steps: warned, the spacing stays finite.
  const Data_Set depth1 = Parameter(4, 0x1052, "FD", F64(0.05), "DepthEnd");
  const std::string bytes = Movie_File("2D", {&depth1}, 1, 2, 2);
  Read read(bytes);
  ASSERT_EQ(read.count(), 2);
  EXPECT_TRUE(std::isfinite(read[1]->g1.dim.x));
  EXPECT_TRUE(Warned("(7FE1,1060) 1 columns: no spacing"));
}

TEST_F(GE_Private, RecordingTimeShorterThanItsTimeKeepsTheDate) {
  // The text ends after the day, with no time behind it. The date must still reach the record.
  const Data_Set when = Parameter(9, 0x1057, "LO", "2024/05/06", "RecordingTime ");
  const std::string bytes = Movie_File("2D", {&when}, 2, 2, 1);
  Read read(bytes);
  ASSERT_EQ(read.count(), 2);
  EXPECT_EQ(read[1]->g1.image_date.year, 2024);
  EXPECT_EQ(read[1]->g1.image_date.day, 6);
}

TEST_F(GE_Private, TreeWithoutBlocksAndFilesReadInARow) {
  // A parameter without a description takes the one of the parameter with its id.
  const Data_Set named = Parameter(5, 0x1052, "FD", F64(0.5), "Width ");
  const Data_Set unnamed = Parameter(5, 0x1052, "FD", F64(0.7), "");
  const std::string no_block = Movie_File("2D", {&named, &unnamed}, 4, 3, 2, false);
  {
    Read read(no_block);
    // Parameters and sizes alone add no record; what remains is the ordinary image's.
    EXPECT_EQ(read.count(), 1);
    int described = 0;
    for (const testkit::Message& m : sink_.messages())
      if (m.level == Level_Report && m.text.find("(0005) (Width ) \t = ") != std::string::npos) ++described;
    // One line comes from the parameter with its own description, the other from the unnamed one
    // that shares id 5. Without the lookup by id the count would be 1.
    EXPECT_EQ(described, 2);
  }
  // Each file numbers its records from 1 again.
  const std::string bytes = Movie_File("2D", {}, 4, 3, 2);
  // Reading the same bytes twice shows up a counter that outlives its read: the second pass would
  // then not give 2 again.
  for (int i = 0; i < 2; ++i) {
    Read read(bytes);
    ASSERT_EQ(read.count(), 2);
    EXPECT_EQ(read[1]->g1.acquisition_num, 2);
    EXPECT_EQ(read[0]->g1.nb_acquisitions, 2);
  }
}

TEST_F(GE_Private, VolumeGroupCentresEachVolume) {
  Data_Set v1 = Item("GEMS_Ultrasound_VolumeGroup");
  // Only the first volume carries 1051; its 0.5 is expected in org.w of record 1.
  v1.el(0x7FE1, 0x1051, "FD", F64(0.5)).el(0x7FE1, 0x1053, "OB", std::string(4, '\1'));
  Data_Set v2 = Item("GEMS_Ultrasound_VolumeGroup");
  v2.el(0x7FE1, 0x1053, "OB", std::string(4, '\2'));
  Data_Set d = Image();
  d.el(0x7FE1, 0x0010, "LO", "GEMS_Ultrasound_VolumeGroup");
  d.el(0x7FE1, 0x1001, "UL", Values<uint32_t>({1}));
  // Sizes and spacing stand outside the sequence and apply to both volumes.
  d.el(0x7FE1, 0x1003, "SL", Values<int32_t>({100, 80, 60}));
  d.el(0x7FE1, 0x1004, "FD", Values<double>({0.0005, 0.0005, 0.0005}));
  Sequence(d, 0x7FE1, 0x1050, {&v1, &v2});
  const std::string bytes = File(d);
  Read read(bytes);
  ASSERT_EQ(read.count(), 3);
  for (int i = 1; i <= 2; ++i) {
    const Kest_Image* r = read[i];
    EXPECT_EQ(r->g1.series_num, 7 + i);
    EXPECT_EQ(r->res_x, 100);
    EXPECT_EQ(r->res_y, 80);
    EXPECT_EQ(r->res_z, 60);
    EXPECT_EQ(r->g2.compression, 255);
    EXPECT_FLOAT_EQ(r->g1.dim.x, 0.5f);
    // The spacing 0.0005 becomes 0.5 mm, and the origin is minus half the extent: 100 × 0.5 / 2 =
    // 25, 80 × 0.5 / 2 = 20, 60 × 0.5 / 2 = 15.
    EXPECT_FLOAT_EQ(r->g1.org.x, -25.0f);
    EXPECT_FLOAT_EQ(r->g1.org.y, -20.0f);
    EXPECT_FLOAT_EQ(r->g1.org.z, -15.0f);
  }
  EXPECT_FLOAT_EQ(read[1]->g1.org.w, 0.5f);
  // Each record must point at its own volume's 1053 value.
  EXPECT_NE(read[1]->pixel_offset, read[2]->pixel_offset);
}

// Kretz data: magic, entries (group, element, length, value), end marker.
std::string Kretz(bool good) {
  auto entry = [](uint16_t g, uint16_t e, const std::string& v) {
    return Values<uint16_t>({g, e}) + Values<int32_t>({static_cast<int32_t>(v.size())}) + v;
  };
  // Both magics are 16 characters long, so the good and the bad data have the same layout and
  // differ only in the version text.
  std::string k = good ? "KRETZFILE 1.0   " : "KRETZFILE 9.9   ";
  k += entry(0xC000, 0x0001, Values<int16_t>({10}));
  k += entry(0xC000, 0x0002, Values<int16_t>({8}));
  k += entry(0xC000, 0x0003, Values<int16_t>({6}));
  // If this entry were taken for the first volume's, 99 could replace the width of 10 that the
  // test expects.
  k += entry(0xC000, 0x0101, Values<int16_t>({99}));  // volume 1: ignored
  k += entry(0xC100, 0x0001, F64(0.0005));
  k += entry(0xC200, 0x0001, F64(4.0));
  // 10 × 8 × 6 = 480 samples of one byte.
  k += entry(0xD000, 0x0001, std::string(480, '\x11'));
  k += entry(0xFFFF, 0xFFFF, "");
  return k;
}

TEST_F(GE_Private, KretzDataInAPrivateValue) {
  for (bool good : {true, false}) {
    SCOPED_TRACE(good);
    sink_.clear();
    const std::string kretz = Kretz(good);
    Data_Set d = Image();
    d.el(0x7FE1, 0x0010, "LO", "KRETZ_US").head(0x7FE1, 0x1001, "OB", static_cast<uint32_t>(kretz.size()));
    // The data set ends with the element's header here, so the size of the file built from it is
    // the offset at which the Kretz value will start. This must be measured before the value is
    // appended.
    const std::size_t value_at = File(d).size();
    d.raw(kretz);
    const std::string bytes = File(d);
    Read read(bytes);
    // Data with the wrong magic still leaves its record; only what the entries would have filled
    // in is absent, hence the early continue below.
    ASSERT_EQ(read.count(), 2);
    const Kest_Image* r = read[1];
    EXPECT_STREQ(r->g2.pix_photometric, "MONOCHROME1");
    EXPECT_EQ(r->format, Image_Format_Id::Kretz);
    EXPECT_EQ(r->g2.pix_store, 8);
    EXPECT_EQ(read.taken(0x7FE1, 0x1001), good);
    EXPECT_EQ(Warned("Problem reading Kretz data"), !good);
    if (!good) {
      EXPECT_EQ(r->g4.us.nb_region, 0);
      continue;
    }
    EXPECT_EQ(r->res_x, 10);
    EXPECT_EQ(r->res_y, 8);
    EXPECT_EQ(r->res_z, 6);
    EXPECT_FLOAT_EQ(r->g1.dim.x, 0.5f);
    EXPECT_FLOAT_EQ(r->g1.org.x, 2.0f);
    // The voxels are not at the start of the value: counted back from its end come the end marker
    // of 8 bytes (two 16-bit tags and a 32-bit length of 0), then the 480 bytes of samples.
    EXPECT_EQ(r->pixel_offset, value_at + kretz.size() - 8 - 480);
    ASSERT_EQ(r->g4.us.nb_region, 1);
    // Region limits are inclusive, so 10 columns end at 9 and 8 rows at 7.
    EXPECT_EQ(r->g4.us.region[0].region_max_x, 9);
    EXPECT_EQ(r->g4.us.region[0].region_max_y, 7);
    EXPECT_FLOAT_EQ(r->g4.us.region[0].physical_delta_x, 0.05f);
    // Regions are in centimetres: the 0.5 mm spacing is 0.05, and the origin of 2.0 mm plus half a
    // pixel is 0.2 + 0.025 = 0.225.
    EXPECT_FLOAT_EQ(r->g4.us.region[0].ref_value_x, 0.225f);
  }
}

}  // namespace private_ge_tests
