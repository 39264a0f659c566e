// Header post-processing on synthetic records: defaults, companions, vendor
// corrections, geometry, spacings, bit depths and nuclear-medicine vectors.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "imgconv/core/convert_config.h"
#include "imgconv/core/header_postproc.h"
#include "imgconv/core/image_hooks.h"
#include "imgconv/core/image_record.h"
#include "support/dicomlib/element.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"
#include "tests/imgconv/record_owner.h"

using namespace std::literals;

namespace {

using record_owner::Record;

// A 4 x 4 single-slice stream record, as a reader would leave it.
Record Header_Postproc_New_Record() {
  Record r(Kest_Image_Header_New(nullptr));
  // EXPECT is used here because a gtest ASSERT returns from the enclosing function without a
  // value, which a function returning a Record cannot do.
  EXPECT_NE(r, nullptr);
  r->res_x = 4;
  r->res_y = 4;
  r->source = Image_Source_Stream;
  r->g1.org.set(0, 0, 0, 0);
  return r;
}

// A file record named folder/name + ext of `size` bytes.
Record File_Record(const testkit::Temp_Dir& dir, const std::string& name, const std::string& ext,
                   size_t size) {
  Record r = Header_Postproc_New_Record();
  // The file is really written, so its size on disk agrees with file_size below and companion
  // files can be placed beside it. dir.dir() ends with its separator, as the tests append file
  // names to it directly.
  const std::string path = dir.write(name + ext, std::string(size, 'x'));
  r->source = Image_Source_File;
  r->path = strdup(dir.dir().c_str());
  r->name = strdup(name.c_str());
  r->ext = strdup(ext.c_str());
  // input and file_data start as equal paths but are two allocations, because post-processing can
  // point file_data at a companion file while input stays with the header.
  r->input = strdup(path.c_str());
  r->file_data = strdup(path.c_str());
  r->file_size = static_cast<uint32_t>(size);
  return r;
}

TEST(Header_PostProc, BasicDefaults) {
  Record r = Header_Postproc_New_Record();
  r->res_z = 0;
  r->res_t = 0;
  // Blanks at both ends are trimmed while the one inside stays, so "  P 7  " becomes "P 7".
  r->g3.patient_ID = strdup("  P 7  ");
  ASSERT_EQ(Image_Header_PostProc(nullptr, r.get()), 1);
  EXPECT_EQ(r->res_z, 1);
  EXPECT_EQ(r->res_t, 1);
  EXPECT_EQ(r->modality, 0x4F54);
  EXPECT_STREQ(r->g3.patient_ID, "P 7");
  EXPECT_EQ(r->g2.pix_units, nullptr);

  Record ct = Header_Postproc_New_Record();
  ct->modality = 0x4354;
  ASSERT_EQ(Image_Header_PostProc(nullptr, ct.get()), 1);
  EXPECT_STREQ(ct->g2.pix_units, "HU");
  Record kept = Header_Postproc_New_Record();
  kept->modality = 0x4354;
  // A unit that the reader has already set must survive: "HU" is a default for an empty field, not
  // an override.
  kept->g2.pix_units = strdup("MU");
  ASSERT_EQ(Image_Header_PostProc(nullptr, kept.get()), 1);
  EXPECT_STREQ(kept->g2.pix_units, "MU");
}

TEST(Header_PostProc, Jpeg2000Companion) {
  testkit::Temp_Dir dir;
  // The companion gets a size of its own, 77 bytes, so that file_size shows below whether the
  // record was switched to it.
  dir.write("img.jp2", std::string(77, 'j'));
  // These sizes sit on both sides of the limit: a header file of 6144 bytes is taken as a bare
  // header whose pixels are in img.jp2, while one byte more keeps the pixels in the file itself,
  // although img.jp2 exists in both rounds.
  for (size_t size : {size_t{6144}, size_t{6145}}) {
    Record r = File_Record(dir, "img", ".dcm", size);
    r->format = Image_Format_Id::Dicom_File;
    r->NEMA_transfert = 0x21;
    r->pixel_offset = 500;
    ASSERT_EQ(Image_Header_PostProc(nullptr, r.get()), 1);
    if (size == 6144) {
      EXPECT_EQ(r->g2.compression, 132);
      // The offset of 500 counted from the start of the .dcm file. It has to go back to 0 once
      // file_data names another file, or the pixels would be read from the wrong place.
      EXPECT_EQ(r->pixel_offset, 0u);
      EXPECT_EQ(r->file_size, 77u);
      EXPECT_EQ(std::string(r->file_data), dir.dir() + "img.jp2");
      EXPECT_EQ(r->NEMA_transfert, 0x21);
    } else {
      // Without the switch to the companion, the transfer value is rewritten to 0x01 and no
      // compression is recorded.
      EXPECT_EQ(r->NEMA_transfert, 0x01);
      EXPECT_EQ(r->g2.compression, 0);
    }
  }
}

TEST(Header_PostProc, XilCompanionAndMissingName) {
  testkit::Temp_Dir dir;
  // The companion is found by exchanging the letters of the name and keeping its digits: IM0001
  // leads to FD0001.xil in the same folder.
  dir.write("FD0001.xil", std::string(9, 'x'));
  Record r = File_Record(dir, "IM0001", ".dcm", 100);
  r->format = Image_Format_Id::Dicom_File;
  r->NEMA_transfert = 0x60;
  ASSERT_EQ(Image_Header_PostProc(nullptr, r.get()), 1);
  EXPECT_EQ(r->g2.compression, 129);
  EXPECT_EQ(std::string(r->file_data), dir.dir() + "FD0001.xil");

  testkit::Capture_Sink sink;
  Record nameless = File_Record(dir, "IM0002", ".dcm", 100);
  nameless->format = Image_Format_Id::Dicom_File;
  nameless->NEMA_transfert = 0x60;
  // The name came from strdup, so it is released with free, and the pointer is cleared so that the
  // record does not keep a dangling one. With no name there is nothing to derive the companion
  // from, and post-processing returns 0 with a two-part explanation.
  std::free(nameless->name);
  nameless->name = nullptr;
  EXPECT_EQ(Image_Header_PostProc(nullptr, nameless.get()), 0);
  EXPECT_TRUE(sink.contains(Flag_Error_Warning, "Multi-part file format"));
  EXPECT_TRUE(sink.contains(Flag_Error_Warning, "format, then converted to DICOM."));
}

TEST(Header_PostProc, IsacParts) {
  testkit::Temp_Dir dir;
  dir.write("a.IMG", std::string(10, 'i'));  // smaller than 4 x 4 x 2 bytes
  Record inf = File_Record(dir, "a", ".inf", 300);
  inf->format = Image_Format_Id::Nema_2;
  // 16 stored bits make the expected image 4 x 4 x 2 = 32 bytes. The image part holds 10, and this
  // shortfall is what marks the record as compressed below.
  inf->g2.pix_store = 16;
  ASSERT_EQ(Image_Header_PostProc(nullptr, inf.get()), 1);
  EXPECT_EQ(inf->format, Image_Format_Id::Isac);
  EXPECT_EQ(inf->g2.compression, 1);

  testkit::Capture_Sink sink;
  Record upper_h = File_Record(dir, "b", ".H", 300);
  upper_h->format = Image_Format_Id::Nema_2;
  ASSERT_EQ(Image_Header_PostProc(nullptr, upper_h.get()), 1);
  EXPECT_EQ(upper_h->format, Image_Format_Id::Nema_2);  // ".H" is not ".h"

  // No image part exists beside c.hdr. That is reported as a warning but does not fail the header:
  // the call still returns 1 and the format stays as it was.
  Record h = File_Record(dir, "c", ".hdr", 300);
  h->format = Image_Format_Id::Nema_2;
  ASSERT_EQ(Image_Header_PostProc(nullptr, h.get()), 1);
  EXPECT_EQ(h->format, Image_Format_Id::Nema_2);
  EXPECT_TRUE(sink.contains(Flag_Error_Warning, "Unable to locate image part!"));
}

TEST(Header_PostProc, NemaPrefixOfAStream) {
  // The prefix is a table of 16-bit values with the low byte first, so value n starts at byte 2n:
  // value 2 at byte 4 and value 8 at byte 16. A value of 2 KiB gives the pixel offset of 2048
  // checked below.
  std::string data(64, '\0');
  data[4] = 2;   // value 2: pixel offset in KiB
  data[16] = 6;  // value 8: frames
  Record r = Header_Postproc_New_Record();
  r->format = Image_Format_Id::Nema_1;
  r->header_offset = 64;
  // The record borrows the buffer of the local string, which is declared first and therefore
  // outlives it.
  r->input = data.data();
  r->file_size = 64;
  r->g2.pix_signed = 1;
  ASSERT_EQ(Image_Header_PostProc(nullptr, r.get()), 1);
  EXPECT_EQ(r->res_t, 6);
  EXPECT_EQ(r->res_z, 1);
  EXPECT_EQ(r->pixel_offset, 2048u);
  EXPECT_EQ(r->g2.pix_signed, 0);
  // Detach the borrowed buffer before the record is destroyed, since the string owns that memory.
  r->input = nullptr;
}

TEST(Header_PostProc, VendorCorrections) {
  Record ge = Header_Postproc_New_Record();
  ge->NEMA_transfert = 0x40;
  ge->flags = Image_Flag_Order_Trusted;
  ASSERT_EQ(Image_Header_PostProc(nullptr, ge.get()), 1);
  EXPECT_EQ(ge->flags & Image_Flag_Order_Trusted, 0u);

  Record libido = Header_Postproc_New_Record();
  libido->NEMA_transfert = 0x50;
  // The sides must differ for the exchange to show: 8 x 4 becomes 4 x 8.
  libido->res_x = 8;
  ASSERT_EQ(Image_Header_PostProc(nullptr, libido.get()), 1);
  EXPECT_EQ(libido->res_x, 4);
  EXPECT_EQ(libido->res_y, 8);

  // With 0x100 alone the Z flip is set; when 0x200 is present as well, the flip flag must end up
  // clear.
  for (uint32_t flips : {0x100u, 0x300u}) {
    Record t = Header_Postproc_New_Record();
    t->format = Image_Format_Id::Nema_1;
    t->g4.manufacturer = strdup("TOSHIBA");
    t->image_type = 1;
    t->flags = flips;
    ASSERT_EQ(Image_Header_PostProc(nullptr, t.get()), 1);
    EXPECT_EQ((t->flags & Image_Flag_Flip_Z) != 0, flips == 0x100u);
  }

  Record nm = Header_Postproc_New_Record();
  nm->format = Image_Format_Id::Toshiba_Nema_Nm;
  // High bits count from 0, so 32 is one too many for a 32-bit pixel. It is corrected to 31, and
  // the pixel type becomes float.
  nm->g2.pix_high_bit = 32;
  nm->g2.pix_store = 32;
  ASSERT_EQ(Image_Header_PostProc(nullptr, nm.get()), 1);
  EXPECT_EQ(nm->g2.pix_type, Image_Data_Float);
  EXPECT_EQ(nm->g2.pix_high_bit, 31);

  Record scout = Header_Postproc_New_Record();
  scout->format = Image_Format_Id::Spi;
  scout->g4.manufacturer = strdup("SIEMENS");
  scout->g1.orient_row = 3;
  scout->g1.orient_col = 5;
  scout->flags = SLICE_ORG_RIGHT | 0x4;
  ASSERT_EQ(Image_Header_PostProc(nullptr, scout.get()), 1);
  EXPECT_EQ(scout->image_type, 18);
  // The mask looks at bit 0x4 and the four bits 0xF0. A result of 0x54 means that the 0x4 given on
  // input was kept and that the upper four bits now read 5.
  EXPECT_EQ(scout->flags & 0xF4u, 0x54u);
}

TEST(Header_PostProc, SingleImageTakesItsPerImageValues) {
  Record r = Header_Postproc_New_Record();
  // Each vector has a single entry because the record describes one image. Post-processing moves
  // that entry into the plain field and drops the vector, so later code has one place to look.
  r->g1.org_vect = static_cast<Vector_4*>(std::calloc(1, sizeof(Vector_4)));
  r->g1.org_vect[0].set(1, 2, 3);
  r->ima_offset_vect = static_cast<int32_t*>(std::calloc(1, sizeof(int32_t)));
  r->ima_offset_vect[0] = 128;
  ASSERT_EQ(Image_Header_PostProc(nullptr, r.get()), 1);
  EXPECT_EQ(r->g1.org.z, 3.0f);
  EXPECT_EQ(r->pixel_offset, 128u);
  EXPECT_EQ(r->g1.org_vect, nullptr);
  EXPECT_EQ(r->ima_offset_vect, nullptr);
}

TEST(Header_PostProc, PositionFromTheTable) {
  for (char config : {char{1}, char{-1}}) {
    // The setting is global, so its value is saved here and put back straight after the call for
    // the tests that follow.
    const char saved = Config_Z_From_TablePos;
    Config_Z_From_TablePos = config;
    Record r = Header_Postproc_New_Record();
    r->image_type = 1;
    r->g3.patient_entry = 16;
    r->g4.table_pos = 42.0f;
    ASSERT_EQ(Image_Header_PostProc(nullptr, r.get()), 1);
    Config_Z_From_TablePos = saved;
    // The sign of the setting picks the direction of the table axis: a position of 42 gives z = 42
    // for 1 and z = -42 for -1.
    EXPECT_EQ(r->g1.org.z, config > 0 ? 42.0f : -42.0f);
    EXPECT_EQ(r->g1.pos_d, config > 0 ? 42.0f : -42.0f);  // N = (0, 0, 1)
    EXPECT_EQ(r->flags & 0x3u, 0u);
  }
}

TEST(Header_PostProc, SpacingsAndExtents) {
  Record r = Header_Postproc_New_Record();
  r->res_x = 512;
  r->res_y = 512;
  // Without a pixel spacing, the spacing comes from the reconstruction diameter over the matrix:
  // 250 / 512 = 0.48828125. Multiplied back by 512 columns it gives the field of view of 250.
  r->g4.recon_diameter = 250.0f;
  ASSERT_EQ(Image_Header_PostProc(nullptr, r.get()), 1);
  EXPECT_FLOAT_EQ(r->g1.dim.x, 250.0f / 512);
  EXPECT_FLOAT_EQ(r->g1.dim.y, 250.0f / 512);
  EXPECT_FLOAT_EQ(r->g1.thick.x, 250.0f / 512);
  EXPECT_FLOAT_EQ(r->g1.fov.x, 250.0f);

  for (uint16_t flip : {uint16_t{0}, uint16_t{1}}) {
    Record n = Header_Postproc_New_Record();
    // A negative spacing with flip 0 is made positive by reversing the row axis: -0.5 along (1, 0,
    // 0) becomes 0.5 along (-1, 0, 0), which is the same step in space. With flip 1 both are left
    // alone.
    n->g1.dim.x = -0.5f;
    n->g1.orient_h.set(1, 0, 0);
    n->g1.orient_v.set(0, 1, 0);
    n->g1.flip = flip;
    ASSERT_EQ(Image_Header_PostProc(nullptr, n.get()), 1);
    EXPECT_EQ(n->g1.dim.x, flip == 0 ? 0.5f : -0.5f);
    EXPECT_EQ(n->g1.orient_h.x, flip == 0 ? -1.0f : 1.0f);
  }
}

TEST(Header_PostProc, BitDepths) {
  Record big = Header_Postproc_New_Record();
  big->res_x = 512;
  big->res_y = 512;
  big->pixel_offset = 100;
  // The depth is worked out from the file: 1048576 bytes of pixels over 512 x 512 = 262144 pixels
  // is 4 bytes, or 32 bits. The 100 bytes in front must be subtracted first.
  big->file_size = 1048576 + 100;
  ASSERT_EQ(Image_Header_PostProc(nullptr, big.get()), 1);
  EXPECT_EQ(big->g2.pix_store, 32);
  EXPECT_EQ(big->g2.pix_size, 32);
  EXPECT_EQ(big->g2.pix_high_bit, 31);

  Record twelve = Header_Postproc_New_Record();
  twelve->g2.pix_size = 12;
  // 12 significant bits do not fit in 8 stored bits, so storage grows to 16, while the high bit
  // follows the significant size: 12 - 1 = 11.
  twelve->g2.pix_store = 8;
  ASSERT_EQ(Image_Header_PostProc(nullptr, twelve.get()), 1);
  EXPECT_EQ(twelve->g2.pix_store, 16);
  EXPECT_EQ(twelve->g2.pix_high_bit, 11);

  // Pixel offset past the end of the file: no unsigned underflow, 8 bits.
  Record past = Header_Postproc_New_Record();
  past->pixel_offset = 1000;
  // Subtracted as unsigned 32-bit numbers, 10 - 1000 would give 4294966306, which would look like
  // a huge amount of pixel data for 16 pixels.
  past->file_size = 10;
  ASSERT_EQ(Image_Header_PostProc(nullptr, past.get()), 1);
  EXPECT_EQ(past->g2.pix_store, 8);

  // 65535 x 65535 x 65535 x 65535 voxels would overflow 32 bits.
  Record huge = Header_Postproc_New_Record();
  // The true count is about 1.8e19 voxels, far above the 4 GiB file size, so there is less than
  // one byte per voxel and the depth stays at 8 bits.
  huge->res_x = huge->res_y = huge->res_z = huge->res_t = 65535;
  huge->file_size = 0xFFFFFFFFu;
  ASSERT_EQ(Image_Header_PostProc(nullptr, huge.get()), 1);
  EXPECT_EQ(huge->g2.pix_store, 8);

  testkit::Capture_Sink sink;
  Record high = Header_Postproc_New_Record();
  high->g2.pix_store = 8;
  high->g2.pix_size = 8;
  // Bit 9 cannot exist in an 8-bit pixel. The value is brought down to 8 - 1 = 7 with a warning,
  // and the header is still accepted.
  high->g2.pix_high_bit = 9;
  ASSERT_EQ(Image_Header_PostProc(nullptr, high.get()), 1);
  EXPECT_EQ(high->g2.pix_high_bit, 7);
  EXPECT_TRUE(sink.contains(Flag_Error_Warning, "High bit value out or range!"));
}

TEST(Header_PostProc, NuclearMedicine) {
  Record r = Header_Postproc_New_Record();
  r->modality = 0x4E4D;
  // Several times make the series "DYNAMIC" when the header names no image type. The derived
  // vectors count from 1, so index 2 holds time 3.
  r->res_t = 3;
  r->res_z = 2;
  r->g1.org_vect = nullptr;
  ASSERT_EQ(Image_Header_PostProc(nullptr, r.get()), 1);
  EXPECT_STREQ(r->g4.nm.image_type_3, "DYNAMIC");
  ASSERT_NE(r->g4.nm.time_slice_vector, nullptr);
  EXPECT_EQ(r->g4.nm.time_slice_vector[2], 3);
  EXPECT_GE(r->g4.nm.nb_phases, 2);
  EXPECT_EQ(r->g4.nm.nb_detectors, 1);
  ASSERT_NE(r->g4.nm.nb_frame_in_phases, nullptr);
  EXPECT_EQ(r->g4.nm.nb_frame_in_phases[1], 3);

  Record tomo = Header_Postproc_New_Record();
  tomo->modality = 0x4E4D;
  // Several slices at a single time are taken as a reconstructed volume instead, with slice
  // numbers again counted from 1.
  tomo->res_z = 4;
  ASSERT_EQ(Image_Header_PostProc(nullptr, tomo.get()), 1);
  EXPECT_STREQ(tomo->g4.nm.image_type_3, "RECON TOMO");
  EXPECT_EQ(tomo->g4.nm.slice_vector[3], 4);
}

TEST(Header_PostProc, FrameDurationsStayInsideTheFrameTimes) {
  Record r = Header_Postproc_New_Record();
  r->modality = 0x4E4D;
  r->res_t = 4;
  r->g4.nm.image_type_3 = strdup("DYNAMIC");
  r->g4.nm.nb_phases = 3;  // more phases than the four frame times cover
  r->g1.nb_temporal_pos = 4;
  r->g1.frame_time_vector = static_cast<float*>(std::calloc(4, sizeof(float)));
  // The times are 0, 100, 200 and 300, so the first phase lasts 100 - 0 = 100. The other two
  // phases have no frame times left and must get 0 instead of a read past the four entries.
  for (int i = 0; i < 4; ++i) r->g1.frame_time_vector[i] = 100.0f * i;
  ASSERT_EQ(Image_Header_PostProc(nullptr, r.get()), 1);
  ASSERT_NE(r->g4.nm.frame_duration, nullptr);
  EXPECT_EQ(r->g4.nm.frame_duration[0], 100);
  EXPECT_EQ(r->g4.nm.frame_duration[1], 0);
  EXPECT_EQ(r->g4.nm.frame_duration[2], 0);

  Record one = Header_Postproc_New_Record();
  one->modality = 0x4E4D;
  one->g4.nm.image_type_3 = strdup("STATIC");
  one->g4.nm.nb_phases = 2;
  one->g1.nb_temporal_pos = 4;
  // With no frame times, the duration is the temporal resolution shared over the temporal
  // positions: 1000 / 4 = 250, given to the second phase too.
  one->g1.temporal_resolution = 1000.0f;
  ASSERT_EQ(Image_Header_PostProc(nullptr, one.get()), 1);
  EXPECT_EQ(one->g4.nm.frame_duration[1], 250);
}

// A damaged header can hold any temporal resolution or frame time: the
// frame duration derived from it is held to the 32 bits it is stored in,
// and not a number gives no duration.
TEST(Header_PostProc, FrameDurationsOfDamagedTimesAreHeld) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  const float nan = std::nanf("");
  // Each row drives one of two ways to a duration: the resolution divided by 4 when res_t is 1, or
  // the second frame time minus the first when res_t is 2. For example, 350.5 - 100 = 250.5 is
  // stored as 250, and 3e38 - (-3e38) exceeds the largest float and is held at INT32_MAX.
  struct Case {
    const char* why;
    uint16_t res_t;          // 1: from the temporal resolution over 4 times; 2: from the frame times
    float resolution;
    float first, second;     // the first two frame times
    int32_t duration;
  } cases[] = {
      {"resolution inside", 1, 1000.0f, 0, 0, 250},
      {"resolution past 32 bits", 1, 1e30f, 0, 0, INT32_MAX},
      {"resolution minus infinite", 1, -inf, 0, 0, INT32_MIN},
      {"resolution not a number", 1, nan, 0, 0, 0},
      {"frame times inside", 2, 0, 100.0f, 350.5f, 250},
      {"frame times too far apart for a float", 2, 0, -3e38f, 3e38f, INT32_MAX},
      {"frame times going back past 32 bits", 2, 0, 1e20f, -1e20f, INT32_MIN},
      {"frame time not a number", 2, 0, 0, nan, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    Record r = Header_Postproc_New_Record();
    r->modality = 0x4E4D;
    r->res_t = k.res_t;
    r->g4.nm.image_type_3 = strdup("DYNAMIC");
    r->g4.nm.nb_phases = 1;
    r->g1.nb_temporal_pos = 4;
    r->g1.temporal_resolution = k.resolution;
    if (k.res_t > 1) {
      r->g1.frame_time_vector = static_cast<float*>(std::calloc(4, sizeof(float)));
      r->g1.frame_time_vector[0] = k.first;
      r->g1.frame_time_vector[1] = k.second;
    }
    // A damaged time costs the duration its meaning but not the header its validity: the call
    // still succeeds.
    ASSERT_EQ(Image_Header_PostProc(nullptr, r.get()), 1);
    ASSERT_NE(r->g4.nm.frame_duration, nullptr);
    EXPECT_EQ(r->g4.nm.frame_duration[0], k.duration);
  }
}

TEST(Header_PostProc, HookDecides) {
  // The hook's result is handed back unchanged: 7 is neither of the usual 0 and 1, and it also
  // shows that the hook received this record, whose res_x is 4.
  User_Header_PostProc = [](Message_Owner, Kest_Image* r) { return r->res_x == 4 ? 7 : 0; };
  Record r = Header_Postproc_New_Record();
  EXPECT_EQ(Image_Header_PostProc(nullptr, r.get()), 7);
  // The hook is a global pointer, so leaving it set would affect later tests.
  User_Header_PostProc = nullptr;
}

}  // namespace
