// Sirona CBCT fixtures: gzip members of slices and of the "vol" companion,
// written byte by byte (stored DEFLATE blocks), and the "proj" companion.
#include "fixtures_sirona.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "imgconv/dicom/codecs.h"
#include "support/dicomlib/values.h"
#include "tests/testkit/byte_writer.h"

namespace vendor_fixtures {

namespace {

using testkit::Byte_Writer;
using testkit::Order;
using F = Image_Format_Id;

// Any gzip stream in memory is detected as a slice, but without a name no
// companion says what it holds.
constexpr char Sirona_From_Memory[] = "has no Sirona companions to give its size";

void Sirona_Checks(Kest_Image** l, bool) {
  const Kest_Image* r = l[0];
  ASSERT_NE(r->data, nullptr);
  // The pixels count up from 0, so the last of the 8 x 8 equals its own index, and a byte slip or
  // short inflate would show here.
  EXPECT_EQ(static_cast<const int16_t*>(r->data)[63], 63);
  EXPECT_FLOAT_EQ(r->g2.rescale_intercept, -1024.0f);
  EXPECT_STREQ(r->g4.manufacturer, "Sirona");
  // The file name scan_vol_0_199 counts from 0 and the record from 1: series 0 + 1, image 199 + 1.
  EXPECT_EQ(r->g1.series_num, 1);
  EXPECT_EQ(r->g1.image_num, 200);
  EXPECT_FLOAT_EQ(r->g1.dim.x, 0.25f);  // "proj"
  EXPECT_FLOAT_EQ(r->g1.dim.y, 0.3f);   // "vol" overrides y
  EXPECT_FLOAT_EQ(r->g1.org.z, 10.0f);  // 10 - 200 x 0.2 + 200 x 0.2
  // The vol text has kv 8499 and ma 700, in hundredths: 84.0 and not 84.99 pins that the fraction
  // is dropped. The duration 1500 is in thousandths.
  EXPECT_FLOAT_EQ(r->g4.kvp, 84.0f);
  EXPECT_FLOAT_EQ(r->g4.tube_current, 7.0f);
  EXPECT_FLOAT_EQ(r->g4.scan_time, 1.5f);
  EXPECT_STREQ(r->g1.study_ID, "S-7");
  // The study date comes from the proj TimeStamp, the series date from the vol takedate, one day
  // later, so a mix-up would fail.
  EXPECT_EQ(Get_Kest_Date(&r->g1.study_date), 20240115);
  EXPECT_EQ(Get_Kest_Date(&r->g1.series_date), 20240116);
  EXPECT_EQ(r->g1.series_time.hour, 10);
}

}  // namespace

// Flag bit 0x08 announces the zero-ended name; without it an inflater would take the name for
// block data. The trailer holds the CRC and length of the plain data, not of the blocks.
std::string Gzip_Stored(const std::string& data, const std::string& name) {
  Byte_Writer w(Order::Little);
  w.u8(0x1F).u8(0x8B).u8(8).u8(name.empty() ? 0 : 0x08).u32(0).u8(0).u8(3);
  if (!name.empty()) w.text(name).u8(0);
  std::size_t at = 0;
  // A stored block has a 16-bit length, so 70000 bytes become blocks of 65535 and 4465, the second
  // marked last. Testing at the end gives empty data the one final block a DEFLATE stream needs.
  do {
    const std::size_t n = std::min<std::size_t>(data.size() - at, 65535);
    const bool last = at + n == data.size();
    w.u8(last ? 1 : 0).u16(static_cast<uint16_t>(n)).u16(static_cast<uint16_t>(~n)).text(data.substr(at, n));
    at += n;
  } while (at < data.size());
  w.u32(Gzip_Crc32(0, reinterpret_cast<const uint8_t*>(data.data()), data.size()));
  w.u32(static_cast<uint32_t>(data.size()));
  return w.str();
}

std::string Sirona_Pixels(int n) {
  Byte_Writer w(Order::Little);
  for (int i = 0; i < n; ++i) w.i16(static_cast<int16_t>(i));
  return w.str();
}

std::string Sirona_Proj() {
  return "\xEF\xBB\xBF<?xml version=\"1.0\"?><Panorama><VoxelSizeX>0.25</VoxelSizeX><VoxelSizeZ>0.2</VoxelSizeZ>"
         "<ScanID>S-7</ScanID><TimeStamp>20240115103000</TimeStamp></Panorama>";
}

// The IMAGE element sits in Info as escaped text, so its attributes appear only after unescaping.
std::string Sirona_Vol_Text(int side) {
  const std::string s = std::to_string(side);
  return "<Volume><Info>&lt;IMAGE takedate=\"2024-01-16\" taketime=\"10:30:00\" kv=\"8499\" ma=\"700\" "
         "xrayduration=\"1500\"/&gt;</Info><Name>DOE^JOHN</Name><VolSizeX>" + s + "</VolSizeX><VolSizeY>" + s +
         "</VolSizeY><VolSizeZ>400</VolSizeZ><VoxelSizeY>0.3</VoxelSizeY><CenterZ>10.0</CenterZ></Volume>";
}

void Sirona_Rows(std::vector<Fixture>* t) {
  t->push_back({"scan_vol_0_199", "Sirona slice named by plain gzip, beside its proj and vol companions",
                Gzip_Stored(Sirona_Pixels(64), "scan_vol_0_199"),
                {{"scan_proj_0", Sirona_Proj()}, {"scan_vol_0", Gzip_Stored(Sirona_Vol_Text(8))}},
                F::Sirona_Cbct, {{8, 8, 1, 1, 16, 1, 0}}, "", false, &Sirona_Checks, Sirona_From_Memory});
  // The 128 bytes are 64 pixels, hence 8 x 8. In the name, 3 becomes series 4, and no digits after
  // the last underscore leave image 0.
  t->push_back({"lone_vol_3_", "Sirona slice without companions: a square slice of its stored length",
                Gzip_Stored(Sirona_Pixels(64)), {}, F::Sirona_Cbct, {{8, 8, 1, 1, 16, 1, 0}}, "", false,
                [](Kest_Image** l, bool) {
                  EXPECT_EQ(l[0]->g1.series_num, 4);
                  EXPECT_EQ(l[0]->g1.image_num, 0);
                },
                Sirona_From_Memory});
}

}  // namespace vendor_fixtures
