/*
 * Builds ECAT 7 files in memory and adds table rows that pair each one with what reading it should
 * give. Ecat_File turns an Ecat description into bytes: the main header in block 1, the directory
 * in block 2, then a sub-header block and a voxel block per frame. Ecat_Rows changes a few fields
 * of a default Ecat, passes it through Ecat_File and pushes the bytes with the expected records,
 * message and checks. The expected pixel offsets repeat the writer's block arithmetic, so layout
 * and rows have to change together.
 */
#include "fixtures_ecat.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "imgconv/core/image_names.h"
#include "tests/testkit/byte_writer.h"

namespace vendor_fixtures {

using testkit::Byte_Writer;
using testkit::Order;
using F = Image_Format_Id;

namespace {

// Directory block numbers count from 1, so block b starts at byte (b - 1) x 512; block 3 starts at
// 1024.
constexpr std::size_t Block = 512;

// Types 2 and 6 both take two bytes and differ in byte order: the checks below expect type 2
// unswapped and type 6 swapped. Any type not listed counts as four bytes.
int Bytes_Of(int16_t data_type) {
  switch (data_type) {
    case 1: return 1;
    case 2: case 6: return 2;
    default: return 4;
  }
}

}  // namespace

std::string Ecat_File(const Ecat& e) {
  std::vector<int32_t> first = e.first_blocks;
  // Block 1 holds the main header and block 2 the directory, and a frame takes two blocks, hence
  // 3, 5, 7.
  if (first.empty())
    for (std::size_t k = 0; k < e.frame_list.size(); ++k) first.push_back(static_cast<int32_t>(3 + 2 * k));
  Byte_Writer w(Order::Big);
  // Chained calls write one field after another, so a changed width shifts what follows up to the
  // next at(). Here 14 + 32 + 2 + 2 puts the file type at byte 50.
  w.text(e.magic, 14).text("scan.v", 32).i16(72).i16(962).i16(e.file_type).text("1234", 10);
  w.i32(946728000).text("F-18", 8).f32(6586.2f).text("FDG", 32);
  w.at(110).f32(0.0f).f32(0.0f).f32(2.5f);
  w.at(130).f32(15.5f).f32(58.5f);
  w.at(154).text("  STUDY1  ", 12).text("PID-9", 16).text("Smith^John", 32).u8(1).u8(0);
  w.at(220).f32(170.0f).f32(70.5f).i32(315532800).text("Who^Doctor", 32).text("Op^Erator", 32);
  w.text("brain scan", 32).i16(3).i16(3).text("Uni Hospital", 20);
  w.i16(47).i16(e.frames).i16(e.gates).i16(1).f32(5.0f);
  w.at(424).f32(0.3375f).i16(0).i16(350).i16(650);
  w.at(454).i32(946727000).f32(10.0f);
  // The directory: one block.
  w.at(Block).i32(static_cast<int32_t>(31 - first.size())).i32(2).i32(0).i32(static_cast<int32_t>(first.size()));
  // An entry takes 16 bytes, as do the four head values before it, so the 512-byte block holds at
  // most 31 entries. The last block is the first plus 1: one for the sub-header, one for the
  // voxels.
  for (std::size_t k = 0; k < first.size(); ++k) w.i32(0x01010001 + static_cast<int32_t>(k)).i32(first[k]).i32(first[k] + 1).i32(1);
  w.at(2 * Block);
  for (std::size_t k = 0; k < first.size() && k < e.frame_list.size(); ++k) {
    // A frame placed in the first two blocks, or before bytes already written, gets no sub-header
    // or voxels, but its directory entry stays. With entries 1 and 3 only the second frame is
    // written.
    if (first[k] < 3 || static_cast<std::size_t>(first[k] - 1) * Block < w.size()) continue;
    const Ecat_Frame& f = e.frame_list[k];
    w.at(static_cast<std::size_t>(first[k] - 1) * Block);
    w.i16(f.data_type).i16(f.dimensions).i16(f.x).i16(f.y).i16(f.z).f32(f.z_offset).f32(1.0f).f32(-2.0f);
    // Pixel sizes are in cm and the duration in ms: the checks expect 0.2 as 2 mm, 0.3 as -3 mm
    // and 60000 as 60 s.
    w.at(w.size() + 8).i16(-3).i16(900).f32(0.2f).f32(0.2f).f32(0.3f).i32(60000);
    w.at(static_cast<std::size_t>(first[k] - 1) * Block + 80).f32(1.5f);
    w.at(static_cast<std::size_t>(first[k] - 1) * Block + 122).text("frame " + std::to_string(k), 40);
    w.at(static_cast<std::size_t>(first[k]) * Block);
    // The voxels must fit in one 512-byte block, because the next frame starts right after it; the
    // default frame needs 2 x 2 x 1 x 2 = 8 bytes.
    const int n = f.x * f.y * f.z * Bytes_Of(f.data_type);
    for (int i = 0; i < n; ++i) w.u8(static_cast<uint8_t>(i + k));
    w.at(static_cast<std::size_t>(first[k] + 1) * Block);
  }
  return w.str();
}

void Ecat_Rows(std::vector<Fixture>* t) {
  // Three frames of two gates: gate-major records, each at its directory
  // entry's block; three data types among them.
  Ecat six;
  six.frames = 3;
  six.gates = 2;
  six.frame_list.assign(6, Ecat_Frame{});
  six.frame_list[0].z_offset = 1.0f;
  six.frame_list[1].data_type = 2;
  six.frame_list[2].data_type = 1;
  six.frame_list[4].z_offset = 2.0f;
  std::vector<Record_Expect> records;
  for (int k = 0; k < 6; ++k) {
    const bool bytes = k == 2;
    // The sub-header is in block 3 + 2k and the voxels in the block after it, which starts at (3 +
    // 2k) x 512: 1536 for k = 0, 6656 for k = 5.
    records.push_back({2, 2, 1, 1, bytes ? 8 : 16, bytes ? 0 : 1, static_cast<unsigned>((3 + 2 * k) * 512)});
  }
  t->push_back({"a_b_1F_c.v", "ECAT: 3 frames x 2 gates, the main header's fields, the series number from the name",
                Ecat_File(six), {}, F::Ecat, records, "", true, [](Kest_Image** l, bool memory) {
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(r->modality, Kest_Image_From_Modality_Str("NM"));
                  EXPECT_EQ(Text_Of(r->g4.manufacturer), "SIEMENS");
                  EXPECT_EQ(Text_Of(r->g4.model), "ECAT");
                  // The "1F" in the name is hexadecimal, 31; a read from memory has no name to
                  // take it from.
                  EXPECT_EQ(r->g1.series_num, memory ? 0 : 31);
                  EXPECT_EQ(r->g1.acquisition_num, 7);
                  EXPECT_EQ(r->image_type, Image_Type_Axial);
                  EXPECT_EQ(Text_Of(r->g1.study_ID), "STUDY1");
                  EXPECT_EQ(Text_Of(r->g3.patient_ID), "PID-9");
                  EXPECT_EQ(Text_Of(r->g3.patient_name.family), "Smith");
                  EXPECT_EQ(Text_Of(r->g3.physician_name.family), "Who");
                  EXPECT_EQ(Text_Of(r->g3.operator_name.family), "Op");
                  EXPECT_EQ(Text_Of(r->g1.study_comment), "brain scan");
                  EXPECT_EQ(Text_Of(r->g3.hospital_name), "Uni Hospital");
                  EXPECT_EQ(Text_Of(r->g4.nm.radionuclide.original_name), "F-18");
                  EXPECT_EQ(Text_Of(r->g4.nm.radiopharmaceutical.original_name), "FDG");
                  EXPECT_EQ(Text_Of(r->g4.nm.image_type_4), "EMISSION");
                  EXPECT_EQ(r->g3.patient_sex, 'F');
                  EXPECT_EQ(r->g3.patient_posture, 1);
                  EXPECT_EQ(r->g3.patient_entry, 16);
                  EXPECT_FLOAT_EQ(r->g3.patient_weight, 70.5f);
                  EXPECT_FLOAT_EQ(r->g4.nm.half_life, 6586.2f);
                  // The header's dose of 10 is in mCi, and 10 x 37 gives 370 MBq.
                  EXPECT_FLOAT_EQ(r->g4.nm.radio_dose, 370.0f);
                  EXPECT_FLOAT_EQ(r->g4.table_height, 25.0f);
                  EXPECT_FLOAT_EQ(r->g1.fov.x, 585.0f);
                  EXPECT_FLOAT_EQ(r->g1.fov.z, 155.0f);
                  ASSERT_NE(r->g4.nm.energy_window_lower_limit, nullptr);
                  EXPECT_FLOAT_EQ(r->g4.nm.energy_window_lower_limit[0], 350.0f);
                  EXPECT_FLOAT_EQ(r->g4.nm.energy_window_upper_limit[0], 650.0f);
                  EXPECT_EQ(r->g1.image_date.year, 2000);
                  // Bed 5 cm, first frame's offset 1 cm; the fifth's 2 cm.
                  EXPECT_FLOAT_EQ(r->g1.org.z, -60.0f);
                  EXPECT_FLOAT_EQ(l[4]->g1.org.z, -70.0f);
                  // X offset 1 cm, the centre moved to the first voxel by
                  // the core: 10 - (2 - 1) x 2 mm / 2.
                  EXPECT_FLOAT_EQ(r->g1.org.x, 9.0f);
                  EXPECT_FLOAT_EQ(r->g1.dim.x, 2.0f);
                  EXPECT_FLOAT_EQ(r->g1.dim.z, -3.0f);
                  EXPECT_FLOAT_EQ(r->g4.scan_time, 60.0f);
                  EXPECT_EQ(r->g2.pix_smallest, -3);
                  EXPECT_EQ(r->g2.pix_largest, 900);
                  EXPECT_EQ(Text_Of(r->g1.series_comment), "frame 0");
                  EXPECT_EQ(Text_Of(l[5]->g1.series_comment), "frame 5");
                  ASSERT_EQ(r->g4.nm.nb_image_corrections, 1);
                  EXPECT_EQ(Text_Of(r->g4.nm.image_correction[0]), "DECY");
                  EXPECT_EQ(r->g2.pix_swap, 1);
                  EXPECT_EQ(l[1]->g2.pix_swap, 0);
                  ASSERT_NE(r->data, nullptr);
                  // Frame 0 holds bytes 0, 1, 2, 3 and is big-endian, so its second voxel is
                  // 0x0203. Frame 1 starts with bytes 1, 2 and is little-endian, so its first
                  // voxel is 0x0201.
                  EXPECT_EQ(static_cast<const int16_t*>(r->data)[1], 0x0203);
                  EXPECT_EQ(static_cast<const int16_t*>(l[1]->data)[0], 0x0201);
                }});
  Ecat none;
  // Only the counts are zero: the default frame list still puts one frame in the directory.
  none.frames = 0;
  none.gates = 0;
  t->push_back({"no_counts.v", "ECAT: no frame and no gate count read as one record", Ecat_File(none), {}, F::Ecat,
                {{2, 2, 1, 1, 16, 1, 1536}}});
  // A main header claiming 32767 x 32767 frames with one directory entry:
  // the list holds what the directory names, nothing is sized by the claim.
  Ecat claims;
  // 32767 x 32767 = 1073676289 still fits a signed 32-bit integer, and the expected message quotes
  // that product.
  claims.frames = 32767;
  claims.gates = 32767;
  t->push_back({"claims.v", "ECAT: frame and gate counts far beyond the directory", Ecat_File(claims), {}, F::Ecat,
                {{2, 2, 1, 1, 16, 1, 1536}}, "names \x01" "1\x02 of \x01" "1073676289"});
  // An entry pointing at block 1 would read the main header as a sub-header.
  Ecat at_main;
  at_main.frames = 2;
  at_main.frame_list.assign(2, Ecat_Frame{});
  // The second entry points at a complete frame in block 3, yet the row expects no record at all:
  // one bad entry refuses the file.
  at_main.first_blocks = {1, 3};
  t->push_back({"entry_at_main.v", "ECAT: a directory entry pointing at the main header", Ecat_File(at_main), {},
                F::Ecat, {}, "The directory names no frame"});
  Ecat sinogram;
  // The rest of the file stays as in a readable one, so the refusal can only come from the file
  // type.
  sinogram.file_type = 1;
  t->push_back({"sinogram.v", "ECAT: a sinogram is refused", Ecat_File(sinogram), {}, F::Ecat, {},
                "ECAT image type = Sinogram"});
}

}  // namespace vendor_fixtures
