/*
 * Compares the header blocks of text reports, character for character, with the expected output.
 * Each block has an ASCII form of commented lines and a DB form laid out as a table, and both take
 * their values from the image record behind the given frames. The fixture fills that record, the
 * program's name and version and a fixed clock; Capture runs one writer into memory and returns
 * its text. Separator, filler and anonymity are read from named variables that a test adds when it
 * needs them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/services/report_headers.h"
#include "support/dicomlib/values.h"
#include "imgconv/core/image_names.h"
#include "support/utilcore/identity.h"
#include "tests/core/model/frame_cache_fixture.h"
#include "typed_vars.h"

namespace {

std::time_t Fixed_Clock() { return 86400 * 365 + 3600 * 14 + 60 * 5; }  // 1 Jan 1971 14:05 UTC

// Runs a header writer into memory.
template <typename F>
std::string Capture(F write) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* f = open_memstream(&text, &size);
  EXPECT_EQ(write(f), 1);
  // The stream must be closed before text and size are read, because open_memstream brings them up
  // to date only on a flush or close. The buffer then belongs to the caller, hence the free below.
  std::fclose(f);
  std::string out(text, size);
  std::free(text);
  return out;
}

// Both frames come from one small world, and the tests change its record between captures, so
// later expectations in a test depend on the changes made before them.
class Headers : public ::testing::Test {
 protected:
  void SetUp() override {
    // The expected date is local time, so the zone is pinned, and tzset makes the C library take
    // up the new value.
    setenv("TZ", "UTC", 1);
    tzset();
    Fct_Header_Clock_Set(Fixed_Clock);
    (void)Prog_Name_Set("vorlan");
    (void)Prog_Version_Set("1.2");
    Kest_Image* r = world_.record;
    r->g1.dim = Vector_4(0.5f, 0.5f, 2.0f, 1.0f);
    r->g3.patient_name.set = 1;
    r->g3.patient_name.name = strdup("Doe^John");
    r->g3.patient_name.family = strdup("Doe");
    r->g3.patient_name.given = strdup("John");
    r->g3.patient_ID = strdup("P-0042");
    r->g3.patient_sex = 'M';
    r->g3.patient_weight = 81.4f;
    r->modality = 0x4354;
    r->g4.manufacturer = strdup("Maker");
    r->g4.gantry_tilt = 1.5f;
    r->g4.kvp = 120.0f;
    r->g4.tube_current = 250.0f;
    frames_[0] = world_.frames[0];
    frames_[1] = world_.frames[1];
  }
  void TearDown() override { Fct_Header_Clock_Set(nullptr); }

  coretest::Frame_World world_{4, 3, 2};
  c8test::Typed_Vars vars_;
  Vorlan_2D_Frame* frames_[2] = {};
};

TEST_F(Headers, CreationBlocks) {
  const std::string dashes = "; " + std::string(77, '-') + "\n";
  char title_line[128];
  std::snprintf(title_line, sizeof title_line, "; --- %-69.69s ---\n", "Volume report.txt");
  const std::string ascii = Capture([](std::FILE* f) { return Fct_Header_Time_ASCII(f, "Volume", "report.txt"); });
  EXPECT_EQ(ascii, dashes + title_line +
                       "; --- created: 01 Jan 1971 14:05                                            ---\n" + dashes +
                       "\n");
  const std::string table = Capture([](std::FILE* f) { return Fct_Header_Time_DB(f, "Volume", "report.txt"); });
  EXPECT_EQ(table, "=== Volume:\treport.txt\n=== created:\t01 Jan 1971 14:05\n=== with:\tvorlan 1.2\n\n");
}

TEST_F(Headers, ImageBlocksOneRowForTwoFramesOfOneRecord) {
  const std::string ascii = Capture([&](std::FILE* f) { return Fct_Header_Image_ASCII(f, 2, frames_); });
  EXPECT_EQ(ascii,
            "; =========== Image Information ===========================\n"
            "; Resolution =  4 x 3\n"
            "; Pixel Dim =   0.500 x 0.500 x 2.000\n"
            "; Horiz. Dir. = 1.0000 x 0.0000 x 0.0000\n"
            "; Vert. Dir =   0.0000 x 1.0000 x 0.0000\n"
            "\n");
  // A size this large is not printed as a number: the table shows the filler in its place, while
  // the other columns keep their values.
  world_.record->g1.dim.z = 1e21f;
  char sep = ';';
  vars_.Add("$REGIONAL_SEPARATOR", Var_Char, &sep);
  char filler_text[] = "n/a";
  char* filler = filler_text;
  vars_.Add("$REGIONAL_FILLER", Var_String, &filler);
  // Two frames are passed but one row is expected, since both belong to the same record. The row
  // ends with a separator of its own, unlike the heading line.
  const std::string table = Capture([&](std::FILE* f) { return Fct_Header_Image_DB(f, 2, frames_); });
  EXPECT_EQ(table,
            "=========== Image Information =========\n"
            "Resolution X;Y;Pixel Dim. X;Y;Z (mm);Horiz. Dir. X;Y;Z;Vert. Dir. X;Y;Z\n"
            "4;3;0.500;0.500;n/a;1.0000;0.0000;0.0000;0.0000;1.0000;0.0000;\n"
            "\n\n");
}

TEST_F(Headers, PatientBlocksAndAnonymity) {
  // The name is put together from its family and given parts and not from the raw "Doe^John". The
  // weight 81.4 is printed without decimals, and birth date and height, which the fixture leaves
  // unset, appear as dashes.
  const std::string ascii = Capture([&](std::FILE* f) { return Fct_Header_Patient_ASCII(f, 2, frames_); });
  EXPECT_EQ(ascii,
            "; =========== Patient Information =========================\n"
            "; Patient Name = Doe, John\n"
            "; Patient ID = P-0042\n"
            "; Patient sex = M\n"
            "; Date of Birth = ---\n"
            "; Patient weight (Kg) = 81\n"
            "; Patient height (m) = ---\n"
            "\n");
  const std::string table = Capture([&](std::FILE* f) { return Fct_Header_Patient_DB(f, 2, frames_); });
  EXPECT_EQ(table,
            "=========== Patient Information =========\n"
            "Patient Name\tPatient ID\tPatient sex\tDate of Birth\tPatient weight (Kg)\tPatient height (m)\n"
            "Doe, John\tP-0042\tM\t---\t81\t---\n"
            "\n\n");
  // With this variable set, a single line replaces all patient fields in both forms. The blank
  // lines that otherwise end the block are left out as well.
  char anonymous = 1;
  vars_.Add("$INTERFACE_ANONYMOUS", Var_Char, &anonymous);
  EXPECT_EQ(Capture([&](std::FILE* f) { return Fct_Header_Patient_ASCII(f, 2, frames_); }),
            "; =========== Patient Information =========================\n; Mode Anonymous!\n");
  EXPECT_EQ(Capture([&](std::FILE* f) { return Fct_Header_Patient_DB(f, 2, frames_); }),
            "=========== Patient Information =========\nMode Anonymous!\n");
}

TEST_F(Headers, ScannerBlocks) {
  const std::string ascii = Capture([&](std::FILE* f) { return Fct_Header_Scanner_ASCII(f, 2, frames_); });
  // The modality's name is asked from the library, so this test checks where it is placed and not
  // its wording.
  const std::string modality = Kest_Image_Get_Str_Modality(0x4354);
  EXPECT_EQ(ascii, "; =========== Scanner Information =========================\n"
                   "; Modality = " + modality + "\n"
                   "; Manufacturer = Maker\n"
                   "; Model = ---\n"
                   "; Gantry Tilt =  1.50\n"
                   "; Tube Voltage = 120.00\n"
                   "; Tube Current = 250.00\n"
                   "\n\n");
  // The modality decides which lines follow the model: the first value gave tilt, voltage and
  // current, this one gives field strength, times and averages.
  world_.record->modality = 0x4D52;
  world_.record->g4.mr.field_strength = 1.5f;
  world_.record->g4.mr.TR = 500.0f;
  world_.record->g4.mr.TE = 20.0f;
  world_.record->g4.mr.nex = 2.0f;
  const std::string mr = Capture([&](std::FILE* f) { return Fct_Header_Scanner_ASCII(f, 1, frames_); });
  // Only the end of the block is compared, label by label as printed. The TI value was not set and
  // shows as 0.00, and the averages are printed as a whole number.
  EXPECT_NE(mr.find("; Field Strenght =  1.50\n; TR =  500.00\n; TE =  20.00\n; TI =  0.00\n"
                    "; Pusle Sequence = ---\n; Nb. of Averages = 2\n\n\n"),
            std::string::npos);
  // The table keeps to three columns for this modality too, without the field strength and times
  // of the ASCII form.
  const std::string table = Capture([&](std::FILE* f) { return Fct_Header_Scanner_DB(f, 2, frames_); });
  EXPECT_EQ(table, "=========== Scanner Information =========\nModality\tManufacturer\tModel\n" +
                       std::string(Kest_Image_Get_Str_Modality(0x4D52)) + "\tMaker\t---\n\n\n");
}

}  // namespace
