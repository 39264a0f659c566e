/*
 * Builds MVL files of two unrelated layouts in memory and appends the table rows that state what
 * reading them must give. For the Medison kind, a description struct is turned into sections at
 * fixed offsets, all shifted by a prefix whose length depends on the code byte. For the Samsung
 * kind, a list of named streams is laid out as a compound document, with small streams packed
 * together and large ones given sectors of their own. The expected data offsets in the rows are
 * worked out by hand from these layouts, so a change to a writer must be carried into the rows.
 */
#include "fixtures_mvl.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include <gtest/gtest.h>

#include "tests/testkit/byte_writer.h"

namespace vendor_fixtures {

namespace {

using testkit::Byte_Writer;
using testkit::Order;
using F = Image_Format_Id;

// The cast keeps the low byte, so the count starts again at 0 after 255: in the 404-byte fan, byte
// 256 is 0.
std::string Counting_Bytes(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(i));
  return s;
}

// In the initialisers the order is code, depth, `first`, `second`. `voxels` must be set to the
// product of the three counts, as the writer does not derive it.
void Medison_Rows(std::vector<Fixture>* t) {
  // c = 3: Cartesian, k = 59 is the row length; the origin is the centre.
  Mvl_Medison cart{3, 2, 4, 3};
  cart.step = 0.25;
  cart.voxels = 24;
  // The prefix is 4 + 4 x 3 = 16 bytes. With no angles, only the 8-byte voxel count stands between
  // it and the voxels.
  t->push_back({"cart.mvl", "MVL Medison Cartesian (c = 3): counts in the order x, y, step on three axes",
                Mvl_Medison_File(cart), {}, F::Mvl_Medison, {{4, 3, 2, 1, 8, 0, 0x6000 + 16 + 8}}, "", true,
                [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_FLOAT_EQ(r->g1.dim.x, 0.25f);
                  EXPECT_FLOAT_EQ(r->g1.dim.z, 0.25f);
                  EXPECT_EQ(r->flags & 0x30u, 0x30u);
                  EXPECT_EQ(r->g1.flip & 0x8, 0);
                  EXPECT_EQ(Text_Of(r->g1.study_ID), "ST-1");
                  EXPECT_EQ(Text_Of(r->g1.study_comment), "fetal heart");
                  EXPECT_EQ(Text_Of(r->g3.patient_name.family), "KIM");
                  EXPECT_EQ(r->g1.study_date.year, 2024);
                  EXPECT_EQ(r->g1.study_date.day, 31);
                  EXPECT_EQ(r->g1.study_time.hour, 10);
                  ASSERT_EQ(r->g4.us.nb_region, 1);
                  // Last index of a row of 4, which shows that `first` was taken as the row
                  // length.
                  EXPECT_EQ(r->g4.us.region[0].region_max_x, 3);
                  ASSERT_NE(r->data, nullptr);
                  EXPECT_EQ(static_cast<const uint8_t*>(r->data)[23], 23);
                }});

  // c = 5: a fan; k = 59 counts the rows, k = 60 the row length; the prefix
  // of 24 bytes puts the step at 152. Row angles -0.5 to 0.5 rad over 101 rows.
  Mvl_Medison fan{5, 2, 101, 2};
  fan.step = 0.5;
  // Counts to 100 inclusive for 101 angles, one for each row.
  for (int i = 0; i <= 100; ++i) fan.row_angles.push_back(-0.5 + i * 0.01);
  fan.slice_angles = {0.1, 0.3};
  fan.voxels = 404;
  // After the 24-byte prefix: the row count (8), 101 angles (808), the slice count (8), two angles
  // (16) and the voxel count (8).
  const unsigned fan_offset = 0x6000 + 24 + 8 + 808 + 8 + 16 + 8;
  t->push_back({"fan5.mvl", "MVL Medison fan (c = 5): angles per row and per slice in degrees",
                Mvl_Medison_File(fan), {}, F::Mvl_Medison, {{2, 101, 2, 1, 8, 0, fan_offset}}, "", true,
                [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_FLOAT_EQ(r->g1.dim.x, 0.5f);
                  // -0.5 rad is -28.65 degrees. The row step of 0.01 rad gives 0.573 and the slice
                  // gap of 0.3 - 0.1 rad gives 11.459.
                  EXPECT_NEAR(r->g1.org.y, -28.6479, 1e-3);
                  EXPECT_NEAR(r->g1.dim.y, 0.572958, 1e-5);
                  EXPECT_NEAR(r->g1.dim.z, 11.459155, 1e-4);
                  EXPECT_EQ(r->g1.flip & 0x5648, 0x5648);
                  EXPECT_EQ(r->flags & 0x30u, 0u);
                }});

  // A code byte of 128 or more is read as detection reads it (unsigned): the
  // texts lie after a prefix of 4 + 4 x 144 bytes. A row of one pixel and a
  // single slice: the thickness and the slice angles have no gap to spread
  // over, and the default step stays.
  Mvl_Medison high{144, 1, 2, 1};
  high.thickness = 3.0;
  high.row_angles = {0.2, 0.4};
  high.slice_angles = {0.0};
  high.voxels = 2;
  // Prefix 4 + 4 x 144 = 580, row count 8, two angles 16, slice count 8, one angle 8, voxel count
  // 8.
  const unsigned high_offset = 0x6000 + 580 + 8 + 16 + 8 + 8 + 8;
  t->push_back({"code144.mvl", "MVL Medison code byte above 127: offsets as detection takes them; one column",
                Mvl_Medison_File(high), {}, F::Mvl_Medison, {{1, 2, 1, 1, 8, 0, high_offset}}, "", true,
                [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(Text_Of(r->g1.study_ID), "ST-1");
                  EXPECT_FLOAT_EQ(r->g1.dim.x, 0.3977f);
                  EXPECT_FLOAT_EQ(r->g1.dim.z, 0.3977f);
                  EXPECT_NEAR(r->g1.dim.y, 0.2 * 57.295776, 1e-4);
                }});

  // Ten bytes of section 0x6000 remain, where the 16-byte prefix and the 8-byte voxel count need
  // 24: the two numbers in the message.
  const std::string cut = Mvl_Medison_File(cart).substr(0, 0x6000 + 10);
  t->push_back({"cutsect.mvl", "MVL Medison file ending inside section 0x6000", cut, {}, F::Mvl_Medison, {},
                "End of File while reading: (10 /vs/ 24) ({input})"});
}

// Parentheses matter here: braces would make a string of the two characters instead of `n` copies.
std::string Filled(int n, char value) { return std::string(std::size_t(n), value); }

void Samsung_Rows(std::vector<Fixture>* t) {
  // 4096 bytes are both 16 x 16 x 16 voxels and the smallest size that `Compound_File` stores as a
  // large stream. A smaller volume would land in the mini stream and upset the offsets below.
  const std::vector<Cfb_Stream> three = {
      {"Data", Filled(4096, 1)},           {"VolumeCine0001", Filled(4096, 2)}, {"VolumeCine0002", Filled(4096, 3)},
      {"nIndex", Int_Value(0)},            {"nVolumeWidth", Int_Value(16)},     {"nVolumeHeight", Int_Value(16)},
      {"nVolumeDepth", Int_Value(16)},     {"dVoxelSize", Double_Value(0.0005)}};
  // Sectors: table 0, directory 1-3, mini table 4, mini stream 5, volumes from 6.
  const unsigned v0 = 7 * 512, v1 = v0 + 8 * 512, v2 = v1 + 8 * 512;
  // Eight streams and the root take 9 x 128 = 1152 bytes, hence three directory sectors. Sector 6
  // begins at byte 7 x 512 because the header fills the first 512. Each volume covers 8 sectors.
  t->push_back({"three.mvl",
                "MVL Samsung: \"Data\" and two \"VolumeCine\" give three volumes; the numbers after them reach all",
                Compound_File(three), {}, F::Mvl_Samsung,
                {{16, 16, 16, 1, 8, 0, v0}, {16, 16, 16, 1, 8, 0, v1}, {16, 16, 16, 1, 8, 0, v2}}, "", true,
                [](Kest_Image** l, bool) {
                  for (int k = 0; k < 3; ++k) {
                    const Kest_Image* r = l[k];
                    EXPECT_EQ(r->g1.acquisition_num, k + 1);
                    EXPECT_EQ(r->g1.series_num, 1);
                    EXPECT_FLOAT_EQ(r->g1.dim.z, 0.5f);
                    // Centred: minus half of 16 voxels of 0.5 mm.
                    EXPECT_FLOAT_EQ(r->g1.org.x, -4.0f);
                    ASSERT_EQ(r->g4.us.nb_region, 1);
                    ASSERT_NE(r->data, nullptr);
                    // Each stream is filled with its own number, so a mix-up of the volumes would
                    // show.
                    EXPECT_EQ(static_cast<const uint8_t*>(r->data)[100], k + 1);
                  }
                  EXPECT_EQ(l[0]->g1.nb_acquisitions, 2);
                }});

  // Read from disk, the digits of the name number the series (no "Data"
  // renumbers it); a width before "nIndex" is not taken; the two angles make
  // a fan, whose origin is not centred.
  const double swing = 0.5, view = 1.0;
  const std::vector<Cfb_Stream> fan = {
      {"nVolumeWidth", Int_Value(99)},   {"nIndex", Int_Value(0)},         {"nVolumeWidth", Int_Value(8)},
      {"nVolumeHeight", Int_Value(8)},   {"nVolumeDepth", Int_Value(64)},  {"dMotorSwingAngle", Double_Value(swing)},
      {"dProbeViewAngle", Double_Value(view)}, {"VolumeCine0001", Filled(4096, 9)}};
  // Again eight streams and a volume of 8 x 8 x 64 = 4096 bytes, so the data begins at sector 6 as
  // above. The check captures the angles by value because it runs after this function has
  // returned.
  t->push_back({"vol_0012.mvl", "MVL Samsung fan: series number from the file name, angles in degrees",
                Compound_File(fan), {}, F::Mvl_Samsung, {{8, 8, 64, 1, 8, 0, 7 * 512}}, "", true,
                [swing, view](Kest_Image** l, bool from_memory) {
                  const Kest_Image* r = l[0];
                  // Without a file name there are no digits to take, so the number stays 0.
                  EXPECT_EQ(r->g1.series_num, from_memory ? 0 : 12);
                  EXPECT_EQ(r->g1.acquisition_num, 1);
                  EXPECT_EQ(r->g1.flip, 0x6548);
                  // Half the swing is taken off 90: 90 - 14.32 = 75.68 degrees. The 64 slices have
                  // 63 gaps, hence the divisor below.
                  EXPECT_NEAR(r->g1.org.z, 90 - swing * 57.2957763671875 * 0.5, 1e-4);
                  EXPECT_NEAR(r->g1.dim.z, swing * 57.2957763671875 / 63, 1e-5);
                  EXPECT_NEAR(r->g1.org.y, view * 57.2957763671875 * 0.5 + 90, 1e-4);
                }});

  const std::vector<Cfb_Stream> one = {{"nIndex", Int_Value(0)}, {"nVolumeWidth", Int_Value(16)},
                                       {"nVolumeHeight", Int_Value(16)}, {"nVolumeDepth", Int_Value(16)},
                                       {"Data", Filled(4096, 1)}};
  t->push_back({"split.mvl", "MVL Samsung volume whose sectors do not follow each other is refused",
                Compound_File(one, true), {}, F::Mvl_Samsung, {}, "is not stored in consecutive sectors"});
  // The directory's sector chained to itself.
  std::string loop = Compound_File(one);
  // Sector 0, the allocation table, begins at byte 512, so entry 1 begins at 516. Its value was 2,
  // the second directory sector.
  loop[512 + 4] = 1;
  // The entry is 32 bits, low byte first: the other three bytes must be zero for it to read
  // exactly 1.
  loop[512 + 5] = loop[512 + 6] = loop[512 + 7] = 0;
  t->push_back({"loop.mvl", "MVL Samsung directory chain that loops ends with an error", loop, {}, F::Mvl_Samsung,
                {}, "sector chain loops or runs past the file"});
}

}  // namespace

std::string Int_Value(int32_t v) { return Byte_Writer(Order::Little).i32(v).str(); }
std::string Double_Value(double v) { return Byte_Writer(Order::Little).f64(v).str(); }

// Sectors are assigned first and written afterwards, since the directory needs each stream's
// start. There is one allocation sector and one mini table sector of 128 entries each: all sectors
// together must number at most 128, and the small streams at most 128 pieces (8,192 bytes). Names
// must be ASCII of at most 31 characters to leave room for the terminator.
std::string Compound_File(const std::vector<Cfb_Stream>& streams, bool split) {
  constexpr uint32_t End = 0xFFFFFFFE, Free = 0xFFFFFFFF;
  const auto sectors_of = [](std::size_t n) { return uint32_t((n + 511) / 512); };
  // The extra one is the root entry. Entries take 128 bytes, so four fit in a sector.
  const uint32_t dir_sectors = sectors_of((streams.size() + 1) * 128);
  const uint32_t mini_table = 1 + dir_sectors;
  // Small streams take whole 64-byte pieces of the mini stream.
  std::string mini;
  std::vector<uint32_t> start(streams.size()), fat(128, Free), mini_fat(128, Free);
  for (std::size_t i = 0; i < streams.size(); ++i) {
    if (streams[i].bytes.size() >= 4096) continue;
    // A piece number, not a sector. The division is exact because the padding below keeps `mini` a
    // multiple of 64.
    start[i] = uint32_t(mini.size() / 64);
    const uint32_t pieces = uint32_t((streams[i].bytes.size() + 63) / 64);
    // Each piece names the next and the last holds `End`: a 4-byte number takes one piece, marked
    // `End` at once.
    for (uint32_t p = 0; p < pieces; ++p) mini_fat[start[i] + p] = p + 1 < pieces ? start[i] + p + 1 : End;
    mini += streams[i].bytes;
    mini.resize((mini.size() + 63) / 64 * 64, '\0');
  }
  // With no small streams `mini_count` is 0 and the large streams begin at `mini_first` itself.
  const uint32_t mini_first = mini_table + 1, mini_count = sectors_of(mini.size());
  // The mark for a sector that holds the allocation table, here sector 0 itself.
  fat[0] = 0xFFFFFFFD;
  for (uint32_t s = 1; s <= dir_sectors; ++s) fat[s] = s < dir_sectors ? s + 1 : End;
  fat[mini_table] = End;
  for (uint32_t s = 0; s < mini_count; ++s) fat[mini_first + s] = s + 1 < mini_count ? mini_first + s + 1 : End;
  // Large streams, in order, each in its own run of sectors.
  std::vector<std::pair<uint32_t, const std::string*>> large;
  uint32_t next = mini_first + mini_count;
  // Without `split` this is true from the start, so no chain gets a gap.
  bool split_done = !split;
  for (std::size_t i = 0; i < streams.size(); ++i) {
    if (streams[i].bytes.size() < 4096) continue;
    start[i] = next;
    const uint32_t n = sectors_of(streams[i].bytes.size());
    std::vector<uint32_t> chain;
    // When splitting, the sectors after the first move up by one: from 5 the chain runs 5, 7, 8
    // and so on. Sector 6 belongs to no chain and stays `Free` in the table.
    for (uint32_t k = 0; k < n; ++k) chain.push_back(next + k + (!split_done && k > 0 ? 1 : 0));
    for (uint32_t k = 0; k < n; ++k) {
      fat[chain[k]] = k + 1 < n ? chain[k + 1] : End;
      large.emplace_back(chain[k], &streams[i].bytes);
    }
    // Taken from the chain's end rather than `next + n`, so the skipped sector is counted. A large
    // stream has at least 8 sectors, so the chain is not empty.
    next = chain.back() + 1;
    split_done = true;
  }

  Byte_Writer w(Order::Little);
  // The signature as two little-endian words, then at 0x18 the versions, the byte order mark and
  // the sector sizes as powers of two: 9 for 512, 6 for 64.
  w.u32(0xE011CFD0).u32(0xE11AB1A1).at(0x18).u16(0x3E).u16(3).u16(0xFFFE).u16(9).u16(6);
  // One allocation sector, the directory at sector 1, the 4096-byte limit for small streams, and
  // the mini table with its single sector. The last 0 is the first of 109 slots listing allocation
  // sectors; the loop below fills the other 108, which ends the header at byte 512.
  w.at(0x2C).u32(1).u32(1).u32(0).u32(4096).u32(mini_table).u32(1).u32(End).u32(0).u32(0);
  for (int i = 1; i < 109; ++i) w.u32(Free);
  for (uint32_t v : fat) w.u32(v);
  // Writes exactly 128 bytes. The name is widened to 16-bit units in a 64-byte field, and its
  // length counts bytes with the terminator: "Data" gives 10.
  const auto entry = [&w](const std::string& name, uint8_t type, uint32_t first, uint32_t size) {
    for (char c : name) w.u16(uint8_t(c));
    w.fill(64 - 2 * name.size()).u16(uint16_t(2 * name.size() + 2)).u8(type).u8(1);
    w.u32(Free).u32(Free).u32(Free).fill(16 + 4 + 16).u32(first).u32(size).u32(0);
  };
  // The root entry carries the mini stream's first sector and size, through which the small
  // streams are found.
  entry("Root Entry", 5, mini_count > 0 ? mini_first : End, uint32_t(mini.size()));
  // `first` is a piece number for small streams and a sector for large ones; the size against the
  // 4096 limit tells which.
  for (std::size_t i = 0; i < streams.size(); ++i) entry(streams[i].name, 2, start[i], uint32_t(streams[i].bytes.size()));
  // Sector s lies at (s + 1) x 512, after the header. Moving there also pads the last directory
  // sector.
  w.at((mini_table + 1) * 512);
  for (uint32_t v : mini_fat) w.u32(v);
  w.raw(mini.data(), mini.size()).at((mini_first + mini_count + 1) * 512);
  // Each large stream's sectors, in file order (a skipped sector stays zero).
  std::size_t done = 0;
  const std::string* current = nullptr;
  for (const auto& [sector, bytes] : large) {
    // `large` has one item per sector, and a change of pointer marks the next stream, where
    // copying starts again at its first byte.
    if (bytes != current) { current = bytes; done = 0; }
    w.at((sector + 1) * 512);
    const std::size_t n = std::min<std::size_t>(512, bytes->size() - done);
    // A last sector that is only partly used is filled up to 512 bytes.
    w.raw(bytes->data() + done, n).fill(512 - n);
    done += n;
  }
  return w.str();
}

// Sections are written in rising offset order. The voxels follow straight after their count, so
// the file ends with the last voxel.
std::string Mvl_Medison_File(const Mvl_Medison& m) {
  // The code sets the length of the prefix: 16 bytes for 3, 24 for 5, 580 for 144. Every section's
  // fields are shifted by it.
  const std::size_t g = 4 + 4 * std::size_t(m.c);
  Byte_Writer w(Order::Little);
  w.u8(static_cast<uint8_t>(m.c)).at(4);
  // `c` 32-bit values fill the prefix up to `g`, where the numbered doubles begin: value k lies at
  // g + 8k.
  for (int j = 0; j < m.c; ++j) w.i32(100 + j);
  w.at(g + 8 * 16).f64(m.step);
  w.at(g + 8 * 58).f64(m.depth).f64(m.first).f64(m.second);
  w.at(0x2B60 + g).f64(double(m.voxels));
  w.at(0x2B60 + g + 8 * 5).f64(double(m.voxels)).f64(m.thickness);
  w.at(0x4000 + g + 8 * 3).f64(1.5);
  // 17420 - 4 is 0x4408. The texts have fixed widths, so an unused one still takes its 65 bytes
  // and the later ones keep their places.
  w.at(17420 + g - 4).text(m.study_id, 65).text(m.patient, 65).text(m.description, 65).text("", 65).text("", 65);
  w.text("Medison", 33).text(m.scan_date, 57).text("", 32);
  w.at(0x6000 + g);
  // Each list is preceded by its count. A file without angles omits both counts as well, so the
  // voxel count comes first after the prefix.
  if (!m.row_angles.empty() || !m.slice_angles.empty()) {
    w.f64(double(m.row_angles.size()));
    for (double a : m.row_angles) w.f64(a);
    w.f64(double(m.slice_angles.size()));
    for (double a : m.slice_angles) w.f64(a);
  }
  w.f64(double(m.voxels));
  return w.str() + Counting_Bytes(m.voxels);
}

void Mvl_Rows(std::vector<Fixture>* t) {
  Medison_Rows(t);
  Samsung_Rows(t);
}

}  // namespace vendor_fixtures
