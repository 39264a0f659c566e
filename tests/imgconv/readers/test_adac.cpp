// ADAC NM: the image type and vectors chosen by the entries met, and the
// "more headers" count read as the number of further blocks.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures_adac.h"
#include "reader_road.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/fenced_bytes.h"

namespace {

using vendor_fixtures::Adac_Block;
using vendor_fixtures::Adac_Entry;

struct Case {
  const char* why;
  std::vector<Adac_Entry> extra;  // entries of the first block besides the sizes
  int further;                    // "more headers"
  const char* type3;
  int slices, frames;
};

TEST(Adac_Reader, ImageTypeFollowsTheEntriesMet) {
  const Case cases[] = {
      {"reconstructed", {{70, 0, "Butterworth"}}, 3, "RECON TOMO", 2, 5},
      {"gated and reconstructed", {{70, 0, "Butterworth"}, {112, 2, "", 700}}, 3, "RECON GATED TOMO", 2, 5},
      {"gated, two slices", {{112, 2, "", 700}}, 3, "GATED TOMO", 3, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<Adac_Entry> first = {{39, 1, "", 2}, {40, 1, "", 2}, {41, 1, "", 2}, {86, 1, "", c.further}};
    first.insert(first.end(), c.extra.begin(), c.extra.end());
    std::string bytes = Adac_Block(65, first);
    for (int k = 0; k < c.further; ++k) bytes += Adac_Block(10, {{41, 1, "", 5}});
    bytes += std::string(2 * 2 * 2 * static_cast<std::size_t>(c.slices * c.frames), '\0');
    testkit::Fenced_Bytes fenced(bytes);
    testkit::Capture_Sink sink;
    bool seen = false;
    const reader_road::Road_Answer a =
        reader_road::Read(static_cast<int>(bytes.size()), fenced.data(), [&](Kest_Image** l) {
          const Kest_Image_NM& nm = l[0]->g4.nm;
          seen = true;
          EXPECT_STREQ(nm.image_type_3, c.type3);
          EXPECT_STREQ(nm.image_type_4, "EMISSION");
          EXPECT_EQ(l[0]->pixel_offset, 1664u + 128u * c.further);
          if (std::string(c.type3) == "RECON TOMO") {
            ASSERT_NE(nm.slice_vector, nullptr);
            EXPECT_EQ(nm.slice_vector[9], 10);
            EXPECT_EQ(nm.nb_slices, 10);
          }
          if (std::string(c.type3) == "RECON GATED TOMO") {
            ASSERT_NE(nm.time_slot_vector, nullptr);
            EXPECT_EQ(nm.time_slot_vector[2], 2);  // frame outer, slice inner
            EXPECT_EQ(nm.slice_vector[2], 1);
          }
        });
    EXPECT_TRUE(seen);
    ASSERT_EQ(a.records.size(), 1u);
    EXPECT_EQ(a.records[0].res_z, c.slices);
    EXPECT_EQ(a.records[0].res_t, c.frames);
    EXPECT_EQ(a.records[0].pixels, 1);
  }
}

// Counts are a float in the file: one past 64 bits (or not a number) is
// held to the 32 bits the record keeps instead of converted out of range.
TEST(Adac_Reader, CountsBeyondTheirRangeAreHeld) {
  struct Count_Case {
    const char* why;
    float real;
    uint32_t counts;
  };
  const Count_Case cases[] = {{"8e26", 8e26f, UINT32_MAX}, {"negative", -5e20f, 0u}, {"plain", 1234.0f, 1234u}};
  for (const Count_Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The layout of the first test's reconstructed study, counts in the first block.
    std::string bytes = Adac_Block(65, {{39, 1, "", 2}, {40, 1, "", 2}, {41, 1, "", 2}, {86, 1, "", 3},
                                        {70, 0, "Butterworth"}, {45, 3, "", 0, c.real}});
    for (int k = 0; k < 3; ++k) bytes += Adac_Block(10, {{41, 1, "", 5}});
    bytes += std::string(2 * 2 * 2 * 10, '\0');
    testkit::Fenced_Bytes fenced(bytes);
    uint32_t counts = 0;
    const reader_road::Road_Answer a = reader_road::Read(static_cast<int>(bytes.size()), fenced.data(),
                                                         [&](Kest_Image** l) { counts = l[0]->g4.nm.counts; });
    ASSERT_EQ(a.records.size(), 1u);
    EXPECT_EQ(counts, c.counts);
  }
}

}  // namespace
