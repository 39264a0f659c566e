// The DSR header: frame timing, patient, protocol and calibration of a DSR
// clip from its private record into the image record, with the listing of
// everything the record holds.
//
// Texts of the record are stored as they are (an empty one leaves its field
// NULL); only the protocol's comments lose their blanks. A line the record
// does not have leaves its fields alone.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "imgconv/core/image_names.h"
#include "imgconv/core/read_texts.h"
#include "imgconv/readers/dsr_colormaps.h"
#include "imgconv/readers/dsr_names.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/tiff_dsr.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

namespace {

// Copies a decoded DSR record into the image record and lists it in the same pass, one group of
// tags after another. TIFF_Read_DSR drives the helpers; those that store texts or allocate return
// false when memory runs out, and it then stops with 0, leaving what was already stored. The order
// matters for the study ID, which takes the first usable text offered: the application
// description, then the protocol's study. Measurements and calibration come last, and their
// results do not affect the outcome.
constexpr char TIFF_dsr_Module[] = "local_TIFF_dsr";

constexpr char Banner[] = STYLE_BLACK "------ ------ DSR header ------ ------" STYLE_BLUE;
constexpr char Frame_Line[] = STYLE_BLUE "(33783) " STYLE_BLACK "timings for frame[%d]:    " STYLE_BLUE
                              " start:%-4d msec duration:%-4d msec (%08x %08x)";
constexpr char Angle_Line[] = STYLE_BLUE "(265) " STYLE_BLACK "Angle for frame[%d]:        " STYLE_BLUE " %-.2f";
constexpr char Angles_Line[] = STYLE_BLUE "(265) " STYLE_BLACK "Angle for frame[0 to %2d]:        " STYLE_BLUE
                               " %-.2f";
constexpr char Invalid[] = "INVALID VALUE";
constexpr char Measurements_Present[] = "Measurements data present!";
constexpr char Calibration_Present[] = "Calibration data present!";

// The protocol texts and their joined form are kept to this many
// characters: longer texts are cut.
constexpr std::size_t Protocol_Max = 255;

// The value column of the listing: "(tag) " and the label take 33 columns,
// so the values of main-directory and sub-directory tags line up.
constexpr int Value_Column = 33;

// Declared apart from the definition because GCC does not accept an attribute in this position on
// a definition. With it the compiler checks the arguments from the fifth on against the format in
// the fourth.
void Tag_Line(Message_Owner window, int tag, const char* label, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

void Tag_Line(Message_Owner window, int tag, const char* label, const char* format, ...) {
  // Nothing is formatted when the listing is off, so callers need not test for it themselves.
  if (!Reader_Listing_On()) return;
  char head[16];
  // The length of the tag decides how much room the label gets. "(256) " takes 6 columns and
  // leaves 27, "(33781) " takes 8 and leaves 25, so both values start in the same column.
  const int used = std::snprintf(head, sizeof head, "(%d) ", tag);
  char prefix[128];
  // The width pads but does not cut, so a label that is too long moves its value to the right. The
  // buffer size is what limits the prefix.
  std::snprintf(prefix, sizeof prefix, STYLE_BLUE "%s" STYLE_BLACK "%-*s" STYLE_BLUE " ", head, Value_Column - used,
                label);
  va_list args;
  va_start(args, format);
  Reader_List_V(window, prefix, format, args);
  va_end(args);
}

// A coded value by its name, or the listing's INVALID form.
void Coded_Line(Message_Owner window, int tag, const char* label, const char* name) {
  Tag_Line(window, tag, label, "%s", name != nullptr ? name : Invalid);
}

// Always returns false, so that a caller can trace the failure and return it in one expression.
// The line number is that of the call: texts stored through the `set` lambda of Patient_Info all
// report the same line, whichever field failed.
bool Memory_Failed(Message_Owner window, int line) {
  Error_Fct(window, Level_Trace, read_text::Trace_Site, TIFF_dsr_Module, line);
  return false;
}

// Keeps an absent text (NULL) apart from a present but empty one. The pointer refers into the
// optional, so it must not outlive it; passing a temporary would leave it dangling.
const std::string* Present(const std::optional<std::string>& text) { return text ? &*text : nullptr; }

// A study ID must read as one: no control character, and more than blanks.
bool Usable_Study_ID(const std::string& text) {
  // The cast matters where char is signed: a byte such as 0xE9 would be negative there and pass
  // for a control character. With it, bytes from 0x80 up are accepted.
  const bool printable =
      std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
  return printable && !Reader_Trimmed(text).empty();
}

// The first usable text wins, as a study ID already set is never replaced. An absent or unusable
// text is skipped and returns true; false means only that memory ran out.
bool Take_Study_ID(Message_Owner window, Kest_Image* r, const std::string* text) {
  if (r->g1.study_ID != nullptr || text == nullptr || !Usable_Study_ID(*text)) return true;
  return Reader_Set_Text(&r->g1.study_ID, *text, "ima->g1.study_ID") || Memory_Failed(window, __LINE__);
}

// ---------------------------------------------------------------------------

bool Frame_Times(Message_Owner window, Kest_Image* r, const DSR_Record& dsr) {
  // Lists each timing entry, numbered from 1, even those beyond the frame count that are not
  // stored below.
  for (std::size_t k = 0; k < dsr.frame_timing.size(); ++k) {
    const DSR_Frame_Timing& f = dsr.frame_timing[k];
    Reader_List(window, Frame_Line, static_cast<int>(k + 1), f.start, f.duration, f.even_offset, f.odd_offset);
  }
  // Without timings or frames a frame time vector from elsewhere is kept.
  if (dsr.frame_timing.empty() || dsr.nb_frame == 0) return true;
  // One entry per frame of the clip (the frame count of the record), even
  // when the timing tag held fewer: the frames it did not time get 0.
  const std::size_t n = dsr.nb_frame;
  std::free(r->g1.frame_time_vector);
  // Zeroed memory supplies the 0 of the first frame and of the frames without timing. If the
  // allocation fails the field is NULL and does not point at the freed vector.
  r->g1.frame_time_vector = static_cast<float*>(std::calloc(n, sizeof(float)));
  if (r->g1.frame_time_vector == nullptr) {
    MEMORY_ERROR_CALLOC("ima->g1.frame_time_vector", n, sizeof(float));
    return Memory_Failed(window, __LINE__);
  }
  // Bounded by both the frame count and the timings, so the loop overruns neither array.
  const std::size_t timed = std::min(n, dsr.frame_timing.size());
  double total = 0;
  for (std::size_t k = 1; k < timed; ++k) {
    // An entry holds the time from the previous frame to this one, hence the duration of frame k -
    // 1. With five frames and durations 30, 40 and 50 the vector is 0, 30, 40, 0, 0; the last
    // duration is not used.
    r->g1.frame_time_vector[k] = dsr.frame_timing[k - 1].duration;
    total += dsr.frame_timing[k - 1].duration;
  }
  // The mean of the intervals summed above, (30 + 40) / 2 = 35 in that example. Fewer than two
  // timed frames give no interval, and the test avoids a division by zero.
  if (timed >= 2) r->g1.frame_time = static_cast<float>(total / static_cast<double>(timed - 1));
  return true;
}

// The colour-map bytes: under tag 33789 the map, colorization, green tag
// (when present) and threshold; under tag 262 bytes 0 to 8, each when
// present.
void List_Color_Map(Message_Owner window, int tag, const std::array<uint8_t, 11>& m, bool all_bytes) {
  constexpr uint8_t Absent = 0xFF;
  // In the short form this holds for every byte, so a byte of 0xFF is still listed there. The
  // green tag below has its own test and is left out when absent in both forms.
  auto shown = [&](int byte) { return !all_bytes || m[static_cast<std::size_t>(byte)] != Absent; };
  if (shown(DSR_Map_Code)) Tag_Line(window, tag, "Color Map:", "%s", DSR_Colormap_Name(m[DSR_Map_Code]).c_str());
  if (shown(DSR_Colorization)) Tag_Line(window, tag, "Colorization:", "%s", dsr_names::Colorization(m[DSR_Colorization]));
  if (m[DSR_Green_Tag] != Absent) Tag_Line(window, tag, "Green Tag:", "%d", m[DSR_Green_Tag]);
  if (shown(DSR_Threshold))
    Coded_Line(window, tag, "Threshold:", Reader_Name_Of(dsr_names::Threshold, m[DSR_Threshold]));
  if (!all_bytes) return;
  const std::pair<int, const char*> more[] = {{DSR_Second_Green_Tag, "Second Green Tag:"},
                                              {DSR_Angio_Background, "Angio Background:"},
                                              {DSR_Angio_Threshold, "Angio Threshold:"},
                                              {DSR_Ck_Start_Frame, "CK Start Frame:"},
                                              {DSR_Ck_Duration, "CK Duration:"}};
  for (const auto& [byte, label] : more)
    if (shown(byte)) Tag_Line(window, tag, label, "%d", m[static_cast<std::size_t>(byte)]);
}

// Patient info lines 1 to 10.
bool Patient_Info(Message_Owner window, Kest_Image* r, const DSR_Record& dsr) {
  static constexpr const char* Labels[10] = {"ID",         "Last Name",  "First Name", "Middle Name",
                                             "Physician",  "Indication", "Location",   "Misc",
                                             "Sonographer", "Birth Date"};
  // The lines are listed before any is stored, so the listing of this group is complete even when
  // a store fails.
  for (int i = 0; i < 10; ++i) {
    if (const std::string* line = Present(dsr.patient_info[static_cast<std::size_t>(i)])) {
      const std::string label = std::string("Patient Info: ") + Labels[i];
      Tag_Line(window, 256, label.c_str(), "%-s", line->c_str());
    }
  }
  // Takes line numbers from 1, as the calls below do: line(1) is patient_info[0].
  auto line = [&](int n) { return Present(dsr.patient_info[static_cast<std::size_t>(n - 1)]); };
  // A missing line is a success that leaves its field alone. Only a failed store returns false.
  auto set = [&](char** field, int n, const char* var) {
    const std::string* text = line(n);
    return text == nullptr || Reader_Set_Text(field, *text, var) || Memory_Failed(window, __LINE__);
  };
  // Building a name is best effort, its result is ignored.
  auto name = [&](Kestrovane_Name* field, int n) {
    if (const std::string* text = line(n)) (void)Make_Kest_Name_From_Str(field, text->c_str(), Name_Mode_Auto);
  };
  if (!set(&r->g3.patient_ID, 1, "ima->g3.patient_ID")) return false;
  // The name is built from its three lines together; a record without any
  // of them keeps the name the file's other tags gave.
  if (line(2) != nullptr || line(3) != nullptr || line(4) != nullptr) {
    // Missing parts become empty strings, so a record with only a last name still builds a name.
    // That replaces the whole earlier name.
    auto part = [&](int n) { return line(n) != nullptr ? line(n)->c_str() : ""; };
    (void)Make_Kest_Name(&r->g3.patient_name, part(2), part(3), part(4), nullptr, nullptr);
  }
  if (!set(&r->g3.comments[3], 5, "ima->g3.comments[3]")) return false;
  name(&r->g3.physician_name, 5);
  if (!set(&r->g3.comments[4], 6, "ima->g3.comments[4]")) return false;
  if (!set(&r->g3.comments[7], 7, "ima->g3.comments[7]")) return false;
  if (!set(&r->g3.hospital_name, 7, "ima->g3.hospital_name")) return false;
  if (!set(&r->g3.comments[5], 8, "ima->g3.comments[5]")) return false;
  if (!set(&r->g3.comments[8], 9, "ima->g3.comments[8]")) return false;
  name(&r->g3.radiologist_name, 9);
  if (!set(&r->g3.comments[6], 10, "ima->g3.comments[6]")) return false;
  // The date is read as month, day, year. The text itself is already in comments[6], whatever
  // comes of the conversion.
  if (const std::string* birth = line(10)) (void)Make_Kest_Date(&r->g3.patient_birth_date, birth->c_str(), "mm/dd/yyyy");
  return true;
}

// Age, height, weight, heart rate and gender; a value of 0 is absent.
void Patient_Stats(Message_Owner window, Kest_Image* r, const DSR_Record& dsr) {
  const auto& s = dsr.patient_stats;
  // Age, height and weight are each followed by their unit code; heart rate and gender stand
  // alone.
  const int age = s[0], age_unit = s[1], height = s[2], height_unit = s[3];
  const int weight = s[4], weight_unit = s[5], heart_rate = s[6], gender = s[7];
  if (age != 0) {
    static constexpr const char* Units[] = {"years", "months", "days", "hours"};
    // Only the field of the given unit is set: an age of 18 in months goes to patient_age_months
    // and is not turned into years. Hours have no field and are just listed.
    int16_t* field[] = {&r->g3.patient_age_years, &r->g3.patient_age_months, &r->g3.patient_age_days, nullptr};
    if (age_unit >= 0 && age_unit <= 3) {
      if (field[age_unit] != nullptr) *field[age_unit] = static_cast<int16_t>(age);
      Tag_Line(window, 257, "Patient Stats: Age", "%-d %s", age, Units[age_unit]);
    } else {
      Tag_Line(window, 257, "Patient Stats: Age", "%-d %s", age, Invalid);
    }
  }
  if (height != 0) {
    static constexpr double Metres[] = {0.0254, 0.01, 0.001, 0.0001};
    // Converts to metres: 70 with unit 0 (inches) gives 1.778, and 17780 with unit 3 (tenths of a
    // millimetre) gives the same. An unknown unit leaves the size as it was.
    if (height_unit >= 0 && height_unit <= 3) r->g3.patient_size = static_cast<float>(height * Metres[height_unit]);
    switch (height_unit) {
      case 0: Tag_Line(window, 257, "Patient Stats: Height", "%-d inches", height); break;
      case 1: Tag_Line(window, 257, "Patient Stats: Height", "%-d cm", height); break;
      case 2: Tag_Line(window, 257, "Patient Stats: Height", "%-d mm", height); break;
      case 3: Tag_Line(window, 257, "Patient Stats: Height", "%-.1f mm", height * 0.1); break;
      default: Tag_Line(window, 257, "Patient Stats: Height", "%-d %s", height, Invalid); break;
    }
  }
  if (weight != 0) {
    static constexpr double Kilograms[] = {0.45359236, 1.0, 0.1, 0.01};
    // Cleared first, so a weight with an unknown unit ends as 0 and not as an earlier value.
    // Height differs here, as it keeps what it had.
    r->g3.patient_weight = 0;
    // Converts to kilograms: 154 with unit 0 (pounds) gives about 69.85, and 7000 with unit 3
    // (steps of 10 g) gives 70, listed as 70000 g.
    if (weight_unit >= 0 && weight_unit <= 3) r->g3.patient_weight = static_cast<float>(weight * Kilograms[weight_unit]);
    switch (weight_unit) {
      case 0: Tag_Line(window, 257, "Patient Stats: Weight", "%-d lb", weight); break;
      case 1: Tag_Line(window, 257, "Patient Stats: Weight", "%-d Kg", weight); break;
      case 2: Tag_Line(window, 257, "Patient Stats: Weight", "%-.2f Kg", weight * 0.1); break;
      case 3: Tag_Line(window, 257, "Patient Stats: Weight", "%d g", weight * 10); break;
      default: Tag_Line(window, 257, "Patient Stats: Weight", "%-d %s", weight, Invalid); break;
    }
  }
  if (heart_rate != 0) {
    r->g3.heart_rate = static_cast<uint16_t>(heart_rate);
    Tag_Line(window, 257, "Patient Stats: Heart Rate", "%-d bpm", heart_rate);
  }
  if (gender != 0) {
    // Codes other than 1 to 3 are stored as '?'. Code 0 never gets here, so it keeps the sex
    // already known.
    r->g3.patient_sex = gender == 1 ? 'M' : gender == 2 ? 'F' : gender == 3 ? 'O' : '?';
    Tag_Line(window, 257, "Patient Stats: Gender", "%c", r->g3.patient_sex);
  }
}

// A protocol text cut to what the joined form keeps.
std::optional<std::string> Cut(const std::optional<std::string>& text) {
  // An absent text stays absent and does not turn into an empty one, because the tests in Protocol
  // depend on the difference.
  if (!text) return std::nullopt;
  return text->substr(0, Protocol_Max);
}

bool Comment(Message_Owner window, char** field, const std::optional<std::string>& text, const char* var) {
  if (!text) return true;
  // The blanks are stripped from a copy, so the record's text stays as it is for the listing and
  // the joined protocol.
  std::string copy = *text;
  const char* stripped = Str_Strip_Spaces(copy.data());
  return Reader_Set_Text(field, stripped, var) || Memory_Failed(window, __LINE__);
}

bool Protocol(Message_Owner window, Kest_Image* r, const DSR_Record& dsr) {
  const std::optional<std::string> study = Cut(dsr.protocol[0]), stage = Cut(dsr.protocol[1]),
                                   view = Cut(dsr.protocol[2]);
  if (study || stage) {
    // Cut again after joining, since two full texts and the blank would make 511 characters. A
    // study of 200 characters leaves room for the blank and the first 54 of the stage.
    const std::string joined = (study.value_or("") + " " + stage.value_or("")).substr(0, Protocol_Max);
    if (!Reader_Set_Text(&r->g4.scan_protocol, joined, "ima->g4.scan_protocol")) return Memory_Failed(window, __LINE__);
  }
  if (!Comment(window, &r->g1.study_comment, study, "ima->g1.study_comment")) return false;
  // Has an effect only when the application description, offered earlier by TIFF_Read_DSR, gave no
  // study ID. The text offered is the cut one, not the stripped comment.
  if (!Take_Study_ID(window, r, Present(study))) return false;
  if (!Comment(window, &r->g1.series_comment, stage, "ima->g1.series_comment")) return false;
  if (!Comment(window, &r->g1.image_comment, view, "ima->g1.image_comment")) return false;
  // The lines come after all the stores, so a failure above returns without listing the protocol.
  // They show the cut texts.
  if (study) Tag_Line(window, 260, "Protocol: Study", "%-s", study->c_str());
  if (stage) Tag_Line(window, 260, "Protocol: Stage", "%-s", stage->c_str());
  if (view) Tag_Line(window, 260, "Protocol: View", "%-s", view->c_str());
  static constexpr const char* Numbers[] = {"Number of Stages:", "Stage Number:", "Number of Views:", "View Number:"};
  // A number of 0 is taken as absent. These four are listed and not stored.
  for (std::size_t i = 0; i < 4; ++i)
    if (dsr.protocol_numbers[i] != 0) Tag_Line(window, 261, Numbers[i], "%-d", dsr.protocol_numbers[i]);
  return true;
}

// Needs at least one angle, because it reads the first element; the caller checks for that.
void List_Angles(Message_Owner window, const std::vector<int16_t>& angles) {
  // Angles are stored in sixteenths of a degree: 720 is listed as 45.00.
  constexpr double Degrees_Per_Step = 0.0625;
  // Equal angles share one line that covers frame 0 to the last index. When all are 0 nothing is
  // listed.
  const bool same = std::all_of(angles.begin(), angles.end(), [&](int16_t a) { return a == angles.front(); });
  if (same) {
    if (angles.front() != 0)
      Reader_List(window, Angles_Line, static_cast<int>(angles.size()) - 1, angles.front() * Degrees_Per_Step);
    return;
  }
  // Frames count from 0 here, unlike in the timing lines. Zero angles are skipped, but the others
  // keep their own frame index.
  for (std::size_t k = 0; k < angles.size(); ++k)
    if (angles[k] != 0) Reader_List(window, Angle_Line, static_cast<int>(k), angles[k] * Degrees_Per_Step);
}

}  // namespace

// Returns 1 when the record was taken over and 0 when memory ran out in one of the storing steps.
// Later groups are then neither stored nor listed.
int TIFF_Read_DSR(Message_Owner window, Kest_Image* r, const DSR_Record& dsr) {
  Error_Fct(window, Level_Trace_2, "in TIFF_Read_DSR()");
  r->format = Image_Format_Id::Dsr;
  r->modality = Kest_Image_From_Modality_Str("US");

  Reader_List(window, Banner);
  Coded_Line(window, 33781, "Application ID:", Reader_Name_Of(dsr_names::Application, dsr.application_id));
  Tag_Line(window, 33782, "Number of Frames:", "%d", dsr.nb_frame);
  if (!Frame_Times(window, r, dsr)) return 0;

  Coded_Line(window, 33784, "Screen Format:", Reader_Name_Of(dsr_names::Screen_Format, dsr.screen_format));
  Coded_Line(window, 33786, "Image Map Type:", Reader_Name_Of(dsr_names::Image_Map_Type, dsr.image_map_type));
  if (dsr.application_description)
    Tag_Line(window, 33787, "Application Desc.:", "%-s", dsr.application_description->c_str());
  // Offered before Protocol runs, which gives this text precedence over the protocol's study as
  // the study ID.
  if (!Take_Study_ID(window, r, Present(dsr.application_description))) return 0;

  if (dsr.color_map[DSR_Angio_Background] != 0xFF) List_Color_Map(window, 33789, dsr.color_map, false);
  if (dsr.color_baseline != 0) Tag_Line(window, 33790, "Color Baseline:", "%u", dsr.color_baseline);
  Coded_Line(window, 33791, "Data Type:", Reader_Name_Of(dsr_names::Data_Type, dsr.data_type));

  if (!Patient_Info(window, r, dsr)) return 0;
  Patient_Stats(window, r, dsr);

  if (dsr.nb_timer != 0) Tag_Line(window, 258, "Number of Timers:", "%u", dsr.nb_timer);
  // Goes by the entries held and not by nb_timer. Missing entries are skipped without renumbering,
  // so the label shows the real index.
  for (std::size_t k = 0; k < dsr.timers.size(); ++k)
    if (const std::string* timer = Present(dsr.timers[k]))
      Tag_Line(window, 259, ("Timer[" + std::to_string(k) + "]:").c_str(), "%-s", timer->c_str());

  if (!Protocol(window, r, dsr)) return 0;
  if (dsr.color_map[10] == 0xFF) List_Color_Map(window, 262, dsr.color_map, true);
  // This text is only listed; it is not offered to Take_Study_ID.
  if (dsr.study_text) Tag_Line(window, 263, "EnConcert Study ID:", "%-s", dsr.study_text->c_str());

  // The outcome of the dump is ignored, so measurements that cannot be read do not stop the
  // header.
  if (dsr.measurements) {
    Error_Fct(window, Level_Trace_1, Measurements_Present);
    (void)DSR_Dump_Measurements(window, r, *dsr.measurements);
  }
  // The test is required, as List_Angles reads the first angle without checking.
  if (!dsr.angles.empty()) List_Angles(window, dsr.angles);
  if (dsr.calibration) {
    Error_Fct(window, Level_Trace_1, Calibration_Present);
    // A calibration that cannot be held does not stop the header.
    (void)DSR_Read_Calibration(window, r, *dsr.calibration);
  }
  return 1;
}
