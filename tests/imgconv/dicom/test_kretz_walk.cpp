// The Kretz entry walk on bytes in memory: the sample-position vectors in
// radians or tenths, the backwards vertical axis, entries of other volumes,
// a second data set, and data that ends inside an entry.
#include <string>

#include <gtest/gtest.h>

#include "imgconv/core/image_record.h"
#include "imgconv/readers/kretz_walk.h"
#include "private_fixture.h"
#include "tests/testkit/capture_sink.h"

namespace {

using private_fixture::Values;

// An entry is an 8-byte head (group, element, then a signed 32-bit length) followed by the value,
// so a 2-byte value makes an entry of 10 bytes. The pixel offset expected further down counts on
// these sizes.
std::string Entry(uint16_t g, uint16_t e, const std::string& v) {
  return Values<uint16_t>({g, e}) + Values<int32_t>({static_cast<int32_t>(v.size())}) + v;
}

const std::string Magic = "KRETZFILE 1.0   ";
const std::string End = Entry(0xFFFF, 0xFFFF, "");

// Runs the walk once, in the constructor, and keeps the record. The bytes are often a temporary
// that dies when the constructor returns, so tests look only at the record's fields afterwards.
struct Walked {
  explicit Walked(const std::string& bytes)
      : r(Kest_Image_Header_New(nullptr)),
        result(KretzFile_Read_Header_2(nullptr, r, reinterpret_cast<const uint8_t*>(bytes.data()),
                                       bytes.size(), 2000)) {}
  ~Walked() { Kest_Image_Header_Free(nullptr, r); }
  // Must stay declared before result: members are initialised in this order, and the walk that
  // gives result needs r.
  Kest_Image* r;
  int result;
};

TEST(Kretz_Walk, MagicAndEndMarkerAlone) {
  Walked w(Magic + End);
  EXPECT_EQ(w.result, 1);
  EXPECT_EQ(w.r->res_x, 0);
  EXPECT_EQ(w.r->pixel_offset, 0u);
}

TEST(Kretz_Walk, SamplePositions) {
  struct Case {
    uint16_t axis;
    double a, b;
    uint16_t flip;
    float org, dim;
    const char* why;
  };
  // With three even samples the step is half the span. In the second row 0, 16, 32 tenths give 1.6
  // mm; in the third 30, 20, 10 give origin 1.0 from the last value and a step that stays
  // positive.
  const Case cases[] = {
      {1, -0.5, 0.5, 0x6548, static_cast<float>(-0.5 * 57.295776), static_cast<float>(57.295776 / 2),
       "a span below pi is in radians"},
      {1, 0, 32, 0x0544, 0.0f, 1.6f, "a wider span is in tenths of mm"},
      {2, 30, 10, 0x6144, 1.0f, 1.0f, "the vertical axis starts at its last value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const double mid = (c.a + c.b) / 2;
    Walked w(Magic + Entry(0xC300, c.axis, Values<double>({c.a, mid, c.b})) + End);
    ASSERT_EQ(w.result, 1);
    EXPECT_EQ(w.r->g1.flip, c.flip);
    const float org = c.axis == 1 ? w.r->g1.org.z : w.r->g1.org.y;
    const float dim = c.axis == 1 ? w.r->g1.dim.z : w.r->g1.dim.y;
    EXPECT_NEAR(org, c.org, 1e-4);
    EXPECT_NEAR(dim, c.dim, 1e-4);
  }
}

TEST(Kretz_Walk, OtherVolumesAndSecondDataSets) {
  testkit::Capture_Sink sink;
  const std::string voxels(24, '\x01');
  Walked w(Magic + Entry(0xC000, 0x0001, Values<int16_t>({2})) +
           Entry(0xC000, 0x0002, Values<int16_t>({3})) + Entry(0xC000, 0x0003, Values<int16_t>({2})) +
           Entry(0xC000, 0x0101, Values<int16_t>({50})) + Entry(0xD000, 1, voxels) +
           Entry(0xD000, 1, voxels) + End);
  ASSERT_EQ(w.result, 1);
  EXPECT_EQ(w.r->res_x, 2);
  EXPECT_EQ(w.r->res_z, 2);
  EXPECT_EQ(w.r->g2.pix_store, 16);  // 24 bytes for 12 voxels
  // The base of 2000 passed to the walk, 16 bytes of magic, four 10-byte entries and the 8-byte
  // head of the first voxel entry: 2064. The second voxel entry would give 2096.
  EXPECT_EQ(w.r->pixel_offset, 2000u + 16 + 4 * 10 + 8);
  EXPECT_TRUE(sink.contains(Flag_Error_Warning, "We only used the first one."));
}

TEST(Kretz_Walk, DataThatIsNotKretzOrEndsInsideAnEntry) {
  testkit::Capture_Sink sink;
  const std::string cut = Magic + Entry(0xC000, 0x0001, Values<int16_t>({2}));
  // A length of -8, added to the position after the 8-byte head, would lead back to the same
  // entry, so accepting it could make the walk go round for ever.
  const std::string cases[] = {
      "",
      "KRETZFILE 2.0   " + End,
      cut,                                        // no end marker
      cut + Values<uint16_t>({0xC000, 1}) + Values<int32_t>({1000}),  // value past the end
      cut + Values<uint16_t>({0xC000, 1}) + Values<int32_t>({-8}),    // negative length
  };
  for (const std::string& bytes : cases) {
    Walked w(bytes);
    EXPECT_EQ(w.result, 0) << bytes.size();
  }
  EXPECT_TRUE(sink.contains(Flag_Error_Error, "Expecting \"Kretz File\" data!"));
}

}  // namespace
