// The record fields the group parsers fill from pydicom's files, compared
// with pydicom's own reading of the same files (pydicom_fields.py, run with
// Debian's Python); damaged copies are compared with pydicom's reading of
// the sound file.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "imgconv/core/image_names.h"
#include "imgconv/core/image_record.h"
#include "imgconv/dicom/dicom_reader.h"
#include "support/dicomlib/dictionary.h"
#include "support/dicomlib/element.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/samples.h"
#include "tests/testkit/source_path.h"
#include "tests/testkit/temp_dir.h"

namespace {

constexpr char Python[] = "/usr/bin/python3";

// The script is looked up beside this source file, so the two have to be kept in the same
// directory.
std::string Script() { return testkit::Source_Sibling(__FILE__, "pydicom_fields.py"); }

// pydicom's values of the file, by key; empty when the script cannot run.
std::map<std::string, std::string> Pydicom_View(const std::string& path) {
  std::map<std::string, std::string> view;
  // The quotes keep a path with spaces in one piece; the path itself must hold no single quote.
  // Error output is dropped, so a script that fails shows as an empty map.
  const std::string command = std::string(Python) + " '" + Script() + "' '" + path + "' 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return view;
  // One key=value pair is expected per line, shorter than this buffer, since fgets hands over a
  // longer line in pieces.
  char line[512];
  while (std::fgets(line, sizeof line, p) != nullptr) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    const auto eq = s.find('=');
    // Splitting at the first '=' lets a value contain further ones. Lines without one are passed
    // over.
    if (eq != std::string::npos) view[s.substr(0, eq)] = s.substr(eq + 1);
  }
  pclose(p);
  return view;
}

Kest_Image** Group_Fields_Pydicom_Read(const std::string& path) {
  // Two zeroed pointers: the record and the null that ends the list. The reader may return another
  // list than the one passed in, so the caller uses and frees what is returned.
  auto** list = static_cast<Kest_Image**>(std::calloc(2, sizeof(Kest_Image*)));
  list[0] = Kest_Image_Header_New(nullptr);
  list[0]->source = Image_Source_File;
  // The path is duplicated on the heap so that the record does not depend on the caller's string.
  list[0]->input = strdup(path.c_str());
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) list[0]->file_size = static_cast<uint32_t>(st.st_size);
  list[0]->format = Image_Format_Id::Dicom_File;
  return NEMA_Read_Header(nullptr, list);
}

// A std::string must not be built from a null pointer; a field that was never set compares as
// empty text.
std::string Str(const char* s) { return s ? s : ""; }

// The record's value for each key of the script, as text or number.
struct Field {
  const char* key;
  // Tells which of the two function pointers below is set; the other is null and must not be
  // called.
  bool number;
  std::string (*text)(const Kest_Image*);
  double (*value)(const Kest_Image*);
};

// The lambdas capture nothing and so convert to plain function pointers. Each expression refers to
// the record by the parameter name r.
#define TEXT(key, expr) {key, false, [](const Kest_Image* r) { return std::string(expr); }, nullptr}
#define NUM(key, expr) {key, true, nullptr, [](const Kest_Image* r) { return static_cast<double>(expr); }}
// Keys must match those the script prints, as a key found on one side alone is not compared. Pixel
// spacing lists the distance between rows first, which is why spacing_row is dim.y and spacing_col
// is dim.x. The six orientation values fill orient_h first, then orient_v.
const Field Fields[] = {
    TEXT("patient_family", Str(r->g3.patient_name.family)),
    TEXT("patient_given", Str(r->g3.patient_name.given)),
    TEXT("patient_ID", Str(r->g3.patient_ID)),
    TEXT("patient_sex", std::string(1, r->g3.patient_sex)),
    TEXT("modality", Kest_Image_To_Modality_Str(r->modality)),
    TEXT("manufacturer", Str(r->g4.manufacturer)),
    TEXT("hospital_name", Str(r->g3.hospital_name)),
    TEXT("station", Str(r->g4.station)),
    TEXT("model", Str(r->g4.model)),
    TEXT("study_ID", Str(r->g1.study_ID)),
    TEXT("photometric", Str(r->g2.pix_photometric)),
    TEXT("image_comment", Str(r->g1.image_comment)),
    TEXT("contrast", Str(r->g4.contrast_str)),
    TEXT("scanning_sequence", Str(r->g4.scanning_sequence)),
    TEXT("software_version", Str(r->g4.software_version)),
    TEXT("serial_number", Str(r->g4.serial_number)),
    NUM("study_date", Get_Kest_Date(&r->g1.study_date)),
    NUM("series_date", Get_Kest_Date(&r->g1.series_date)),
    NUM("study_time", Get_Kest_Time(&r->g1.study_time)),
    NUM("series_time", Get_Kest_Time(&r->g1.series_time)),
    NUM("series_num", r->g1.series_num),
    NUM("acquisition_num", r->g1.acquisition_num),
    NUM("image_num", r->g1.image_num),
    NUM("rows", r->res_y),
    NUM("columns", r->res_x),
    NUM("bits_allocated", r->g2.pix_store),
    NUM("bits_stored", r->g2.pix_size),
    NUM("high_bit", r->g2.pix_high_bit),
    NUM("pix_signed", r->g2.pix_signed),
    NUM("samples", r->g2.pix_samples),
    NUM("pix_fill", r->g2.pix_fill),
    NUM("window_center", r->g2.window_center),
    NUM("window_width", r->g2.window_width),
    NUM("patient_weight", r->g3.patient_weight),
    NUM("thickness", r->g1.thick.z),
    NUM("slice_spacing", r->g1.dim.z),
    NUM("kvp", r->g4.kvp),
    NUM("TR", r->g4.mr.TR),
    NUM("TE", r->g4.mr.TE),
    NUM("flip_angle", r->g4.mr.flip_angle),
    NUM("frequency", r->g4.mr.frequency),
    NUM("intercept", r->g2.rescale_intercept),
    NUM("slope", r->g2.rescale_slope),
    NUM("slice_location", r->g4.slice_location),
    NUM("table_height", r->g4.table_height),
    NUM("recon_diameter", r->g4.recon_diameter),
    NUM("distance_source_detector", r->g4.distance_source_detector),
    NUM("org_x", r->g1.org.x),
    NUM("org_y", r->g1.org.y),
    NUM("org_z", r->g1.org.z),
    NUM("orient_0", r->g1.orient_h.x),
    NUM("orient_1", r->g1.orient_h.y),
    NUM("orient_2", r->g1.orient_h.z),
    NUM("orient_3", r->g1.orient_v.x),
    NUM("orient_4", r->g1.orient_v.y),
    NUM("orient_5", r->g1.orient_v.z),
    NUM("spacing_row", r->g1.dim.y),
    NUM("spacing_col", r->g1.dim.x),
};
#undef TEXT
#undef NUM

// A file of pydicom's test files, as it is or with two bytes replaced where
// a pattern of bytes (an element's tag and VR) first occurs.
struct Field_Case {
  const char* file;
  std::string pattern;  // empty: the file as it is
  int at;               // offset of the replaced bytes from the pattern's start
  const char* bytes;    // the two bytes written there
  // Without this floor a case would pass even if hardly a key had matched.
  int least;            // fields the comparison must reach
  const char* why;
};

// GoogleTest finds this overload by its parameter type and prints the file and the reason in place
// of the raw bytes of the struct.
void PrintTo(const Field_Case& c, std::ostream* os) { *os << c.file << " (" << c.why << ")"; }

// The patterns hold zero bytes, so their length of 6 is given explicitly; a plain literal would
// end at the first zero. They consist of the four tag bytes, little endian, and the two VR
// letters, so offset 4 replaces the VR and leaves the tag alone.
const Field_Case Field_Cases[] = {
    {"MR_small.dcm", "", 0, nullptr, 40, "plain explicit VR little endian"},
    {"CT_small.dcm", "", 0, nullptr, 40, "plain explicit VR little endian"},
    // Known elements written with the VR UN: values read with the
    // dictionary's VR (pixel spacing 10\10, not the bytes "1", "0").
    {"rtdose_rle.dcm", "", 0, nullptr, 30, "known elements written as UN"},
    // One VR code damaged: the elements after it are still read.
    {"CT_small.dcm", std::string("\x10\x00\x10\x00PN", 6), 4, "ZZ", 40,
     "patient's name with a VR code that is none, 16-bit length"},
    {"CT_small.dcm", std::string("\x43\x00\x28\x10OB", 6), 4, "QQ", 40,
     "private OB with a VR code that is none, reserved bytes and 32-bit length"},
};

class Pydicom_Fields : public ::testing::TestWithParam<Field_Case> {
 protected:
  static void SetUpTestSuite() {
    // Loaded once for the whole suite. Elements written as UN can be read properly only with the
    // VR that the dictionary gives them.
    ASSERT_NE(DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_BUILD_DIR), nullptr);
  }
  // As a fixture member the sink is in place before the test body runs, so it catches the warnings
  // of the reader.
  testkit::Capture_Sink sink_;
};

TEST_P(Pydicom_Fields, RecordAgreesWithPydicom) {
  const Field_Case& c = GetParam();
  VORLAN_SAMPLE(path, "python3-pydicom", std::string("test_files/") + c.file);
  struct stat st {};
  if (stat(Python, &st) != 0) GTEST_SKIP() << "no " << Python;
  // pydicom is given the sound file, even when the reader is later given a damaged copy. The
  // damage must therefore leave the compared fields unchanged.
  const auto view = Pydicom_View(path);
  if (view.empty()) GTEST_SKIP() << "pydicom_fields.py gave nothing";
  testkit::Temp_Dir dir;
  std::string read_path = path;
  if (!c.pattern.empty()) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto at = bytes.find(c.pattern);
    // If the sample no longer contains the pattern, the case fails here instead of passing on an
    // undamaged file.
    ASSERT_NE(at, std::string::npos);
    // Two bytes replace two bytes, so the lengths and positions of all other elements stay valid.
    bytes.replace(at + c.at, 2, c.bytes, 2);
    read_path = dir.write("damaged.dcm", bytes);
  }
  Kest_Image** list = Group_Fields_Pydicom_Read(read_path);
  ASSERT_NE(list, nullptr);
  const Kest_Image* r = list[0];
  int compared = 0;
  for (const Field& f : Fields) {
    const auto it = view.find(f.key);
    // The script need not print every key for every file. Skipped keys do not count towards the
    // least number checked below.
    if (it == view.end()) continue;
    ++compared;
    if (!f.number) {
      EXPECT_EQ(f.text(r), it->second) << f.key;
      continue;
    }
    const double want = std::strtod(it->second.c_str(), nullptr);
    // The tolerance is close to absolute near zero and relative for large values: 0.0001 at 0,
    // about 0.3 at 3000. It allows for the record's single-precision fields and the rounding of
    // printed decimals.
    EXPECT_NEAR(f.value(r), want, 1e-4 * (1 + std::fabs(want))) << f.key;
  }
  EXPECT_GE(compared, c.least);
  if (!c.pattern.empty()) {
    // Reading the right values is not enough for a damaged copy; the bad VR must also have been
    // reported.
    EXPECT_TRUE(sink_.contains(Flag_Error_Warning, "Unknown VR code"));
  }
  // Patient position from its code table.
  const std::string position = view.count("patient_position") ? view.at("patient_position") : "";
  // Both positions are supine and share posture 1; head first and feet first differ in the entry
  // code. Other positions are not checked here.
  if (position == "HFS") {
    EXPECT_EQ(r->g3.patient_posture, 1);
    EXPECT_EQ(r->g3.patient_entry, 0x10);
  } else if (position == "FFS") {
    EXPECT_EQ(r->g3.patient_posture, 1);
    EXPECT_EQ(r->g3.patient_entry, 0x20);
  }
  Kest_Image_Header_Free_List(nullptr, list);
}

// Gives one test per row, numbered from 0 in the order of the table.
INSTANTIATE_TEST_SUITE_P(Files, Pydicom_Fields, ::testing::ValuesIn(Field_Cases));

}  // namespace
