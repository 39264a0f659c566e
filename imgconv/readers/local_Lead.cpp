// LEAD Technologies optical scanner: a text header of three one-line tables
// (patient, exam, image) whose image table names the JPEG file, beside the
// header, that holds the scanned picture. The JPEG marker analysis gives the
// picture's geometry; the image reader decodes it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imgconv/core/image_names.h"
#include "imgconv/dicom/codecs.h"
#include "imgconv/readers/reader_companion.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/reader_lines.h"
#include "imgconv/readers/reader_whole.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/values.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/messages.h"

namespace {

constexpr char Lead_Module[] = "local_Lead";
// The limit goes to Reader_Next_Line; a line it finds too long is reported and ends the header
// read with 0, so a cut record is never parsed.
constexpr std::size_t Line_Limit = 255;
constexpr int Label = 24;

// The parser's state: None while it looks for a table title, otherwise the table whose record is
// expected on the next line.
enum class Table { None, Patient, Exam, Image };

// What the tables give besides the record's fields.
struct Tables {
  // These are numbers counted from 0, not counts: a complete patient record of 13 fields leaves
  // 12. The start value -1 means the table was not met, and adding 1 for the error message then
  // gives 0 fields.
  int patient = -1, exam = -1, image = -1;  // the last field number of each record met
  std::string image_file;
};

void Field_Line(Message_Owner window, int number, const char* label, const std::string& value) {
  Reader_List(window, "[%02d] %-*s" STYLE_BLUE "%s" STYLE_BLACK, number, Label, label, value.c_str());
}

// The three name fields build one name: each keeps the parts already there
// (the builder releases the old texts, so they are copied first).
void Name_Part(Kestrovane_Name* name, int part, const std::string& v) {
  auto text = [](const char* s) { return std::string(s != nullptr ? s : ""); };
  std::string parts[3] = {text(name->family), text(name->given), text(name->middle)};
  // Replaces one part and keeps the other two: with family "DOE" already stored, part 1 "JANE"
  // rebuilds the name from "DOE", "JANE" and a null middle part.
  parts[part] = v;
  auto or_null = [](const std::string& s) { return s.empty() ? nullptr : s.c_str(); };
  (void)Make_Kest_Name(name, or_null(parts[0]), or_null(parts[1]), or_null(parts[2]), nullptr, nullptr);
}

// The record's fields of one patient field. false after a memory report.
bool Patient_Field(Message_Owner window, Kest_Image* r, int k, const std::string& v) {
  // Indexed by field number, so the order must follow the fields of the record line; the bound 13
  // in the listing below has to change with the number of entries.
  static const char* const Labels[] = {"Patient ID:", "Patient last name:", "Patient first name:",
                                       "Patient mid. initials:", "priority:", "sex:", "SSN:", "Doctor's name:",
                                       "Doctor's phone num.:", "Patient's history:", "Patient date of birth:",
                                       "Hospital's phone num.:", "Hospital:"};
  // The priority legend is added to the listed text alone; v itself stays as read.
  Field_Line(window, k, k < 13 ? Labels[k] : "?", k == 4 ? v + " (0=normal,1=stat)" : v);
  switch (k) {
    case 0: return Reader_Fill_Text(&r->g3.patient_ID, v, "ima->g3.patient_ID");
    // Fields 1, 2 and 3 become parts 0, 1 and 2 of Name_Part: family, given, middle.
    case 1: case 2: case 3: Name_Part(&r->g3.patient_name, k - 1, v); return true;
    // v[0] is a real character because Record skips empty fields before calling here.
    case 5: r->g3.patient_sex = v[0]; return true;
    case 6: return Reader_Fill_Text(&r->g3.patient_other_ID, v, "ima->g3.patient_other_ID");
    // The whole text goes in as the first name part, unsplit, unlike the doctor and technician
    // names of the exam table, which are parsed from one string.
    case 7:
      (void)Make_Kest_Name(&r->g3.referring_physician_name, v.c_str(), nullptr, nullptr, nullptr, nullptr);
      return true;
    case 8: return Reader_Fill_Text(&r->g3.referring_physician_phone, v, "ima->g3.referring_physician_phone");
    case 9:
      // One field fills two places of the record; if the first fill fails the second is not tried
      // and the read ends.
      return Reader_Fill_Text(&r->g1.patient_comment, v, "ima->g1.patient_comment") &&
             Reader_Fill_Text(&r->g3.patient_history, v, "ima->g3.patient_history");
    // The birth date has a four-digit year, while the exam date below has two. The result is
    // ignored, so a date that cannot be converted does not stop the read.
    case 10: (void)Make_Kest_Date(&r->g3.patient_birth_date, v.c_str(), "mmddyyyy"); return true;
    case 12: return Reader_Fill_Text(&r->g3.hospital_name, v, "ima->g3.hospital_name");
    // Fields 4 and 11, and those past 12, are listed but not stored.
    default: return true;
  }
}

// Works as Patient_Field does, with false ending the read. Fields 5, 9, 10 and 11 are listed
// without being stored.
bool Exam_Field(Message_Owner window, Kest_Image* r, int k, const std::string& v) {
  static const char* const Labels[] = {"Exam ID:", "Exam type:", "Exam date:", "Exam time:", "Technician's name:",
                                       "?", "Ordering doctor:", "Ordering doc's phone:", "Disagnosis:", "Status:",
                                       "Patient ID:", "Image Path:"};
  Field_Line(window, k, k < 12 ? Labels[k] : "?", v);
  switch (k) {
    case 0: return Reader_Fill_Text(&r->g1.study_ID, v, "ima->g1.study_ID");
    case 1: return Reader_Fill_Text(&r->g1.study_comment, v, "ima->g1.study_comment");
    case 2: (void)Make_Kest_Date(&r->g1.study_date, v.c_str(), "mmddyy"); return true;
    case 3: (void)Make_Kest_Time(&r->g1.study_time, v.c_str(), "hhmmss"); return true;
    case 4: (void)Make_Kest_Name_From_Str(&r->g3.operator_name, v.c_str(), Name_Mode_Auto); return true;
    // This is the same record field that the patient table's field 7 writes, so the table that
    // comes later in the file has the last word on the name.
    case 6:
      (void)Make_Kest_Name_From_Str(&r->g3.referring_physician_name, v.c_str(), Name_Mode_Auto);
      return true;
    case 7: return Reader_Fill_Text(&r->g3.referring_physician_phone, v, "ima->g3.referring_physician_phone");
    case 8: return Reader_Fill_Text(&r->g3.diagnostic, v, "ima->g3.diagnostic");
    default: return true;
  }
}

bool Image_Field(Message_Owner window, Kest_Image* r, Tables* t, int k, const std::string& v) {
  const char* label = k == 0 ? "Patient ID:" : k == 1 ? "Exam ID:" : k == 2 ? "Image number:"
                      : k == 7 ? "Image file:" : "?";
  Field_Line(window, k, label, v);
  // Text that does not start with a number gives 0.
  if (k == 2) r->g1.image_num = static_cast<int32_t>(std::strtol(v.c_str(), nullptr, 10));
  // The name is only kept here; Lead_Read_Header looks for the file once all three tables have
  // proved complete.
  if (k == 7) t->image_file = v;
  return true;
}

// One record line: fields separated by '^', numbered from 0, each stripped
// of blanks; empty fields keep their number and are skipped. The number of
// the last field, or -2 after a memory report.
int Record(Message_Owner window, Kest_Image* r, Tables* t, Table table, const std::string& line) {
  const char* title = table == Table::Patient ? "------ ------ Patient Header ------ ------"
                      : table == Table::Exam  ? "------ ------ Exam Header ------ ------"
                                              : "------ ------ Image Header ------ ------";
  Reader_List_Title(window, title);
  int k = 0;
  // The end of line is tested after a field is handled, so the text behind the last '^' counts as
  // a field and k is not raised past it. "A^^C" handles field 0, skips the empty field 1, handles
  // field 2 and returns 2; an empty line returns 0.
  for (std::size_t start = 0;; ++k) {
    const std::size_t end = line.find('^', start);
    // Without a further '^', end is npos, and passing it as the length takes the rest of the line.
    const std::string v = Reader_Trimmed(line.substr(start, end == std::string::npos ? end : end - start));
    if (!v.empty()) {
      const bool kept = table == Table::Patient ? Patient_Field(window, r, k, v)
                        : table == Table::Exam  ? Exam_Field(window, r, k, v)
                                                : Image_Field(window, r, t, k, v);
      // -2 stays apart from -1, which in Tables means a table not met.
      if (!kept) return -2;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return k;
}

// The table parser. 1 when the three tables are complete.
int Lead_Read_Header_2(Message_Owner window, Reader_Input& input, Kest_Image* r, Tables* t) {
  Error_Fct(window, Level_Trace_3, "in Lead_Read_Header_2()");
  Reader_List_Title(window, "------ ------ LEAD Technologies Header ------ ------");
  Table next = Table::None;
  for (;;) {
    std::string line;
    const Header_Line got = Reader_Next_Line(input, Line_Limit, &line);
    if (got == Header_Line::Failed) return 0;
    if (got == Header_Line::Too_Long) {
      Reader_Report_Line_Too_Long(window, Line_Limit, line);
      return 0;
    }
    // Tested before the titles: the line right after a title is taken as its record whatever it
    // holds, even if it is empty or looks like another title.
    if (next != Table::None) {
      const int last = Record(window, r, t, next, line);
      if (last < -1) return 0;
      int& count = next == Table::Patient ? t->patient : next == Table::Exam ? t->exam : t->image;
      // A table that appears twice overwrites its number, so the last one decides whether the
      // header is complete.
      count = last;
      Error_Fct(window, Level_Trace_3,
                next == Table::Patient ? "nb_arg_patient = %d" : next == Table::Exam ? "nb_arg_exam = %d"
                                                                                   : "nb_arg_image = %d",
                last);
      // One record per title: the parser goes back to looking for titles, and lines that match
      // none of the three exactly are passed over.
      next = Table::None;
    } else if (line == "TABLE:PATIENT") {
      next = Table::Patient;
    } else if (line == "TABLE:EXAM") {
      next = Table::Exam;
    } else if (line == "TABLE:IMAGE") {
      next = Table::Image;
    }
    // Checked after the line is handled, so a record on the file's last line still counts.
    if (got == Header_Line::Last) break;
  }
  // The numbers must match exactly. An image record of 8 fields ends at 7, but a trailing '^' adds
  // an empty field 8 and the header is refused.
  if (t->patient == 12 && t->exam == 11 && t->image == 7) return 1;
  if (t->patient == 12 && t->exam == 11)
    Error_Fct(window, Flag_Error_Error, "    " STYLE_ERROR " No \"Image\" information in this file");
  else
    Error_Fct(window, Flag_Error_Error,
              "    " STYLE_ERROR " Incomplete LEAD tables: " STYLE_BLUE "%d" STYLE_BLACK " of 13 patient, " STYLE_BLUE
              "%d" STYLE_BLACK " of 12 exam and " STYLE_BLUE "%d" STYLE_BLACK " of 8 image fields",
              t->patient + 1, t->exam + 1, t->image + 1);
  return 0;
}

// The JPEG file named by the image table, beside the header. false after a
// message.
bool Jpeg_File(Message_Owner window, Kest_Image* r, const std::string& name, std::string* path) {
  // The path is also stored in the record, since Jpeg_Bytes opens r->file_data both here and at
  // the image read.
  return Reader_Companion_Beside(window, r, name, path) && Reader_Set_Data_File(r, *path);
}

// The whole JPEG file of the record.
bool Jpeg_Bytes(Message_Owner window, const Kest_Image* r, std::vector<uint8_t>* b) {
  Reader_Input jpeg(window, Lead_Module);
  return r->file_data != nullptr && jpeg.Open_File(r->file_data) && Reader_Read_Whole(jpeg, "ima_in", b);
}

}  // namespace

int Lead_Read_Header(Message_Owner window, Kest_Image* r) {
  Reader_Begin(window, r, "Lead_Read_Header", "SC", 0);
  if (!Reader_Fill_Text(&r->g4.sc.manufacturer, "LEAD Technologies", "ima->g4.sc.manufacturer")) return 0;
  r->g4.sc.conversion = 6;

  Reader_Input input(window, Lead_Module);
  Tables t;
  if (!input.Open(r) || !Lead_Read_Header_2(window, input, r, &t)) return 0;
  std::string path;
  std::vector<uint8_t> b;
  // The order matters: Jpeg_File sets the data file that Jpeg_Bytes then opens.
  if (!Jpeg_File(window, r, t.image_file, &path) || !Jpeg_Bytes(window, r, &b)) return 0;
  // Sizes are 32 bits from here on; cutting the buffer first keeps the cast below from wrapping to
  // a small number.
  if (b.size() > UINT32_MAX) b.resize(UINT32_MAX);
  // Size and offset describe the JPEG file, not the text header: the stream is the whole file,
  // from byte 0.
  r->file_size = static_cast<uint32_t>(b.size());
  r->pixel_offset = 0;
  // The kind is kept without a check here; JPEG_Store_Stream picks the decoder by it and refuses
  // those the image read does not allow.
  r->g2.compression = JPEG_Analyse_Header(b.data(), r->file_size, r);

  const char* comment = r->g1.image_comment;
  // A version already present is kept. Otherwise the comment from its first 'V' to its end is
  // taken: "Scan V2.1" would give "V2.1".
  if (comment != nullptr && (r->g4.sc.software_version == nullptr || r->g4.sc.software_version[0] == '\0'))
    if (const char* v = std::strchr(comment, 'V'))
      if (!Reader_Fill_Text(&r->g4.sc.software_version, v, "ima->g4.sc.software_version")) return 0;
  return 1;
}

// Needs the record as Lead_Read_Header left it, with the data file, geometry and compression kind
// set; the JPEG file is read again because its bytes are not kept between the two calls.
int Lead_Read_Image(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_2, "in Lead_Read_Image()");
  std::vector<uint8_t> b;
  if (!Jpeg_Bytes(window, r, &b)) return 0;
  if (b.size() > UINT32_MAX) b.resize(UINT32_MAX);
  // The scanner's pictures are grey: colour and JPEG 2000 kinds are not read here.
  return JPEG_Store_Stream(window, r, b.data(), static_cast<uint32_t>(b.size()),
                           JPEG_Decode_Lossless | JPEG_Decode_Grey);
}
