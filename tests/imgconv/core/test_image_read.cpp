// The image read pipeline on raw files and streams built in the test: byte
// orders, per-frame offsets, truncated sources and sizes that overflow, the
// range measurement and the pre-processing refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imgconv/core/image_hooks.h"
#include "imgconv/core/image_read.h"
#include "imgconv/core/pixel_access.h"
#include "tests/imgconv/core/pixel_fixture.h"
#include "tests/testkit/byte_writer.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace {

using pixel_test::Make;
using testkit::Byte_Writer;
using testkit::Order;

// Points the record at `path` as its pixel file.
void Use_File(Kest_Image* r, const std::string& path) {
  // The record holds its own heap copies of the path, so the old ones are freed first and two
  // separate duplicates are made. The file must already be written when this runs, because its
  // size is taken here.
  r->source = Image_Source_File;
  std::free(r->input);
  std::free(r->file_data);
  r->input = strdup(path.c_str());
  r->file_data = strdup(path.c_str());
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  // The error_code overload doesn't throw, so a missing file simply gives size 0 and the failure
  // is left for the read itself to find.
  r->file_size = ec ? 0 : static_cast<uint32_t>(size);
}

std::string Write(const testkit::Temp_Dir& dir, const char* name, const Byte_Writer& w) {
  return dir.write(name, w.str());
}

// Writes the same six values, 7 to 507 in steps of 100, in both byte orders behind a 16-byte
// header. pix_swap is set only for the big-endian file, and both must give identical pixels.
TEST(Image_Read, Raw_16_Bit_Both_Orders) {
  for (Order order : {Order::Little, Order::Big}) {
    testkit::Temp_Dir dir;
    Byte_Writer w(order);
    w.text("HEAD", 16);
    for (int i = 0; i < 6; ++i) w.u16(static_cast<uint16_t>(100 * i + 7));
    auto path = Write(dir, "a.raw", w);
    auto r = Make(3, 2, 4, 16);
    Use_File(r.get(), path);
    r->pixel_offset = 16;
    r->g2.pix_swap = order == Order::Big;
    // Marks the byte order as known, so that pix_swap decides. Without this flag a read may settle
    // the order from the pixels themselves, as the checksum test further down relies on.
    r->flags |= Image_Flag_Order_Trusted;
    ASSERT_EQ(Kest_Image_Image_Read(nullptr, r.get()), 1);
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(Kest_Image_Pixel_Get_Int(nullptr, r.get(), i % 3, i / 3, 0, 0), 100 * i + 7);
    EXPECT_EQ(r->g2.pix_min, 7);
    EXPECT_EQ(r->g2.pix_max, 507);
    // Six values that each carry 7, plus 100 × (0+1+2+3+4+5), make 1542. The 12 data bytes are six
    // pixels of two bytes.
    EXPECT_EQ(r->checksum, 7 * 6 + 100 * 15);
    EXPECT_EQ(r->data_bytes, 12);
    // Read once: a second call keeps the pixels.
    void* before = r->data;
    EXPECT_EQ(Kest_Image_Image_Read(nullptr, r.get()), 1);
    // The pixel pointer must be the same one, as a new buffer would leave pointers a caller took
    // after the first read dangling.
    EXPECT_EQ(r->data, before);
  }
}

TEST(Image_Read, Raw_32_Bit_Swapped_And_Planar_Rgb) {
  testkit::Temp_Dir dir;
  {
    Byte_Writer w(Order::Big);
    // The four bytes of the first value all differ, so a swap that exchanged only pairs or halves
    // would show up.
    w.u32(0x01020304).u32(0x7FFFFFF0);
    auto r = Make(2, 1, 9, 32);
    Use_File(r.get(), Write(dir, "b.raw", w));
    r->g2.pix_swap = 1;
    r->flags |= Image_Flag_Order_Trusted;
    ASSERT_EQ(Kest_Image_Image_Read(nullptr, r.get()), 1);
    EXPECT_EQ(Kest_Image_Pixel_Get_Int(nullptr, r.get(), 0, 0, 0, 0), 0x01020304);
    EXPECT_EQ(Kest_Image_Pixel_Get_Int(nullptr, r.get(), 1, 0, 0, 0), 0x7FFFFFF0);
  }
  {
    Byte_Writer w;
    // Stored as three planes of two samples: red 1, 2, then green 10, 20, then blue 100, 200.
    for (uint8_t v : {1, 2, 10, 20, 100, 200}) w.u8(v);
    auto r = Make(2, 1, 130, 8);
    r->g2.pix_samples = 3;
    r->g2.pix_config = 1;
    Use_File(r.get(), Write(dir, "c.raw", w));
    ASSERT_EQ(Kest_Image_Image_Read(nullptr, r.get()), 1);
    // Pixel 1 takes the second sample of each plane: 2, 20 and 200, or 0x02, 0x14 and 0xC8. Red
    // sits in the lowest byte, blue in the third, and the top byte is 0xFF.
    EXPECT_EQ(Kest_Image_Pixel_Get_Int(nullptr, r.get(), 1, 0, 0, 0),
              static_cast<int32_t>(0xFFC81402u));
    // The samples run only from 1 to 200, so the 0 to 255 expected for colour isn't a measured
    // range.
    EXPECT_EQ(r->g2.pix_min, 0);
    EXPECT_EQ(r->g2.pix_max, 255);
  }
}

TEST(Image_Read, Per_Frame_Offsets_Include_Every_Sample) {
  testkit::Temp_Dir dir;
  Byte_Writer w;
  // The frames lie in the file in reverse order with filler between them: 4 filler bytes, 6 of
  // frame 1, 2 more filler bytes, then frame 0 at 4 + 6 + 2 = 12. A stray 0xEE in the result would
  // mean that a wrong offset was used.
  w.fill(4, 0xEE);
  for (uint8_t v : {7, 8, 9, 10, 11, 12}) w.u8(v);   // frame 1 at 4
  w.fill(2, 0xEE);
  for (uint8_t v : {1, 2, 3, 4, 5, 6}) w.u8(v);      // frame 0 at 12
  auto r = Make(2, 1, 130, 8, 2, 1);
  r->g2.pix_samples = 3;
  Use_File(r.get(), Write(dir, "d.raw", w));
  r->ima_offset_vect = static_cast<int32_t*>(std::malloc(2 * sizeof(int32_t)));
  r->ima_offset_vect[0] = 12;
  r->ima_offset_vect[1] = 4;
  r->ima_offset = 2;  // gaps play no part when every frame has its own offset
  ASSERT_EQ(Kest_Image_Image_Read(nullptr, r.get()), 1);
  // Each frame is 2 pixels × 3 samples = 6 bytes. A reader that left the samples out of the frame
  // size would copy only 2 bytes per frame.
  EXPECT_EQ(pixel_test::Data_Of<uint8_t>(r.get(), 12),
            (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  // The gap setting itself must come through the read unchanged, even though it wasn't applied.
  EXPECT_EQ(r->ima_offset, 2);
}

TEST(Image_Read, Frame_Gaps_And_Packed_Bits) {
  testkit::Temp_Dir dir;
  Byte_Writer w;
  w.fill(3).u8(0xA0).fill(3).u8(0x50);   // two 4×1 one-bit frames, 3 bytes before each
  auto r = Make(4, 1, 2, 1, 1, 2);
  r->ima_offset = 3;
  Use_File(r.get(), Write(dir, "e.raw", w));
  ASSERT_EQ(Kest_Image_Image_Read(nullptr, r.get()), 1);
  // Bits are unpacked to one byte per pixel, highest bit first: 0xA0 starts with 1010 and 0x50
  // with 0101. The four low bits of each byte are padding, since every frame starts on a new byte
  // after its 3-byte gap.
  EXPECT_EQ(pixel_test::Data_Of<uint8_t>(r.get(), 8), (std::vector<uint8_t>{1, 0, 1, 0, 0, 1, 0, 1}));
}

TEST(Image_Read, Stream_Source) {
  Byte_Writer w;
  w.fill(2).u16(300).u16(301);
  std::string block = w.str();
  auto r = Make(2, 1, 4, 16);
  r->source = Image_Source_Stream;
  // The record reads straight from the string's memory, so `block` must outlive the read and must
  // not be changed or resized before it.
  r->input = block.data();
  r->file_size = static_cast<uint32_t>(block.size());
  r->pixel_offset = 2;
  r->flags |= Image_Flag_Order_Trusted;
  EXPECT_EQ(Kest_Image_Image_Read(nullptr, r.get()), 1);
  EXPECT_EQ(Kest_Image_Pixel_Get_Int(nullptr, r.get(), 1, 0, 0, 0), 301);
  r->input = nullptr;  // the caller's block
}

TEST(Image_Read, Truncated_Sources_Fail_Cleanly) {
  testkit::Temp_Dir dir;
  testkit::Capture_Sink sink;
  Byte_Writer w;
  w.fill(10);
  auto path = Write(dir, "short.raw", w);
  {
    auto r = Make(4, 4, 4, 16);
    Use_File(r.get(), path);
    r->pixel_offset = 2;
    EXPECT_EQ(Kest_Image_Image_Read(nullptr, r.get()), 0);
    EXPECT_EQ(r->data, nullptr);
    // The 10-byte file has 8 bytes left after the offset of 2, while 4 × 4 pixels of two bytes
    // need 32. The message gives both numbers.
    EXPECT_TRUE(sink.contains(1, "End of File while reading: (8 /vs/ 32)"));
  }
  {  // offset past the end: no wrap-around of the remaining size
    sink.clear();
    auto r = Make(1, 1, 4, 16);
    Use_File(r.get(), path);
    r->pixel_offset = 100;
    EXPECT_EQ(Kest_Image_Image_Read(nullptr, r.get()), 0);
    // 10 - 100 must be worked out as a signed number. In unsigned arithmetic the rest would look
    // huge and the check against the 2 bytes needed would pass.
    EXPECT_TRUE(sink.contains(1, "End of File while reading: (-90 /vs/ 2)"));
  }
  {  // a frame offset past the end
    auto r = Make(2, 1, 2, 8, 2, 1);
    Use_File(r.get(), path);
    r->ima_offset_vect = static_cast<int32_t*>(std::malloc(2 * sizeof(int32_t)));
    r->ima_offset_vect[0] = 0;
    // Offset 9 leaves one byte of the 10, but a frame needs two. Frame 0 is readable, yet the read
    // fails as a whole and leaves no half-filled buffer behind.
    r->ima_offset_vect[1] = 9;
    EXPECT_EQ(Kest_Image_Image_Read(nullptr, r.get()), 0);
    EXPECT_EQ(r->data, nullptr);
  }
  {  // missing file
    sink.clear();
    auto r = Make(1, 1, 2, 8);
    Use_File(r.get(), dir.dir() + "none.raw");
    EXPECT_EQ(Kest_Image_Image_Read(nullptr, r.get()), 0);
    EXPECT_TRUE(sink.contains(2, "Unable to open file"));
  }
}

TEST(Image_Read, Sizes_Beyond_The_File_Are_Refused_Before_Allocating) {
  testkit::Temp_Dir dir;
  testkit::Capture_Sink sink;
  Byte_Writer w;
  w.fill(64);
  auto path = Write(dir, "tiny.raw", w);
  {  // X·Y·Z·T·S·B wraps 64 bits
    // Four sizes of 65535 come to almost 2^64 voxels, and four samples of four bytes multiply that
    // by 16. The product can't be held in 64 bits, so it must be refused as invalid instead of
    // being compared with the file size after wrapping.
    auto r = Make(65535, 65535, 200, 32, 65535, 65535);
    r->g2.pix_samples = 4;
    Use_File(r.get(), path);
    EXPECT_EQ(Kest_Image_Image_Read(nullptr, r.get()), 0);
    EXPECT_TRUE(sink.contains(1, "Invalid image size"));
  }
  {  // would wrap 32 bits (65536 × 65535 × 2 × 2 = 2^34 − ...), far beyond the file
    sink.clear();
    auto r = Make(65535, 65535, 4, 16, 2, 2);
    Use_File(r.get(), path);
    EXPECT_EQ(Kest_Image_Image_Read(nullptr, r.get()), 0);
    // The ull suffixes make the multiplication run in 64 bits. The full need of 34358689800 bytes
    // must appear in the message, not a value cut to 32 bits.
    const uint64_t need = 65535ull * 65535ull * 2 * 2 * 2;
    EXPECT_TRUE(sink.contains(1, "End of File while reading: (64 /vs/ " + std::to_string(need) + ")"));
    EXPECT_EQ(r->data, nullptr);
  }
  {  // no voxels at all
    auto r = Make(0, 5, 4, 16);
    Use_File(r.get(), path);
    EXPECT_EQ(Kest_Image_Image_Read(nullptr, r.get()), 0);
  }
  {  // a type wider than the bits allocated would be read past the buffer
    sink.clear();
    // Type 9 is the signed 32-bit code, but only 8 bits per pixel are allocated. The four bytes
    // needed are there in the file, so the end-of-file check can't catch this and a separate check
    // has to.
    auto r = Make(4, 1, 9, 8);
    Use_File(r.get(), path);
    EXPECT_EQ(Kest_Image_Image_Read(nullptr, r.get()), 0);
    EXPECT_TRUE(sink.contains(1, "does not fit"));
  }
}

TEST(Image_Read, Pre_Processing_And_Dispatch) {
  testkit::Capture_Sink sink;
  {
    auto r = Make(1, 1, 2, 8);
    // The mark keeps the format but says the record has no pixels to load, so the read returns 0.
    r->format = Image_Format_Mark_No_Image(Image_Format_Id::Nema_1);
    EXPECT_EQ(Kest_Image_Image_Read(nullptr, r.get()), 0);
  }
  // Formats without an image reader of their own (Hitachi MPR has one: the
  // HDL1 reader's).
  for (Image_Format_Id format : {Image_Format_Id::Materialise, Image_Format_Id::Toshiba_Nema_Nm}) {
    sink.clear();
    auto r = Make(1, 1, 2, 8);
    r->format = format;
    r->g2.compression = 1;
    EXPECT_EQ(Image_Image_PreProc(nullptr, r.get()), 0);
    EXPECT_TRUE(sink.contains(1, "No compression supported for this image type!"));
  }
  {
    sink.clear();
    auto r = Make(1, 1, 2, 8);
    r->format = Image_Format_Id::Ge_Sytec;
    r->g2.compression = 1;
    // Pre-processing lets this format through even with compression set. The refusal comes later,
    // from the read, and with a different message, so a result of 1 here doesn't promise that the
    // image can be read.
    EXPECT_EQ(Image_Image_PreProc(nullptr, r.get()), 1);
    EXPECT_EQ(Kest_Image_Image_Read(nullptr, r.get()), 0);
    EXPECT_TRUE(sink.contains(1, "Unsupported image type !"));
  }
  {
    sink.clear();
    auto r = Make(1, 1, 2, 8);
    r->format = Image_Format_Id::Igb;
    r->g2.compression = 3;
    r->name = strdup("x.igb");
    EXPECT_EQ(Image_Image_PreProc(nullptr, r.get()), 0);
    EXPECT_TRUE(sink.contains(1, "No compression supported for IGB images!"));
    // The literal is split so that the digit 3 isn't taken as part of the \x01 escape. The same is
    // done below between \x04 and "ERROR", because E is a hex digit too.
    EXPECT_TRUE(sink.contains(1, "compression:\x01" "3"));
  }
  {  // the Siemens raw formats' refusal and the general one, styling bytes and all
    sink.clear();
    auto r = Make(1, 1, 2, 8);
    r->format = Image_Format_Id::Numaris_2;
    r->g2.compression = 3;
    r->name = strdup("x");
    EXPECT_EQ(Image_Image_PreProc(nullptr, r.get()), 0);
    EXPECT_TRUE(sink.contains(1, "    \xF1\x04" "ERROR:\x02 No compression supported for SIEMENS NATIVE images!"));
    EXPECT_TRUE(sink.contains(1, "\t\t  \xF1 File:\x01x\x02 compression:\x01" "3"));
    sink.clear();
    // The same record with only its format changed gets the general refusal, which also names the
    // format. The sink was cleared first so the earlier messages can't satisfy these checks.
    r->format = Image_Format_Id::Smis;
    EXPECT_EQ(Image_Image_PreProc(nullptr, r.get()), 0);
    EXPECT_TRUE(sink.contains(1, "    \xF1\x04" "ERROR:\x02 No compression supported for this image type!"));
    EXPECT_TRUE(sink.contains(1, "\t\t  \xF1 Format=\x01SMIS NMR"));
    EXPECT_TRUE(sink.contains(1, "\t\t  \xF1 File=\x01x"));
  }
  {
    sink.clear();
    auto r = Make(1, 1, 2, 8);
    r->format = Image_Format_Id::Kretz;
    r->g2.compression = 1;
    EXPECT_EQ(Image_Image_PreProc(nullptr, r.get()), 0);
    EXPECT_TRUE(sink.contains(1, "Lossy"));
  }
}

TEST(Image_Read, Min_Max_Of_Small_Widths_And_Fill) {
  struct Case { bool is_signed; uint8_t high_bit; int32_t lo, hi; };
  // For these 8-bit images the range follows from the high bit and the sign, not from the data:
  // the only pixel is 0, yet 0 to 255 is expected. High bit 3 gives 2^4 - 1 = 15, and a signed
  // high bit of 7 gives -128 to 127.
  for (const Case& c : {Case{false, 7, 0, 255}, Case{false, 3, 0, 15}, Case{true, 7, -128, 127}}) {
    auto r = Make(1, 1, c.is_signed ? 3 : 2, 8);
    r->g2.pix_signed = c.is_signed;
    r->g2.pix_high_bit = c.high_bit;
    pixel_test::Set_Data(r.get(), std::vector<uint8_t>{0});
    EXPECT_EQ(Image_Image_Min_Max(nullptr, r.get()), 1);
    EXPECT_EQ(r->g2.pix_min, c.lo);
    EXPECT_EQ(r->g2.pix_max, c.hi);
  }
  auto r = Make(2, 1, 5, 16);
  r->g2.pix_fill = -5;
  // Pixels equal to the fill value are left out of a measured range. Here that leaves none, so the
  // range falls back to 0 to 255 and not to -5 for both ends.
  pixel_test::Set_Data(r.get(), std::vector<int16_t>{-5, -5});
  EXPECT_EQ(Image_Image_Min_Max(nullptr, r.get()), 1);
  EXPECT_EQ(r->g2.pix_min, 0);
  EXPECT_EQ(r->g2.pix_max, 255);
}

TEST(Image_Read, Float_Range) {
  {
    auto r = Make(3, 1, 25, 32);
    pixel_test::Set_Data(r.get(), std::vector<float>{-1.0f, 0.5f, 3.0f});
    // The slope already on the record must be taken into account: the stored minimum of -1 times 2
    // gives the expected intercept of -2.
    r->g2.rescale_slope = 2.0f;
    EXPECT_EQ(Image_Image_Min_Max(nullptr, r.get()), 1);
    EXPECT_FLOAT_EQ(r->g2.float_min, -1.0f);
    EXPECT_FLOAT_EQ(r->g2.float_max, 3.0f);
    // The span from -1 to 3 is 4, so the integer range of 64000 gives a scale of 16000. The
    // largest voxel then reads as (3 + 1) × 16000 = 64000, the pix_max checked below.
    EXPECT_FLOAT_EQ(r->g2.float_scale, 64000.0f / 4.0f);
    EXPECT_FLOAT_EQ(r->g2.rescale_intercept, -2.0f);
    EXPECT_EQ(r->g2.pix_max, 64000);
    EXPECT_EQ(Kest_Image_Pixel_Get_Int(nullptr, r.get(), 2, 0, 0, 0), 64000);
  }
  {  // a flat float image keeps a finite scale and every voxel reads 0
    auto r = Make(2, 1, 25, 32);
    // Equal voxels have a span of 0, and dividing 64000 by that would give infinity. With a finite
    // scale both voxels read 0, and converting that 0 back must still return about 7.
    pixel_test::Set_Data(r.get(), std::vector<float>{7.0f, 7.0f});
    EXPECT_EQ(Image_Image_Float_Range(nullptr, r.get(), r->data), 1);
    EXPECT_TRUE(std::isfinite(r->g2.float_scale));
    EXPECT_TRUE(std::isfinite(r->g2.rescale_slope));
    EXPECT_EQ(Kest_Image_Pixel_Get_Int(nullptr, r.get(), 0, 0, 0, 0), 0);
    EXPECT_NEAR(Kest_Image_Int_2_Float(0, 25, r->g2.rescale_intercept, r->g2.rescale_slope), 7.0f,
                1e-4);
  }
  {  // a preset scale is kept; only slope and intercept are rewritten
    auto r = Make(1, 1, 25, 32);
    pixel_test::Set_Data(r.get(), std::vector<float>{1.0f});
    r->g2.float_scale = 4.0f;
    r->g2.float_offset = 2.0f;
    EXPECT_EQ(Image_Image_Float_Range(nullptr, r.get(), r->data), 1);
    EXPECT_FLOAT_EQ(r->g2.float_scale, 4.0f);
    // The slope is the inverse of the preset scale, 1 / 4, and the intercept takes the preset
    // offset of 2. The data's own single value of 1 has no influence.
    EXPECT_FLOAT_EQ(r->g2.rescale_slope, 0.25f);
    EXPECT_FLOAT_EQ(r->g2.rescale_intercept, 2.0f);
  }
}

TEST(Image_Read, Wide_Range_Clears_The_Trusted_Order) {
  testkit::Temp_Dir dir;
  Byte_Writer w;
  // The order is marked as trusted, yet the values spread from 0 to 65000. The read still
  // succeeds, but callers can't count on the flag being set afterwards.
  w.u16(0).u16(65000).u16(64000).u16(10);
  auto r = Make(4, 1, 4, 16);
  Use_File(r.get(), Write(dir, "w.raw", w));
  r->flags |= Image_Flag_Order_Trusted;
  ASSERT_EQ(Kest_Image_Image_Read(nullptr, r.get()), 1);
  EXPECT_EQ(r->flags & Image_Flag_Order_Trusted, 0u);
}

// The checksum a read leaves is the sum of the pixels it keeps, whether the
// steps after the range measurement left the pixels alone, swapped their
// bytes, mirrored them or had a hook rewrite them.
TEST(Image_Read, Checksum_Is_The_Sum_Of_The_Pixels_Kept) {
  struct Hook_Scope {
    // The current hook is saved in the initialiser list, before the body replaces it. The
    // destructor puts it back even when the ASSERT in the loop returns early, so the hook can't
    // leak into other tests.
    explicit Hook_Scope(Kest_User_Record_Fct hook) : saved(User_Image_PostProc) { User_Image_PostProc = hook; }
    ~Hook_Scope() { User_Image_PostProc = saved; }
    Kest_User_Record_Fct saved;
  };
  // Adds 3 to every word, as a site's post-processing might.
  const Kest_User_Record_Fct add_three = [](Message_Owner, Kest_Image* r) {
    auto* w = static_cast<uint16_t*>(r->data);
    for (int i = 0; i < r->res_x * r->res_y; ++i) w[i] = static_cast<uint16_t>(w[i] + 3);
    return 1;
  };
  const struct {
    const char* what;
    bool trusted;
    Order order;
    uint32_t flags;
    Kest_User_Record_Fct hook;
  } cases[] = {
      {"kept as read", true, Order::Little, 0, nullptr},
      {"bytes swapped by the coherence test", false, Order::Big, 0, nullptr},
      {"mirrored", true, Order::Little, Image_Flag_Mirror_X, nullptr},
      {"rewritten by the post-processing hook", true, Order::Little, 0, add_three},
  };
  for (const auto& c : cases) {
    testkit::Temp_Dir dir;
    Byte_Writer w(c.order);
    // The values stay between 1000 and 1640, so neighbours are close together in the right order
    // and far apart with their bytes exchanged. That gives the coherence test something to decide
    // on in the case that isn't trusted.
    for (int i = 0; i < 64; ++i) w.u16(static_cast<uint16_t>(1000 + 37 * (i % 11) + 5 * i));
    auto r = Make(8, 8, 4, 16);
    Use_File(r.get(), Write(dir, "c.raw", w));
    if (c.trusted) r->flags |= Image_Flag_Order_Trusted;
    r->flags |= c.flags;
    const Hook_Scope hook(c.hook);
    ASSERT_EQ(Kest_Image_Image_Read(nullptr, r.get()), 1) << c.what;
    // The sum is built afresh through the pixel accessor, so the stored checksum is held against
    // what a caller would see. The second check compares it with the library's own summing
    // function.
    uint32_t sum = 0;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) sum += static_cast<uint32_t>(Kest_Image_Pixel_Get_Int(nullptr, r.get(), x, y, 0, 0));
    EXPECT_EQ(r->checksum, static_cast<int32_t>(sum)) << c.what;
    EXPECT_EQ(r->checksum, Image_Image_Checksum(r.get())) << c.what;
  }
}

}  // namespace
