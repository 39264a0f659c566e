// LEAD optical scanner fixtures: the three one-line tables of the text
// header and the JPEG file the image table names.
#include <gtest/gtest.h>

#include "fixtures_jpeg.h"
#include "vendor_fixtures.h"

namespace vendor_fixtures {

namespace {

using F = Image_Format_Id;

// `image_record` is the single line of the last table, so a row can vary the image fields while
// patient and exam stay fixed. The patient line ends in "\r\n" and the others in "\n", and its
// first field has a trailing blank, so both line ends and the trimming of "P-30" are exercised.
std::string Lead_Header(const std::string& image_record) {
  return "TABLE:PATIENT\n"
         "P-30 ^DOE^JANE^Q^0^F^111-22-3333^SMITH^555-1234^no history^03151970^555-9999^General\r\n"
         "TABLE:EXAM\n"
         "E9^Skin^031599^101500^TECH^^WHO^555-0000^none^done^P-30^images\n"
         "TABLE:IMAGE\n" +
         image_record + "\n\f";
}

}  // namespace

// The rows share one picture, stored beside the header under the name in the image record's eighth
// field.
void Lead_Rows(std::vector<Fixture>* t) {
  // A grey picture whose comment names the scanner's version.
  const std::string jpeg = Dc_Jpeg(0xC0, 8, 16, 8, 1, {true, false});
  // The comment segment goes in right after the two-byte start marker. Its length 0x000E counts
  // itself and the text: 2 + 12 = 14. The explicit 4 is needed because the literal holds a zero
  // byte, at which a plain conversion to a string would stop.
  const std::string picture = jpeg.substr(0, 2) + std::string("\xFF\xFE\x00\x0E", 4) + "Scanner V2.1" + jpeg.substr(2);
  t->push_back({"scan.txt", "LEAD header with its three tables; the picture beside it",
                Lead_Header("P-30^E9^4^^^^^scan1.jpg"), {{"scan1.jpg", picture}}, F::Lead_Optical,
                {{16, 8, 1, 1, 8, 0, 0}}, "", false, [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(r->g2.compression, 0x82);
                  EXPECT_STREQ(r->g4.sc.manufacturer, "LEAD Technologies");
                  // Only the last word of the picture's comment is kept.
                  EXPECT_STREQ(r->g4.sc.software_version, "V2.1");
                  EXPECT_EQ(r->g4.sc.conversion, 6);
                  EXPECT_STREQ(r->g3.patient_ID, "P-30");
                  EXPECT_STREQ(r->g3.patient_name.family, "DOE");
                  EXPECT_STREQ(r->g3.patient_name.given, "JANE");
                  EXPECT_STREQ(r->g3.patient_name.middle, "Q");
                  EXPECT_EQ(r->g3.patient_sex, 'F');
                  EXPECT_STREQ(r->g3.hospital_name, "General");
                  EXPECT_STREQ(r->g3.patient_history, "no history");
                  EXPECT_STREQ(r->g1.study_comment, "Skin");
                  EXPECT_STREQ(r->g3.diagnostic, "none");
                  EXPECT_EQ(r->g1.image_num, 4);
                  ASSERT_NE(r->data, nullptr);
                  // The first block is raised by 64 from the mid level of 8-bit samples: 128 + 64
                  // = 192.
                  EXPECT_EQ(static_cast<const uint8_t*>(r->data)[0], 192);
                }});
  // The closing ^ opens a ninth, empty field after the picture's name. The picture is there, so
  // the field count alone must cause the refusal.
  t->push_back({"extra.txt", "LEAD image table with one field too many", Lead_Header("P-30^E9^4^^^^^scan1.jpg^"),
                {{"scan1.jpg", picture}}, F::Lead_Optical, {}, "No \"Image\" information in this file"});
  // The patient line keeps its 13 fields and the image line its 8, so the absent exam table is the
  // only gap. No image is expected.
  t->push_back({"noexam.txt", "LEAD header without its exam table",
                "TABLE:PATIENT\n0^1^2^3^4^5^6^7^8^9^10^11^12\nTABLE:IMAGE\n0^1^2^3^4^5^6^scan1.jpg\n"
                "a line that is not a table's is ignored\n",
                {{"scan1.jpg", picture}}, F::Lead_Optical, {}});
  // No picture is supplied with this row: the expected message concerns the path in the record,
  // not a file that fails to open.
  t->push_back({"away.txt", "LEAD image file in another folder is refused", Lead_Header("P-30^E9^4^^^^^sub/scan1.jpg"),
                {}, F::Lead_Optical, {}, "Data file outside the header's folder refused", false});
}

}  // namespace vendor_fixtures
