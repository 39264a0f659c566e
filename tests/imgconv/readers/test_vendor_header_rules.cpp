// The rules of the text headers, one small header each, read from memory
// with the format given: what a key, a label or a line does to the record,
// and the messages of the headers that are refused.
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "reader_road.h"
#include "support/dicomlib/values.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/fenced_bytes.h"

namespace {

using F = Image_Format_Id;

// Building a std::string from a null pointer is undefined, and an unset text in a record is null.
// An unset text and an empty one therefore compare as equal here.
std::string Text_Of(const char* s) { return s != nullptr ? s : ""; }

struct Vendor_Header_Rules_Case {
  const char* why;
  F format;
  // A std::string, because some headers carry zero bytes and binary samples; the length passed to
  // the reader comes from size(), not from a terminator.
  std::string header;
  bool reads;                            // the header read gives records
  const char* says;                      // a fragment of a message, or NULL
  std::function<void(const Kest_Image*)> check;  // the first record, when it reads
};

// Numbering starts at 0, so Comments(11) ends with "c10". The record's tenth and last comment,
// comments[9], must be "c9".
std::string Comments(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "# c" + std::to_string(i) + "\n";
  return s;
}

TEST(Vendor_Header_Rules, TextHeaders) {
  // In the expected messages the bytes \x01 and \x02 enclose the quoted value. Some literals are
  // split after \x01 because a hex escape takes in all hex digits that follow: "\x01colour" would
  // swallow the c, and "\x013" the 3. The large counts are products: 4096 x 65535 = 268431360
  // images, and 65535 x 65535 = 4294836225.
  const Vendor_Header_Rules_Case cases[] = {
      {"IGB keys and labels without regard to case; tilt makes CT; a second hospital replaces the first; the "
       "eleventh comment is dropped",
       F::Igb,
       "X:8 Y:8 TYPE:SHORT tilt:0\n# HOSPITAL        First\n# Hospital        Second\n" + Comments(11), true,
       nullptr,
       [](const Kest_Image* r) {
         EXPECT_EQ(r->res_x, 8);
         EXPECT_EQ(r->g2.pix_size, 16);
         EXPECT_EQ(r->modality, 0x4354);  // CT
         EXPECT_EQ(Text_Of(r->g3.hospital_name), "Second");
         EXPECT_EQ(Text_Of(r->g3.comments[9]), "c9");
       }},
      {"IGB z floats of a header with frames: every frame repeats the slices' positions", F::Igb,
       std::string("x:2 y:2 z:2 t:3 type:byte vect_z:1\n\f") + std::string("\0\0\x80\x3F\0\0\0\x40", 8) +
           std::string(24, '\x01'),
       true, nullptr,
       [](const Kest_Image* r) {
         // ASSERT leaves only this lambda, but that is enough to keep the null pointer from being
         // indexed. The file holds two z values, 1.0 and 2.0, for 2 slices x 3 frames = 6 images.
         // Index 5 is 2 x 2 + 1, the second slice of the last frame, so it must show 2.0 again.
         ASSERT_NE(r->g1.org_vect, nullptr);
         EXPECT_FLOAT_EQ(r->g1.org_vect[0].z, 1.0f);
         EXPECT_FLOAT_EQ(r->g1.org_vect[5].z, 2.0f);  // frame 3, slice 2
       }},
      {"IGB images the file cannot hold never size the z positions (4 GiB of them)", F::Igb,
       "x:2 y:2 z:4096 t:65535 type:byte vect_z:1\n\f" + std::string(4 * 4096, '\0'), false,
       "End of File while reading: (0 /vs/ 268431360)", nullptr},
      {"IGB double pixels are refused", F::Igb, "x:8 y:8 type:double\n", false,
       "unsupported pixel size (Double) in GLI header", nullptr},
      {"IGB unknown keys only warn", F::Igb, "x:8 y:8 type:byte colour:red\n", true,
       "unknown key word (\x01" "colour\x02) in  GLI header", nullptr},
      {"IGB line of 260 characters", F::Igb, "x:8 y:8 type:byte " + std::string(300, 'a') + "\n", false,
       "[max= 260 char] -> \"x:8 y:8", nullptr},
      {"Interfile keys without regard to case, a bracket index that stays, values with their case", F::Interfile_3_3,
       "!INTERFILE :=\nPATIENT ID := A\npatient id := B\nStudy ID := S1\nmatrix size [1] := 128\n"
       "matrix size [] := 64\nmatrix size [2] := 4\nimagedata byte order := BIGENDIAN\n"
       "study time := 9:05:07\nslice orientation := TRANSVERSE\nnumber of bytes per pixel := 1\n"
       "!END OF INTERFILE :=\npatient ID := AFTER\n",
       true, nullptr,
       [](const Kest_Image* r) {
         // The first value stays: "patient id := B" is the same key in another case and comes too
         // late, and the line after the end mark is not read at all.
         EXPECT_EQ(Text_Of(r->g3.patient_ID), "A");
         EXPECT_EQ(Text_Of(r->g1.study_ID), "S1");
         // "matrix size []" has no index of its own and goes on using the 1 of the line before, so
         // 64 replaces 128 in x and leaves y alone.
         EXPECT_EQ(r->res_x, 64);
         EXPECT_EQ(r->res_y, 4);
         EXPECT_EQ(r->g2.pix_swap, 1);
         int hour = 0, minute = 0;
         float second = 0.0f;
         ASSERT_NE(Get_Kest_Time(&r->g1.study_time, &hour, &minute, &second), 0);
         // Folds the time into one number, so 9:05:07 becomes 90000 + 500 + 7 and a single
         // comparison covers all three parts.
         EXPECT_EQ(hour * 10000 + minute * 100 + static_cast<int>(second), 90507);
         EXPECT_EQ(r->image_type & 7, 0);
       }},
      {"Interfile number format it cannot read", F::Interfile_3_3,
       "!INTERFILE :=\nmatrix size [1] := 4\nmatrix size [2] := 4\nnumber format := short float\n", false,
       "unsupported pixel size (\x01short float\x02) in Interfile header", nullptr},
      {"Interfile frame group beyond the groups", F::Interfile_3_3,
       "!INTERFILE :=\nnumber of frame groups := 2\nframe group number := 3\n", false,
       "frame group number out of range (\x01" "3\x02)", nullptr},
      {"Interfile total of images besides a group's count: 65535 x 65535 never sizes the group's vectors",
       F::Interfile_3_3,
       "!INTERFILE :=\nnumber of images this frame group := 65535\ntotal number of images := 65535\n"
       "!END OF INTERFILE :=\n",
       false, "number of images out of range (\x01" "4294836225\x02) in Interfile header", nullptr},
      {"Interfile slice thickness in pixels: millimetres by the pixel size, the fraction kept", F::Interfile_3_3,
       "!INTERFILE :=\nmatrix size [1] := 4\nmatrix size [2] := 4\nnumber of bytes per pixel := 1\n"
       "scaling factor (mm/pixel) [1] := 0.661468\nscaling factor (mm/pixel) [2] := 0.661468\n"
       "slice thickness (pixels) := 7.558944\n!END OF INTERFILE :=\n",
       true, nullptr,
       [](const Kest_Image* r) {
         // 7.558944 x 0.661468 is 5.0 within the tolerance; cutting the pixels to 7 first would
         // give about 4.63. With no slice separation stated, dim.z takes the thickness too.
         EXPECT_NEAR(r->g1.thick.z, 5.0f, 1e-4f);
         EXPECT_NEAR(r->g1.dim.z, 5.0f, 1e-4f);
       }},
      {"Interfile slice separation in pixels before the pixel size is given", F::Interfile_3_3,
       "!INTERFILE :=\nmatrix size [1] := 4\nmatrix size [2] := 4\nnumber of bytes per pixel := 1\n"
       "centre-centre slice separation (pixels) := 2.5\nslice thickness (pixels) := 3.25\n"
       "scaling factor (mm/pixel) [1] := 0.8\nscaling factor (mm/pixel) [2] := 0.8\n!END OF INTERFILE :=\n",
       true, nullptr,
       [](const Kest_Image* r) {
         // The pixel size comes after both lengths, so they have to be held in pixels until it is
         // known: 2.5 x 0.8 = 2.0 and 3.25 x 0.8 = 2.6. With a separation stated, dim.z follows it
         // and not the thickness.
         EXPECT_NEAR(r->g1.dim.z, 2.0f, 1e-5f);
         EXPECT_NEAR(r->g1.thick.z, 2.6f, 1e-5f);
       }},
      {"Interfile slice thickness in pixels without a pixel size: not taken for millimetres", F::Interfile_3_3,
       "!INTERFILE :=\nmatrix size [1] := 4\nmatrix size [2] := 4\nnumber of bytes per pixel := 1\n"
       "slice thickness (pixels) := 7.5\n!END OF INTERFILE :=\n",
       true, "\"slice thickness (pixels)\" of \x01" "7.5\x02 pixels without a pixel size: not kept",
       [](const Kest_Image* r) { EXPECT_EQ(r->g1.thick.z, Kest_Unset); }},
      {"Interfile energy window before the count", F::Interfile_3_3,
       "!INTERFILE :=\nenergy window [1] := Tc99m\n", false, "energy window index out of range (\x01" "1\x02)",
       nullptr},
      {"Materialise keys are compared whole and with their case", F::Materialise,
       "MATERIALISE_IMAGE_FILE\nX_SIZE 4\nY_SIZE 4\nPIXEL_TYPE: SS\ny_size: 9\n\nZ_SIZE: 7\n", true, nullptr,
       [](const Kest_Image* r) {
         // "y_size: 9" does not match in lower case, so the 4 stays. The empty line ends the
         // header, which is why Z_SIZE of 7 has no effect.
         EXPECT_EQ(r->res_y, 4);
         EXPECT_EQ(r->res_z, 1);  // after the empty line
         EXPECT_EQ(r->g2.pix_signed, 0);
       }},
      {"Materialise line over 80 characters", F::Materialise, "X_SIZE: " + std::string(90, '4') + "\n", false,
       "line too long (>80) in Materialise header", nullptr},
  };
  for (const Vendor_Header_Rules_Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A new sink for each case, so a message from an earlier header cannot satisfy this one.
    testkit::Capture_Sink sink;
    testkit::Fenced_Bytes bytes(c.header);
    bool seen = false;
    // A size above 0 goes with a buffer in memory, and the format is named outright, so the case
    // tests the rules of that one reader.
    const reader_road::Road_Answer a = reader_road::Read(
        static_cast<int>(c.header.size()), bytes.data(),
        [&](Kest_Image** list) {
          seen = true;
          if (c.check) c.check(list[0]);
        },
        c.format);
    EXPECT_EQ(a.header, c.reads);
    // Ties the callback to the answer: a refused header must not hand out a record, and an
    // accepted one must, or its check would be skipped unnoticed.
    EXPECT_EQ(seen, c.reads);
    if (c.says != nullptr) {
      bool said = false;
      // Looks through the texts of all messages whatever their level, since a fragment may belong
      // to a warning on an accepted header as well as to a refusal.
      for (const testkit::Message& m : sink.messages()) said = said || m.text.find(c.says) != std::string::npos;
      EXPECT_TRUE(said) << c.says;
    }
  }
}

}  // namespace
