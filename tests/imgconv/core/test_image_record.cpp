// A new record's defaults and the stored-pixel-type code.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "imgconv/core/image_record.h"

namespace {

// Lets a unique_ptr release a record through the library, so it is freed even when an ASSERT
// leaves the test early. unique_ptr doesn't call the deleter for a null pointer.
struct Record_Deleter {
  void operator()(Kest_Image* record) const { Kest_Image_Header_Free(nullptr, record); }
};
using Record_Ptr = std::unique_ptr<Kest_Image, Record_Deleter>;

TEST(ImageRecord, NewRecordHasTheAllocationDefaults) {
  Record_Ptr record(Kest_Image_Header_New(nullptr));
  ASSERT_NE(record, nullptr);
  const Kest_Image& r = *record;
  EXPECT_EQ(r.res_z, 1);
  EXPECT_EQ(r.res_t, 1);
  EXPECT_EQ(r.res_x, 0);
  EXPECT_EQ(r.g2.pix_samples, 1);
  // The largest int stands for "no fill value". The table of pixel types below expects it to stay
  // in place for single-sample layouts.
  EXPECT_EQ(r.g2.pix_fill, 2147483647);
  EXPECT_EQ(r.g2.pix_store, 0);
  EXPECT_EQ(r.g2.pix_size, 0);
  EXPECT_EQ(r.g2.pix_type, 0);
  EXPECT_EQ(r.g2.rescale_intercept, 0.0f);
  // With a slope of 1 and an intercept of 0, rescaling leaves values unchanged until a reader sets
  // something else.
  EXPECT_EQ(r.g2.rescale_slope, 1.0f);
  ASSERT_NE(r.g2.pix_photometric, nullptr);
  EXPECT_STREQ(r.g2.pix_photometric, "MONOCHROME2");
  // These lengths and positions start at 1e21 and not at 0, because 0 would be a possible
  // position. Code that uses them has to check for this value first.
  EXPECT_EQ(r.g4.slice_location, 1e21f);
  EXPECT_EQ(r.g4.table_pos, 1e21f);
  EXPECT_EQ(r.g4.table_height, 1e21f);
  EXPECT_EQ(r.g4.recon_diameter, 1e21f);
  EXPECT_EQ(r.g4.pixel_aspect, 1.0f);
  for (const Vector_4* v : {&r.g1.fov, &r.g1.dim, &r.g1.thick}) {
    EXPECT_EQ(v->x, 1e21f);
    EXPECT_EQ(v->y, 1e21f);
    EXPECT_EQ(v->z, 1e21f);
    EXPECT_EQ(v->w, 1e21f);
  }
  // Everything else zero.
  EXPECT_EQ(r.g1.org.x, 0.0f);
  EXPECT_EQ(r.g4.scan_time, 0.0f);
  EXPECT_EQ(r.format, Image_Format_Id::None);
  EXPECT_EQ(r.input, nullptr);
  EXPECT_EQ(r.g2.storage, nullptr);
  EXPECT_EQ(r.reader_work.next_header, 0u);
}

// A record block released (here or on another thread) comes back for the
// next record: it must start exactly as a fresh one, whatever the previous
// record left in it.
TEST(ImageRecord, ReleasedBlockStartsTheNextRecordAsAFreshOne) {
  // The reference block comes straight from calloc and not from Kest_Image_Header_New, so it can't
  // be a reused record. Whatever the defaults function doesn't set is zero in it, padding
  // included, and it serves both rounds of the loop.
  Kest_Image* fresh = static_cast<Kest_Image*>(std::calloc(1, sizeof(Kest_Image)));
  ASSERT_NE(fresh, nullptr);
  ASSERT_EQ(Kest_Image_Header_Defaults(nullptr, fresh), 1);
  for (const bool other_thread : {false, true}) {
    SCOPED_TRACE(other_thread ? "released on another thread" : "released here");
    Kest_Image* used = Kest_Image_Header_New(nullptr);
    ASSERT_NE(used, nullptr);
    // Dirties fields in different parts of the record, nested groups and the reader's work area
    // included, so that a reset covering only some of them fails the comparison below.
    used->res_x = 512;
    used->res_y = 512;
    used->header_offset = 132;
    used->NEMA_transfert = 8;
    used->format = Image_Format_Id::Dicom_File;
    used->g1.org = Vector_4(-120.5f);
    used->g2.pix_store = 16;
    used->g2.rescale_slope = 2.5f;
    used->g4.scan_time = 7.0f;
    used->reader_work.next_header = 99;
    // A heap text that goes away with the record. If its pointer stayed in the block, the next
    // record would start with a dangling one.
    used->g1.image_comment = strdup("left behind");
    // Kept only to be compared later. The record is gone by then, so it must not be followed.
    const Kest_Image* address = used;
    if (other_thread) {
      // The join makes sure the release has finished before the next record is requested. The
      // pointer is captured by value, so the thread has its own copy.
      std::thread([used] { Kest_Image_Header_Free(nullptr, used); }).join();
    } else {
      Kest_Image_Header_Free(nullptr, used);
    }
    Record_Ptr next(Kest_Image_Header_New(nullptr));
    ASSERT_NE(next, nullptr);
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(next.get(), address);  // the block was reused, so the check below means something
#else
    (void)address;
#endif
    ASSERT_NE(next->g2.pix_photometric, nullptr);
    EXPECT_STREQ(next->g2.pix_photometric, "MONOCHROME2");
    // Byte for byte a fresh record, apart from its own photometric text.
    // (Copied as bytes, so that padding is compared too.)
    static unsigned char a[sizeof(Kest_Image)], b[sizeof(Kest_Image)];
    std::memcpy(a, static_cast<const void*>(next.get()), sizeof a);
    std::memcpy(b, static_cast<const void*>(fresh), sizeof b);
    // The photometric text is a separate allocation for each record, so the two pointers differ by
    // design. The offset adds the position of the group in the record to that of the field in the
    // group, and only those pointer bytes are blanked in both copies.
    const std::size_t at = offsetof(Kest_Image, g2) + offsetof(Kest_Image_G2, pix_photometric);
    std::memset(a + at, 0, sizeof(char*));
    std::memset(b + at, 0, sizeof(char*));
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
  }
  Kest_Image_Header_Free(nullptr, fresh);
}

// One row: the sample layout going in, then the type code and the fill value expected afterwards.
struct Data_Type_Case {
  int samples, bits, config, is_signed, expected, fill;
};

class DataType : public ::testing::TestWithParam<Data_Type_Case> {};

TEST_P(DataType, CodeFromTheSampleLayout) {
  const Data_Type_Case& c = GetParam();
  Kest_Image record{};
  // Set by hand because a zeroed record doesn't go through the allocation defaults. With the
  // marker in place, the test sees whether the fill value was changed.
  record.g2.pix_fill = 2147483647;
  record.g2.pix_samples = static_cast<uint8_t>(c.samples);
  record.g2.pix_store = static_cast<uint16_t>(c.bits);
  record.g2.pix_config = static_cast<uint8_t>(c.config);
  record.g2.pix_signed = static_cast<uint8_t>(c.is_signed);
  // The return value is 1 even for layouts that get no code, so a caller has to look at pix_type,
  // where 0 means unsupported.
  EXPECT_EQ(Image_Header_DataType(nullptr, &record), 1);
  EXPECT_EQ(record.g2.pix_type, c.expected);
  EXPECT_EQ(record.g2.pix_fill, c.fill);
}

constexpr int None = 2147483647;
// For single-sample integers the signed code is one above the unsigned one: 2 and 3, 4 and 5, 8
// and 9. Three samples add 128 to the unsigned code and four add 192, so 16 bits give 4, 132 and
// 196. Colour layouts also set the fill value to 0. Twelve bits count as 16 for one sample but
// have no code for three.
INSTANTIATE_TEST_SUITE_P(
    Table, DataType,
    ::testing::Values(Data_Type_Case{1, 1, 0, 0, 2, None}, Data_Type_Case{1, 4, 0, 1, 3, None},
                      Data_Type_Case{1, 8, 0, 0, 2, None}, Data_Type_Case{2, 8, 0, 1, 3, None},
                      Data_Type_Case{1, 12, 0, 0, 4, None}, Data_Type_Case{1, 16, 0, 1, 5, None},
                      Data_Type_Case{1, 32, 0, 0, 8, None}, Data_Type_Case{1, 32, 0, 1, 9, None},
                      Data_Type_Case{1, 32, 1, 1, 25, None}, Data_Type_Case{1, 32, 2, 0, 26, None},
                      Data_Type_Case{1, 32, 3, 0, 28, None}, Data_Type_Case{1, 32, 4, 0, 0, None},
                      Data_Type_Case{1, 10, 0, 0, 0, None}, Data_Type_Case{1, 24, 0, 0, 0, None},
                      Data_Type_Case{3, 8, 0, 0, 130, 0}, Data_Type_Case{3, 16, 0, 0, 132, 0},
                      Data_Type_Case{3, 32, 0, 0, 136, 0}, Data_Type_Case{4, 8, 0, 0, 194, 0},
                      Data_Type_Case{4, 16, 0, 0, 196, 0}, Data_Type_Case{4, 32, 0, 0, 200, 0},
                      Data_Type_Case{3, 12, 0, 0, 0, None}, Data_Type_Case{0, 8, 0, 0, 0, None},
                      Data_Type_Case{5, 8, 0, 0, 0, None}));

TEST(DataType, ReaderCodeIsKept) {
  Kest_Image record{};
  // A code that isn't 0 was set by a reader and wins. Worked out from the layout, three samples of
  // 16 bits would give 132 and reset the fill value to 0, but both must stay as they are.
  record.g2.pix_type = 32;
  record.g2.pix_samples = 3;
  record.g2.pix_store = 16;
  record.g2.pix_fill = 7;
  EXPECT_EQ(Image_Header_DataType(nullptr, &record), 1);
  EXPECT_EQ(record.g2.pix_type, 32);
  EXPECT_EQ(record.g2.pix_fill, 7);
}

}  // namespace
