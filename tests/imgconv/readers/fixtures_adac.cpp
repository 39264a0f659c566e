// ADAC NM fixtures: chains of tagged header blocks before big-endian pixels.
#include "fixtures_adac.h"

#include <gtest/gtest.h>

#include "tests/testkit/byte_writer.h"

namespace vendor_fixtures {

using F = Image_Format_Id;
using testkit::Byte_Writer;
using testkit::Order;

// Builds big-endian ADAC files in memory and adds them to the fixture table with the records,
// messages and field values their reading must give. Adac_Block lays out one header block: a
// 10-byte head, a table of 6-byte entries, then the values those entries point to. Adac_Rows
// chains such blocks, puts pixels behind them and pushes a row for each case: two that read, and
// three that end in a message without a record. The check lambdas stored in the rows receive the
// list of records read.
std::string Adac_Block(uint16_t count, const std::vector<Adac_Entry>& entries) {
  const std::size_t size = count == 10 ? 128 : count == 65 ? 1664 : count == 88 ? 2048 : 128;
  Byte_Writer values(Order::Big);
  Byte_Writer w(Order::Big);
  w.text("adac01").u16(count).u16(0);
  // The values start after room for `count` entries, even when fewer are given: at 10 + 6 x 10 =
  // 70 in a small block, and at 10 + 6 x 88 = 538 in the gated one, which fills only 17 entries.
  const std::size_t base = 10 + 6 * static_cast<std::size_t>(count);
  for (const Adac_Entry& e : entries) {
    // The offset counts from the start of the block and is taken before the value is appended, so
    // this line must come before the four below. Values are packed without alignment: a text "NM"
    // at 70 takes three bytes with its NUL and puts the next value at 73.
    w.u16(e.id).u8(static_cast<uint8_t>(e.type)).u8(0).u16(static_cast<uint16_t>(base + values.size()));
    if (e.type == 0) values.text(e.text).u8(0);
    if (e.type == 1) values.i16(static_cast<int16_t>(e.value));
    if (e.type == 2) values.i32(e.value);
    if (e.type == 3) values.f32(e.real);
  }
  w.at(base).raw(values.bytes().data(), values.size()).at(size);
  return w.str();
}

void Adac_Rows(std::vector<Fixture>* t) {
  // Gated: one slice and N = 4 in the first block, 8 frames in each further
  // block: 8 slices of 4 frames.
  std::string gated = Adac_Block(88, {{1, 0, "DOE^JANE"},
                                      {13, 0, "NM"},
                                      {39, 1, "", 4},
                                      {40, 1, "", 3},
                                      {41, 1, "", 1},
                                      {86, 2, "", 4},
                                      {112, 2, "", 800},
                                      {23, 0, "Tl-201"},
                                      {57, 1, "", 45},
                                      {58, 1, "", 180},
                                      {46, 2, "", 100},
                                      {52, 2, "", 10},
                                      {83, 0, "1b"},
                                      {110, 0, "H"},
                                      {36, 0, "SUPINE"},
                                      {45, 3, "", 0, 1000.0f},
                                      {9, 1, "", 0}});
  // Four blocks of 128 bytes after the first of 2,048 put the pixels at 2,560, the offset the
  // record expects.
  for (int k = 0; k < 4; ++k) gated += Adac_Block(10, {{41, 1, "", 8}, {45, 3, "", 0, 500.0f}});
  Byte_Writer pixels(Order::Big);
  // 32 frames of 4 x 3 pixels, each pixel holding its own index, so that a value read back tells
  // where it came from.
  for (int i = 0; i < 4 * 3 * 32; ++i) pixels.u16(static_cast<uint16_t>(i));
  gated += pixels.str();
  t->push_back({"gated.adac", "ADAC gated study: 8 slices, 4 frames, 32-entry vectors", gated, {}, F::Adac,
                {{4, 3, 8, 4, 16, 0, 2560}}, "", true, [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  const Kest_Image_NM& nm = r->g4.nm;
                  EXPECT_STREQ(nm.image_type_3, "GATED TOMO");
                  EXPECT_EQ(r->g1.series_num, 46);  // "1b": 34 x 1 + 11 + 1
                  ASSERT_NE(nm.time_slot_vector, nullptr);
                  ASSERT_NE(nm.angular_view_vector, nullptr);
                  // The time slot runs fastest: index 3 holds slot 4 and index 4 is back at slot
                  // 1, while the view has reached 8 at the last frame, index 31.
                  EXPECT_EQ(nm.time_slot_vector[3], 4);
                  EXPECT_EQ(nm.time_slot_vector[4], 1);
                  EXPECT_EQ(nm.angular_view_vector[31], 8);
                  EXPECT_EQ(nm.nb_time_slots, 4);
                  // 4 x 500 = 2,000 against the 1,000 of the first block.
                  EXPECT_EQ(nm.counts, 2000u);  // the further blocks' sum beats the first's
                  ASSERT_NE(nm.energy_window_lower_limit, nullptr);
                  EXPECT_FLOAT_EQ(nm.energy_window_lower_limit[0], 126.0f);
                  EXPECT_FLOAT_EQ(nm.energy_window_upper_limit[0], 154.0f);
                  ASSERT_NE(nm.energy_window_name, nullptr);
                  EXPECT_STREQ(nm.energy_window_name[0], "Tl-201");
                  ASSERT_NE(nm.start_angle, nullptr);
                  EXPECT_FLOAT_EQ(nm.start_angle[0], -45.0f);  // supine: 90 less
                  EXPECT_EQ(r->g3.patient_entry, 16);
                  EXPECT_STREQ(r->g4.manufacturer, "ADAC");
                  EXPECT_STREQ(r->g3.patient_name.family, "DOE");
                  ASSERT_NE(r->data, nullptr);
                  // Pixel 13 is the second pixel of the second frame. Left in file order on a
                  // little-endian machine it would read 0x0D00, not 13.
                  EXPECT_EQ(static_cast<const uint16_t*>(r->data)[13], 13);
                }});
  // One 2 x 2 frame of 8-bit pixels: the file is 2,048 bytes and one frame.
  std::string plain = Adac_Block(10, {{39, 1, "", 2}, {40, 1, "", 2}, {86, 1, "", 1}}) + "\x01\x02\x03\x04";
  // The four pixels follow the block at 128; zeros then bring the file to 2,048 + 4 bytes. A
  // 16-bit frame would make it 2,056.
  plain.resize(2052, '\0');
  t->push_back({"plain8.adac", "ADAC one frame of 8-bit pixels after one block", plain, {}, F::Adac,
                {{2, 2, 1, 1, 8, 0, 128}}, "", true, [](Kest_Image** l, bool) {
                  EXPECT_STREQ(l[0]->g4.nm.image_type_3, "TOMO");
                  ASSERT_NE(l[0]->data, nullptr);
                  EXPECT_EQ(static_cast<const uint8_t*>(l[0]->data)[3], 4);
                }});
  // Entries 39 and 40 give the same 2 x 2 size as the row above; what is left out is entry 86.
  t->push_back({"nomore.adac", "ADAC first block without a \"more headers\" entry: no record",
                Adac_Block(10, {{39, 1, "", 2}, {40, 1, "", 2}}) + std::string(4, '\0'), {}, F::Adac, {},
                "No count of images (\"more headers\") in the ADAC header"});
  // The message literal is split after \x01 because a hex escape takes in every hex digit that
  // follows, and the A of "AutoQUANT" is one.
  t->push_back({"autoquant.adac", "ADAC result file that holds no image",
                Adac_Block(10, {{18, 0, "AutoQUANT Result"}, {86, 1, "", 1}}), {}, F::Adac, {},
                "Not an image file (\x01" "AutoQUANT Result"});
  std::string odd = Adac_Block(10, {{86, 1, "", 1}});
  // The count is the big-endian word at bytes 6 and 7, so changing its low byte turns 10 into 11
  // and leaves the block at 128 bytes.
  odd[7] = 11;
  t->push_back({"oddcount.adac", "ADAC block of an entry count that fixes no size", odd, {}, F::Adac, {},
                "Unkown header type (0x0B)"});
}

}  // namespace vendor_fixtures
