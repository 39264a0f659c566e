// Format, image-type and modality ids and texts, and the patient age.
#include <gtest/gtest.h>

#include <string>

#include "imgconv/core/image_names.h"
#include "support/dicomlib/element.h"
#include "tests/testkit/capture_sink.h"

namespace {

using F = Image_Format_Id;

TEST(FormatNames, NamesOfIds) {
  // Several ids may share one text, such as 55 and 56 or 120 and 129, so the text can't be turned
  // back into a unique id. Ids without a name give "?" and never null, which lets callers print
  // the result directly.
  const std::pair<uint16_t, const char*> cases[] = {
      {1, "Unknown Format"}, {23, "DICOM"}, {25, "DICOM FILE"},
      {55, "SIEMENS SOMATOM DR"}, {56, "SIEMENS SOMATOM DR"}, {104, "Analyze 7.5"},
      {105, "Analyze 7.5"}, {120, "TIFF"}, {129, "TIFF"}, {78, "SIRONA CBCT"},
      {61, "SIEMENS SPI (compressed with Lempel-Ziv)"}, {137, "ADAC"},
      {0, "?"}, {126, "?"}, {130, "?"}, {132, "?"}, {133, "?"}, {150, "?"}, {260, "?"},
      {138, "?"}, {0x1106, "?"}};
  for (const auto& [id, name] : cases) EXPECT_STREQ(Kest_Image_Get_Str_Format(id), name) << id;
}

// One row of the lookup table: the text handed in and the id it must give, with F::None for a text
// that isn't recognised.
struct Keyword_Case {
  const char* text;
  Image_Format_Id id;
};

class FormatKeywords : public ::testing::TestWithParam<Keyword_Case> {};

TEST_P(FormatKeywords, Lookup) {
  EXPECT_EQ(Kest_Image_From_Format_Str(GetParam().text), GetParam().id) << GetParam().text;
}

// The rows pin how strict the match is. Case counts, and spaces around the text don't. Some
// keywords accept trailing letters (SPIX, MPRAGE, SCTX) while others must end there (TARX, VFX and
// PDX give None). Longer names must win over their own beginnings: "SOMATOM PLUS 4" must not stop
// at Somatom_Plus, nor "JPEG 2000" at Jpeg, so the order of comparison matters when a keyword is
// added.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatKeywords,
    ::testing::Values(
        Keyword_Case{"  GE SIGNA 5  ", F::Ge_Signa_5}, Keyword_Case{"ge signa 5", F::None},
        Keyword_Case{"SIGNA-5", F::Ge_Signa_5}, Keyword_Case{"DICOM FILE", F::Dicom_File}, Keyword_Case{"DICOM", F::Dicom},
        Keyword_Case{"DICOMX", F::None}, Keyword_Case{"DICOM_X", F::None}, Keyword_Case{"TARGA", F::Targa},
        Keyword_Case{"TAR", F::Tar}, Keyword_Case{"TARX", F::None}, Keyword_Case{"Unknown Format", F::Unknown},
        Keyword_Case{"VF", F::Toshiba_Vf}, Keyword_Case{" VF ", F::Toshiba_Vf}, Keyword_Case{"VFX", F::None},
        Keyword_Case{"VF 2", F::None}, Keyword_Case{"PD", F::Toshiba_Pd}, Keyword_Case{"PDX", F::None},
        Keyword_Case{"SIEMENS SOMATOM PLUS 4", F::Somatom_Plus_4}, Keyword_Case{"SIEMENS SOMATOM PLUS", F::Somatom_Plus},
        Keyword_Case{"SOMATOM PLUS 4", F::Somatom_Plus_4}, Keyword_Case{"SPI", F::Spi},
        Keyword_Case{"SPI COMPRESSED", F::Spi_Compressed}, Keyword_Case{"SPI LEMPEL ZIV", F::Spi_Lempel_Ziv},
        Keyword_Case{"SPIX", F::Spi}, Keyword_Case{"ELSCINT ESTEEN", F::Elscint_Esteen}, Keyword_Case{"ELSCINT", F::Elscint},
        Keyword_Case{"JPEG 2000", F::Jpeg_2000_Stream}, Keyword_Case{"JPEG-2000", F::Jpeg_2000_Stream},
        Keyword_Case{"JPEG_2000_FILE", F::Jpeg_2000_File}, Keyword_Case{"JPEG-2000 FILE", F::Jpeg_2000_File},
        Keyword_Case{"JP2", F::Jpeg_2000_File}, Keyword_Case{"JPEG", F::Jpeg}, Keyword_Case{"KRETZ", F::Kretz},
        Keyword_Case{"KRETZ_ANYTHING", F::Kretz}, Keyword_Case{"MPRAGE", F::Hitachi_Mpr},
        Keyword_Case{"SCTX", F::Shimadzu_Sct}, Keyword_Case{"IIFF", F::Picker_Iif}, Keyword_Case{"MVLX", F::Mvl_Samsung},
        Keyword_Case{"VARIAN", F::Varian}, Keyword_Case{"VARIANS", F::None}, Keyword_Case{"SINORA", F::Sirona_Cbct},
        Keyword_Case{"SIRONA", F::None}, Keyword_Case{"IS&C", F::Isac}, Keyword_Case{"ISAC", F::Isac},
        Keyword_Case{"PICKER IQ/PQ", F::Picker_Iq_Pq}, Keyword_Case{"IQ-PQ", F::Picker_Iq_Pq},
        Keyword_Case{"INTERFILE 3.3", F::Interfile_3_3}, Keyword_Case{"PAPYRUS 3.0", F::Papyrus_3_0},
        Keyword_Case{"NEMA COMPRESSED", F::Nema_Compressed}, Keyword_Case{"TOSHIBA NEMA NM", F::Toshiba_Nema_Nm},
        Keyword_Case{"", F::None}, Keyword_Case{"   ", F::None}));

TEST(FormatKeywords, TextIsCutAt255Characters) {
  // A letter at character 256 is cut away; at character 255 it stays.
  std::string text = "TAR" + std::string(252, ' ') + "X";
  // Three letters and 252 spaces fill the 255 characters that are kept. What remains is "TAR" with
  // trailing spaces, which still matches.
  EXPECT_EQ(Kest_Image_From_Format_Str(text.c_str()), F::Tar);
  text = "TAR" + std::string(251, ' ') + "X";
  // With one space fewer the X is character 255 and survives the cut, so the text no longer is TAR
  // followed by spaces only.
  EXPECT_EQ(Kest_Image_From_Format_Str(text.c_str()), F::None);
  EXPECT_EQ(Kest_Image_From_Format_Str(nullptr), F::None);
}

TEST(ImageTypes, FromText) {
  // Each recognised text gives a single bit, and 0 means no match. The shortened forms "SCRN" and
  // "DERI" are accepted, but "AXI" and "AXIS" are not, and lower case fails.
  const std::pair<const char*, uint16_t> cases[] = {
      {"SCRN SAVE", 64}, {"SCRN", 64}, {"DERIVED", 32}, {"DERI", 32}, {"SCOUT", 16},
      {"AXIAL", 1},      {"AXIS", 0},  {"CORONAL", 4},  {"SAGITTAL", 2}, {"OBLIQUE", 8},
      {"axial", 0},      {"AXI", 0},   {"", 0}};
  for (const auto& [text, bit] : cases) EXPECT_EQ(Kest_Image_From_Image_Type_Str(text), bit) << text;
}

TEST(ImageTypes, ToText) {
  // 0x7F sets the seven named bits, 64 + 32 + 16 + 8 + 4 + 2 + 1. The names come out in a fixed
  // order that doesn't follow the bit values: CORONAL (4) stands before SAGITTAL (2), and OBLIQUE
  // (8) is last.
  EXPECT_STREQ(Kest_Image_Get_Str_Image_Type(0x7F),
               "SCRN SAVE DERIVED SCOUT AXIAL CORONAL SAGITTAL OBLIQUE");
  EXPECT_STREQ(Kest_Image_Get_Str_Image_Type(5), "AXIAL CORONAL");
  EXPECT_STREQ(Kest_Image_Get_Str_Image_Type(0), "?");
  // Bit 0x80 has no name. Alone it gives the same "?" as 0, and next to a named bit it is dropped,
  // so 0x81 reads just "AXIAL".
  EXPECT_STREQ(Kest_Image_Get_Str_Image_Type(0x80), "?");
  EXPECT_STREQ(Kest_Image_Get_Str_Image_Type(0x81), "AXIAL");
}

TEST(Modality, CodesAndNames) {
  struct Case {
    uint16_t id;
    const char* code;
    const char* name;
  };
  // A two-letter id is its ASCII letters with the first in the high byte: 0x43 0x54 is "CT".
  // Longer codes use a letter and a digit instead, as 0x5231 ('R', '1') for RTIMAGE. Code and name
  // are looked up independently: 0x5343 has a name of its own yet is written as "OT", while 0x4F50
  // is written as "OP" but named "Unknown".
  const Case cases[] = {
      {0x4354, "CT", "Computed Tomography"}, {0x4E4D, "NM", "Nuclear Medecine"},
      {0x5048, "OT", "Photography"},         {0x4F50, "OP", "Unknown"},
      {0x5343, "OT", "Secondary capture"},   {0x4446, "DF", "Digital Fluoroscopy"},
      {0x5231, "RTIMAGE", "Radiotherapy Image"}, {0x4931, "IVUS", "Intravascular Ultrasound"},
      {0x1234, "OT", "Unknown"},             {0, "OT", "Unknown"}};
  for (const Case& c : cases) {
    EXPECT_STREQ(Kest_Image_To_Modality_Str(c.id), c.code) << std::hex << c.id;
    EXPECT_STREQ(Kest_Image_Get_Str_Modality(c.id), c.name) << std::hex << c.id;
  }
}

TEST(Modality, FromCodeSilently) {
  testkit::Capture_Sink sink;
  // 0x4F54 is "OT", the answer for anything not recognised. The whole code must match, so "ct",
  // "CT " and "RTSTRUC" all fall back to it. "SC" gives 0x5343, which the reverse lookup tested
  // above writes as "OT", so that code doesn't survive a round trip.
  const std::pair<const char*, uint16_t> cases[] = {
      {"CT", 0x4354}, {"ct", 0x4F54}, {"CT ", 0x4F54}, {"SC", 0x5343}, {"OT", 0x4F54},
      {"OP", 0x4F50}, {"RTSTRUCT", 0x5233}, {"RTSTRUC", 0x4F54}, {"ECG", 0x4531},
      {"IVUS", 0x4931}, {"XX", 0x4F54}, {"", 0x4F54}, {"PX", 0x5058}};
  for (const auto& [code, id] : cases) EXPECT_EQ(Kest_Image_From_Modality_Str(code), id) << code;
  // Null counts as an unknown code: the result is "OT", with no message.
  EXPECT_EQ(Kest_Image_From_Modality_Str(nullptr), 0x4F54);
  EXPECT_TRUE(sink.messages().empty());
}

TEST(Modality, RetiredCodesWarnOnce) {
  // Each pair is a retired code and the one that replaces it. The result is the id of the
  // replacement, so "DR" comes back as "CR", 0x4352.
  const std::pair<const char*, const char*> cases[] = {
      {"DR", "CR"}, {"DS", "XA"}, {"CF", "RF"}, {"DF", "RF"}, {"VF", "RF"}, {"AS", "OT"},
      {"CS", "OT"}, {"EC", "OT"}, {"LP", "OT"}, {"FA", "OT"}, {"CP", "OT"}, {"DM", "OT"},
      {"FS", "OT"}, {"MA", "MR"}, {"MS", "MR"}};
  for (const auto& [code, successor] : cases) {
    // A fresh sink for each code keeps the count below to the messages of a single call.
    testkit::Capture_Sink sink;
    // Packs the two letters as the ids do. The cast to uint8_t keeps a char that is signed from
    // spreading its sign into the high byte.
    const uint16_t expected =
        static_cast<uint16_t>((successor[0] << 8) | static_cast<uint8_t>(successor[1]));
    EXPECT_EQ(Kest_Image_From_Modality_Str(code), expected) << code;
    const auto messages = sink.messages();
    ASSERT_EQ(messages.size(), 1u) << code;
    EXPECT_EQ(messages[0].level, Flag_Error_Warning);
    // The low control bytes are styling marks inside the message. The literal is split after \x01
    // because a hex escape takes in as many hex digits as follow, and would otherwise swallow the
    // "0060".
    const std::string text = std::string("\x02    (\x01") + "0008\x02,\x01" "0060\x02) Modality \"" +
                             code + "\"Retired from DICOM.  Using \"" + successor + "\" instead";
    EXPECT_EQ(messages[0].text, text);
  }
}

TEST(Modality, CallerCodeIsNeverAFormat) {
  // Not retired, so silent; and a retired look-alike with conversions stays text.
  testkit::Capture_Sink sink;
  EXPECT_EQ(Kest_Image_From_Modality_Str("%s%n"), 0x4F54);
  EXPECT_TRUE(sink.messages().empty());
}

// One row of the age table. The function edits its text in place, so `after` holds what must be
// left in the buffer, next to the three fields and the return value.
struct Age_Case {
  const char* text;
  int years, months, days, result;
  const char* after;
};

class PatientAge : public ::testing::TestWithParam<Age_Case> {};

TEST_P(PatientAge, UnitLetterSelectsTheField) {
  const Age_Case& c = GetParam();
  Kest_Image record{};
  // 0 is a valid age, as the row "Y" shows, so the fields start at -1 to tell an untouched field
  // from a stored zero.
  record.g3.patient_age_years = -1;
  record.g3.patient_age_months = -1;
  record.g3.patient_age_days = -1;
  char text[32];
  // The function writes into its argument, so it gets a local array rather than the string literal
  // from the table, which must not be modified.
  std::snprintf(text, sizeof text, "%s", c.text);
  EXPECT_EQ(Image_Header_Patient_Age(&record, text), c.result);
  EXPECT_EQ(record.g3.patient_age_years, c.years);
  EXPECT_EQ(record.g3.patient_age_months, c.months);
  EXPECT_EQ(record.g3.patient_age_days, c.days);
  EXPECT_STREQ(text, c.after);
}

// A Y, M or D in either case picks the field and is cut from the text: "006M" stores 6 months and
// leaves "006". Without a unit the number counts as years. An unknown letter also means years, but
// it stays in the text in lower case, so "3W" becomes "3w".
INSTANTIATE_TEST_SUITE_P(
    Table, PatientAge,
    ::testing::Values(Age_Case{"045Y", 45, -1, -1, 45, "045"}, Age_Case{"45y", 45, -1, -1, 45, "45"},
                      Age_Case{"006M", -1, 6, -1, 6, "006"}, Age_Case{"12D", -1, -1, 12, 12, "12"},
                      Age_Case{"45", 45, -1, -1, 45, "45"}, Age_Case{"3W", 3, -1, -1, 3, "3w"},
                      Age_Case{"Y", 0, -1, -1, 0, ""},
                      // An empty text has no unit letter: nothing is stored.
                      Age_Case{"", -1, -1, -1, 0, ""},
                      // Beyond int: clamped rather than undefined.
                      Age_Case{"99999999999999999999Y", -1, -1, -1, 2147483647, "99999999999999999999"}));

}  // namespace
