// Siemens RDA MR spectroscopy files: "key: value" lines between the begin
// and end marker lines, then the spectrum as little-endian complex doubles.
// The record carries the spectrum and no image (its format keeps the
// no-image bit), so the core reads no pixels for it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/reader_lines.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/fields.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/trace_scope.h"

namespace {

// Reads a text header line by line into one record, then the complex points that follow into three
// float arrays. Siemens_RDA_Read_Header makes sure the record has a spectrum entry and opens the
// input; Siemens_RDA_Read_Header_2 splits the lines and hands each pair to Apply. The same input
// then goes on to RDA_Read_Spectrum, which relies on the position where the header loop stopped.
// The number of points travels between the two in Rda_Work, because it can be checked only once
// the header's end is known.
constexpr char Siemens_RDA_Module[] = "local_Siemens_RDA";
constexpr std::size_t Line_Limit = 259;
// Two 8-byte doubles per point, the real part first.
constexpr std::size_t Point_Bytes = 16;
constexpr uint16_t Spectrum_Kind = 256;

// atoi skips leading blanks and gives 0 for text without digits, so callers can pass the value
// untrimmed. Real behaves the same way.
int Integer(const std::string& v) { return std::atoi(v.c_str()); }
float Real(const std::string& v) { return static_cast<float>(std::atof(v.c_str())); }

// The value without the blanks the writer puts after the colon.
std::string Word(const std::string& v) {
  // Only leading blanks and tabs go, trailing ones stay. A value of nothing but blanks becomes
  // empty, so callers must check before taking a character.
  const std::size_t at = v.find_first_not_of(" \t");
  return at == std::string::npos ? std::string() : v.substr(at);
}

// "035Y": the number into the years, months or days its fourth character
// names.
void Age(const std::string& value, Kest_Image_G3& g3) {
  const std::string v = Word(value);
  // The unit is the fourth character, so a shorter value is ignored. In "035Y" the number stops at
  // the letter and gives 35 years; the months and days fields are left as they were.
  if (v.size() < 4) return;
  const int n = Integer(v);
  switch (v[3]) {
    case 'Y': case 'y': g3.patient_age_years = static_cast<int16_t>(n); break;
    case 'M': case 'm': g3.patient_age_months = static_cast<int16_t>(n); break;
    case 'D': case 'd': g3.patient_age_days = static_cast<int16_t>(n); break;
    default: break;
  }
}

// "HFS": head or feet first, then supine, prone or decubitus.
void Position(const std::string& value, Kest_Image_G3& g3) {
  const std::string v = Word(value);
  // Set before the length check, so even a short value decides the entry: anything that doesn't
  // begin with 'F', including an empty value, gives 16. "HFS" gives 16 with posture 1, "FFP" gives
  // 32 with posture 2.
  g3.patient_entry = !v.empty() && v[0] == 'F' ? 32 : 16;
  if (v.size() < 3) return;
  switch (v[2]) {
    case 'S': g3.patient_posture = 1; break;
    case 'P': g3.patient_posture = 2; break;
    case 'L': g3.patient_posture = 3; break;
    case 'R': g3.patient_posture = 4; break;
    default: break;
  }
}

// The spectrum's own values: the number of points is kept aside until the
// bytes are known to hold them.
struct Rda_Work {
  // Stays 0 if the header has no VectorSize, which leads to a spectrum without points and no
  // failure.
  uint64_t points = 0;
};

// One key and its value. false after a memory report.
bool Apply(const std::string& key, const std::string& value, Kest_Image* r, Rda_Work* w) {
  Kest_Image_G1& g1 = r->g1;
  Kest_Image_G3& g3 = r->g3;
  Kest_Image_MR& mr = r->g4.mr;
  Kest_Image_Spectro& sp = r->g4.spectro;
  const std::string word = Word(value);
  // Text fields get the value as read, while dates and times are parsed from the trimmed word
  // against a fixed pattern. Only a text failure reaches the caller; a malformed date is ignored.
  auto text = [&](char** field, const char* var) { return Reader_Fill_Text(field, value, var); };
  auto date = [&](Kestrovane_Date* d) { (void)Make_Kest_Date(d, word.c_str(), "yyyymmdd"); };
  auto time = [&](Kestrovane_Time* t) { (void)Make_Kest_Time(t, word.c_str(), "hhmmss.ffffff"); };
  // Keys must match exactly, and a key without a branch is skipped and counts as success. Several
  // values go to both the MR and the spectro part, so a change to one usually needs the other.
  // PixelSpacing3D and SliceThickness share one field, so the later line wins. DwellTime is
  // divided by 1000: 250 is stored as 0.25.
  if (key == "PatientName") (void)Make_Kest_Name_From_Str(&g3.patient_name, word.c_str(), Name_Mode_Auto);
  else if (key == "PatientID") return text(&g3.patient_ID, "ima->g3.patient_ID");
  else if (key == "PatientSex") g3.patient_sex = word.empty() ? '\0' : word[0];
  else if (key == "PatientBirthDate") date(&g3.patient_birth_date);
  else if (key == "StudyDate") date(&g1.study_date);
  else if (key == "StudyTime") time(&g1.study_time);
  else if (key == "StudyDescription") return text(&g1.study_comment, "ima->g1.study_comment");
  else if (key == "PatientAge") Age(value, g3);
  else if (key == "PatientWeight") g3.patient_weight = Real(value);
  else if (key == "SeriesDate") date(&g1.series_date);
  else if (key == "SeriesTime") time(&g1.series_time);
  else if (key == "SeriesDescription")
    return text(&g1.series_comment, "ima->g1.series_comment") && text(&sp.name, "spectro->name");
  else if (key == "PatientPosition") Position(value, g3);
  else if (key == "SeriesNumber") g1.series_num = Integer(value);
  else if (key == "InstitutionName") return text(&g3.hospital_name, "ima->g3.hospital_name");
  else if (key == "ModelName") return text(&r->g4.model, "ima->g4.model");
  else if (key == "SoftwareVersion") return text(&r->g4.software_version, "ima->g4.software_version");
  else if (key == "InstanceDate") date(&g1.image_date);
  else if (key == "InstanceTime") time(&g1.image_time);
  else if (key == "InstanceNumber") g1.image_num = Integer(value);
  else if (key == "InstanceComments") return text(&g1.image_comment, "ima->g1.image_comment");
  else if (key == "AcquisitionNumber") g1.acquisition_num = Integer(value);
  else if (key == "SequenceName")
    return text(&mr.pulse_seq, "ima->g4.mr.pulse_seq") && text(&sp.pulse_seq, "spectro->pulse_seq");
  else if (key == "TR") mr.TR = sp.TR = Real(value);
  else if (key == "TE") mr.TE = sp.TE = Real(value);
  else if (key == "TI") mr.TI = sp.TI = Real(value);
  else if (key == "DwellTime") sp.dwell_time = static_cast<float>(std::atof(value.c_str()) / 1000.0);
  else if (key == "EchoNumber") mr.echo_num = static_cast<int16_t>(Integer(value));
  else if (key == "NumberOfAverages") mr.nex = sp.averages = Real(value);
  else if (key == "MRFrequency") mr.frequency = sp.frequency = Real(value);
  else if (key == "Nucleus")
    return text(&mr.imaging_nucleus, "ima->g4.mr.imaging_nucleus") && text(&sp.nucleus, "spectro->nucleus");
  else if (key == "MagneticFieldStrength") mr.field_strength = sp.field_strength = Real(value);
  else if (key == "NumOfPhaseEncodingSteps") mr.nb_phase_steps = static_cast<int16_t>(Integer(value));
  else if (key == "FlipAngle") mr.flip_angle = Real(value);
  else if (key == "VectorSize") {
    const long long n = std::atoll(value.c_str());
    // A negative count is taken as 0, because the cast would turn it into a huge unsigned number.
    w->points = n < 0 ? 0 : static_cast<uint64_t>(n);
  } else if (key == "CSIMatrixSize[0]") sp.matrix[3] = static_cast<int16_t>(Integer(value));
  else if (key == "CSIMatrixSize[1]") sp.matrix[2] = static_cast<int16_t>(Integer(value));
  else if (key == "TransmitCoil") return text(&mr.transmitting_coil, "ima->g4.mr.transmitting_coil");
  else if (key == "VOIPositionSag") sp.voi_pos[0] = Real(value);
  else if (key == "VOIPositionCor") sp.voi_pos[1] = Real(value);
  else if (key == "VOIPositionTra") sp.voi_pos[2] = Real(value);
  else if (key == "PixelSpacingRow") sp.spacing[0] = Real(value);
  else if (key == "PixelSpacingCol") sp.spacing[1] = Real(value);
  else if (key == "PixelSpacing3D" || key == "SliceThickness") sp.thickness = Real(value);
  return true;
}

// Five characters are enough to tell the markers apart: ">>> B" against ">>> E". A line shorter
// than that never matches.
bool Starts_Like(const std::string& line, const char* marker) { return line.compare(0, 5, marker, 5) == 0; }

// Returns 1 once the header has ended, with the input just past the last line read, and 0 after a
// read or memory failure.
int Siemens_RDA_Read_Header_2(Message_Owner window, Reader_Input& input, Kest_Image* r, Rda_Work* w) {
  Error_Fct(window, Level_Trace_3, "in Siemens_RDA_Read_Header_2()");
  r->g2.pix_samples = 1;
  Reader_List_Title(window, "------ ------ Siemens RDA Header ------ ------");
  std::string line;
  for (;;) {
    const Header_Line got = Reader_Header_Line(input, Line_Limit, &line);
    if (got == Header_Line::Failed) return 0;
    // The begin marker has to be recognised first: it contains no colon, and the test below would
    // take it for the end of the header.
    if (!Starts_Like(line, ">>> Begin of header <<<")) {
      const std::size_t colon = line.find(':');
      // A line without a colon ends the header just like the end marker, and so does an empty
      // line. The bytes after it are then taken as the spectrum.
      if (Starts_Like(line, ">>> End of header <<<") || colon == std::string::npos) return 1;
      // Splits at the first colon only, so a value may contain further colons.
      const std::string key = line.substr(0, colon), value = line.substr(colon + 1);
      Reader_List(window, STYLE_BLACK "%25s : " STYLE_BLUE "%s", key.c_str(), value.c_str());
      if (!Apply(key, value, r, w)) return 0;
    }
    // Tested after the line has been applied, so a key on the very last line still counts.
    if (got == Header_Line::Last) return 1;
  }
}

// The arrays start zeroed. Null means the failure has already been reported, so the caller only
// has to return.
float* New_Floats(std::size_t n, const char* var) {
  auto* f = static_cast<float*>(std::calloc(n, sizeof(float)));
  if (f == nullptr) MEMORY_ERROR_CALLOC(var, n, sizeof(float));
  return f;
}

// The spectrum after the header: its points are first checked against the
// bytes left, so a damaged count cannot size an allocation.
int RDA_Read_Spectrum(Message_Owner window, Reader_Input& input, Kest_Image* r, uint64_t points) {
  Error_Fct(window, Level_Trace_3, "in RDA_Read_Spectrum()");
  Spectro_Data& d = r->g4.spectro.data[0];
  const uint64_t left = input.size() - input.Tell();
  // Dividing the bytes left avoids the overflow that multiplying an unchecked count could cause.
  // With 8192 bytes left, up to 512 points pass.
  if (points > left / Point_Bytes) {
    Reader_Report_End_Of_File(window, Siemens_RDA_Module, __LINE__, left, points * Point_Bytes, input.name());
    return 0;
  }
  d.nb_points = static_cast<uint32_t>(points);
  if (!Reader_Replace_Text(&d.title_x, "Time", "spectro->data[0].title_x") ||
      !Reader_Replace_Text(&d.title_y, "Amplitude", "spectro->data[0].title_y") ||
      !Reader_Replace_Text(&d.title_i, "Phase", "spectro->data[0].title_i"))
    return 0;
  // An empty spectrum is a success with titles but no arrays. Leaving here also keeps calloc from
  // being asked for 0 elements, where a null result would look like a memory failure.
  if (points == 0) return 1;
  std::vector<uint8_t> bytes(points * Point_Bytes);
  if (!input.Read(bytes.data(), bytes.size())) return 0;
  // Each array is requested only if the one before it succeeded, so testing the last pointer
  // covers all three. They belong to the record, and those already allocated stay there on
  // failure.
  d.x = New_Floats(points, "spectro->data[0].x");
  d.y = d.x != nullptr ? New_Floats(points, "spectro->data[0].y") : nullptr;
  d.i = d.y != nullptr ? New_Floats(points, "spectro->data[0].i") : nullptr;
  if (d.i == nullptr) return 0;
  // Looked up once before the loop, so untraced reads don't pay for it at each point.
  const bool traced = Trace_Level_Here() >= Level_Trace;
  for (uint64_t k = 0; k < points; ++k) {
    // Point k starts at byte k * 16 and its second double 8 bytes later: for k = 2 that is 32 and
    // 40. The values are narrowed to float for the record, while the trace prints the full
    // doubles.
    const double re = Get_Double(0, &bytes[k * Point_Bytes]);
    const double im = Get_Double(0, &bytes[k * Point_Bytes + 8]);
    // The x value is the point number itself, counted from 0; the dwell time isn't applied to it.
    d.x[k] = static_cast<float>(k);
    d.y[k] = static_cast<float>(re);
    d.i[k] = static_cast<float>(im);
    if (traced) Error_Fct(window, Level_Trace, "[%d] = %12.2f %12.2f", static_cast<int>(k), re, im);
  }
  return 1;
}

}  // namespace

// Returns 1 on success and 0 on failure.
int Siemens_RDA_Read_Header(Message_Owner window, Kest_Image* r) {
  Reader_Begin(window, r, "Siemens_RDA_Read_Header", "MR", 0);
  // The record keeps its own id, marked as holding no image.
  r->format = Image_Format_Mark_No_Image(Image_Format_Base(r->format));
  r->g2.pix_samples = 1;
  r->flags |= SLICE_ORG_CENTER_HORIZ | SLICE_ORG_CENTER_VERT;
  if (!Reader_Fill_Text(&r->g4.manufacturer, "SIEMENS", "ima->g4.manufacturer")) return 0;
  Kest_Image_Spectro& sp = r->g4.spectro;
  // An existing spectrum array is reused and its count left alone. After this step data[0] exists,
  // which RDA_Read_Spectrum takes for granted.
  if (sp.data == nullptr) {
    sp.data = static_cast<Spectro_Data*>(std::calloc(1, sizeof(Spectro_Data)));
    if (sp.data == nullptr) {
      MEMORY_ERROR_CALLOC("spectro->data", 1, sizeof(Spectro_Data));
      return 0;
    }
    sp.nb_data = 1;
  }
  sp.data[0].kind = Spectrum_Kind;
  Reader_Input input(window, Siemens_RDA_Module);
  if (!input.Open(r)) return 0;
  Rda_Work w;
  // Must come before the spectrum is read: it supplies the point count and leaves the input at the
  // first data byte.
  if (Siemens_RDA_Read_Header_2(window, input, r, &w) == 0) return 0;
  return RDA_Read_Spectrum(window, input, r, w.points);
}
