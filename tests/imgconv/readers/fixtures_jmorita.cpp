// J.Morita CBCT fixtures: the signature, the 4,096-byte text header at
// byte 25 with its "CArray3D" index ranges, then 16-bit pixels.
#include "fixtures_jmorita.h"

#include <gtest/gtest.h>

#include "tests/testkit/byte_writer.h"

namespace vendor_fixtures {

using F = Image_Format_Id;

// `elements` must end before `marker_at`, since the marker is written at a fixed place after it.
std::string JMorita_Volume(const std::string& elements, std::size_t marker_at, const int32_t ranges[6],
                           int pixels) {
  testkit::Byte_Writer w(testkit::Order::Little);
  w.u8(0x11).u8(0).u8(0).u8(0).text("JmVolumeVersion").at(25).text(elements);
  // The marker's 8 letters and six 4-byte ranges take 32 bytes. A `marker_at` of 4096 therefore
  // leaves them out, which is how a row asks for a header without ranges.
  if (marker_at + 32 <= 4096) {
    w.at(25 + marker_at).text("CArray3D");
    for (int i = 0; i < 6; ++i) w.i32(ranges[i]);
  }
  for (int i = 0; i < pixels; ++i) w.i16(static_cast<int16_t>(i - 10));
  // Pixels may start inside the header block, so a small volume ends before byte 4121 and is
  // padded up to it; a longer one already reaches past it.
  if (w.size() < 25 + 4096) w.at(25 + 4096);
  return w.str();
}

void JMorita_Rows(std::vector<Fixture>* t) {
  const std::string elements =
      "<XMin>0</XMin><XMax>1</XMax><tfXLen>80</tfXLen><tfYLen>60</tfYLen><tfZLen>\"40\"</tfZLen>"
      "<tfXGridSize>0.25</tfXGridSize><tfYGridSize>0.5</tfYGridSize><tfZGridSize>0.125</tfZGridSize>"
      "<tfSystemV2HuSlope>2000</tfSystemV2HuSlope><tfSystemV2HuIntercept>-1000</tfSystemV2HuIntercept>"
      "<tfmaTubeCurrent>5</tfmaTubeCurrent><tfkvTubeVoltage>90</tfkvTubeVoltage>"
      "<strReconstructionFilterId>\"Bone\"</strReconstructionFilterId>";
  // Pairs of first and last index, both included, with the slowest axis first: 2 slices, 3 rows, 4
  // columns. The pixels start at 25 + 2000 + 32 = 2057.
  const int32_t ranges[6] = {0, 1, 0, 2, 0, 3};
  t->push_back({"jmorita.vol", "J.Morita volume: 2 slices of 3 rows of 4, ranges at 2,000, pixels at 2,057",
                JMorita_Volume(elements, 2000, ranges, 24), {}, F::Morita_Cbct, {{4, 3, 2, 1, 16, 1, 2057}}, "",
                true, [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  // The axes are swapped as in the ranges: the file's Z grid size runs along the
                  // rows and its X grid size between slices.
                  EXPECT_FLOAT_EQ(r->g1.dim.x, 0.125f);  // along the rows
                  EXPECT_FLOAT_EQ(r->g1.dim.y, 0.5f);
                  EXPECT_FLOAT_EQ(r->g1.dim.z, 0.25f);  // between slices
                  EXPECT_FLOAT_EQ(r->g4.kvp, 90.0f);
                  EXPECT_FLOAT_EQ(r->g4.tube_current, 5.0f);
                  EXPECT_EQ(r->g2.window_width, 2000);
                  EXPECT_EQ(r->g2.window_center, -1000);
                  EXPECT_STREQ(r->g4.filter, "Bone");
                  EXPECT_STREQ(r->g4.manufacturer, "J.Morita");
                  EXPECT_EQ(r->image_type, 2);
                  ASSERT_NE(r->data, nullptr);
                  // Values start at -10, so index 5 holds -5.
                  EXPECT_EQ(static_cast<const int16_t*>(r->data)[5], -5);
                }});
  t->push_back({"nomarker.vol", "J.Morita header without its index ranges",
                JMorita_Volume("<tfXLen>80</tfXLen>", 4096, ranges, 0), {}, F::Morita_Cbct,
                {}, "Invalid image resolution (x:\x01" "0\x02,y:\x01" "0\x02"});
  // Cutting at 1025 leaves 25 bytes before the header block and 1000 of its 4096, the two numbers
  // in the message.
  t->push_back({"cutmorita.vol", "J.Morita file shorter than its header",
                JMorita_Volume("", 100, ranges, 0).substr(0, 1025), {}, F::Morita_Cbct, {},
                "End of File while reading: (1000 /vs/ 4096) ({input})"});
}

}  // namespace vendor_fixtures
