/*
 * Turns the facts of one 2D frame into positioned, coloured text lines, which the group functions
 * append to the output list of their Group. The groups share one Cursor: lines written from the
 * top of the frame lower its line_y, so the order of the calls decides the order on screen.
 * Text_Name also moves line_x to the right, past the vertical orientation word, so the patient and
 * technical groups must come after it. Widths are measured without styling bytes, while the bytes
 * themselves stay in the lines for drawing. A frame without a record still gets its orientation
 * words.
 */
#include "plugins/tools/tool_annot2d/text/overlay_text.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "imgconv/core/image_names.h"
#include "imgconv/core/kest_image.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/messages.h"

namespace overlay {

namespace {

constexpr std::uint16_t Modality_CT = 0x4354;
constexpr std::uint16_t Modality_MR = 0x4D52;
// Compared exactly by given() in Text_Technical, which treats it like 0 and leaves the line out.
constexpr float Unknown = 1.0e21f;

// The attribute lets the compiler check the arguments against a literal format.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Results longer than 511 characters are cut to fit the buffer. A null pointer must not reach a
// %s, so callers test or replace it first.
std::string Format(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// Takes an unsigned char because 0xF0 to 0xF2 would be negative in a signed char and fail the
// range test; callers cast.
bool Styling(unsigned char c) { return (c >= 1 && c <= 6) || (c >= 0xF0 && c <= 0xF2); }

// Strips spaces only, not tabs. Text made of nothing but spaces gives "".
std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

bool Present(const char* text) { return text != nullptr && text[0] != '\0'; }

// A person's name as the patient group shows it, "" when absent.
std::string Person(const Kestrovane_Name& name) {
  const char* text = Name_2_Str(&name);
  if (!Present(text)) return "";
  // The 79 is a minimum width: shorter names are padded on the left and Trim takes the padding off
  // again. Longer names are not cut by it.
  return Trim(Format("%79s", text));
}

void Put(Group& g, const std::string& text, int x, int y, std::uint32_t rgb) { g.out.push_back({text, x, y, rgb}); }

void Right(Group& g, const std::string& text, int y, std::uint32_t rgb) {
  // Ends the text 2 pixels before the right edge: with x1 = 511 and a width of 60 it starts at
  // 449.
  Put(g, text, g.box.x1 - (g.font.Width(text) + 2), y, rgb);
}

void Centred(Group& g, const std::string& text, int y, std::uint32_t rgb) {
  // Half of the free width goes to the left: x0 = 0, x1 = 511 and a width of 111 give 200. A text
  // wider than the box starts left of x0.
  Put(g, text, g.box.x0 + (g.box.x1 - g.font.Width(text) - g.box.x0) / 2, y, rgb);
}

// The doubt warning, once per draw, above the first group with doubtful values.
bool Warning(const Frame_Facts& frame, Group& g) {
  // The flag lives in the shared cursor, so when Text_Name has drawn the warning, Text_Technical
  // does not repeat it.
  if (g.at.warned || (frame.flags & 0xF) == 0) return false;
  Centred(g, STYLE_RED "Warning!" STYLE_WHITE " Do not trust values with " STYLE_RED "*", g.at.line_y, Red);
  g.at.warned = true;
  // Moves the caller's own first line down to make room for the warning.
  g.at.line_y -= g.font.height;
  return true;
}

// A direction word, with a red "*" when the orientation is in doubt.
std::string Word(const char* word, bool doubt) { return doubt ? std::string(word) + STYLE_RED "*" : word; }

// The two words of the first axis above 0.8 in absolute value: which word
// goes first when the component and the spacing are both positive.
bool Axis_Words(const Vector_4& d, float spacing, const char* const (&words)[3][2], const char** a, const char** b) {
  const float c[3] = {d.x, d.y, d.z};
  for (int i = 0; i < 3; ++i) {
    // A unit vector has at most one component above 0.8, since 0.64 + 0.64 exceeds 1. An oblique
    // direction such as (0.7, 0.7, 0) has none and gets no words. The negated test also skips NaN.
    if (!(std::fabs(c[i]) > 0.8f)) continue;
    // With the rows of Side_Words, a direction of (-1, 0, 0) and spacing 0.5 swap the pair: LEFT
    // on the left, RIGHT on the right.
    const bool positive = c[i] > 0.0f && spacing > 0.0f;
    *a = positive ? words[i][0] : words[i][1];
    *b = positive ? words[i][1] : words[i][0];
    return true;
  }
  // The output pointers are untouched here, so the caller must not use them after false.
  return false;
}

// The word's characters, a styling byte with the character after it as one.
std::vector<std::string> Characters(const std::string& word) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < word.size(); ++i) {
    // A styling byte has no width of its own; kept with its character, it does not take up a row
    // in the vertical words. As the last byte it stands alone.
    if (Styling(static_cast<unsigned char>(word[i])) && i + 1 < word.size()) {
      out.push_back(word.substr(i, 2));
      ++i;
    } else {
      out.push_back(word.substr(i, 1));
    }
  }
  return out;
}

void Side_Words(const Frame_Facts& frame, Group& g, int yb) {
  static const char* const rows[3][2] = {{"RIGHT", "LEFT"}, {"ANTERIOR", "POSTERIOR"}, {"FEET", "HEAD"}};
  const char *left = nullptr, *right = nullptr;
  if (!Axis_Words(frame.h, frame.spacing_row, rows, &left, &right)) return;
  const bool doubt = (frame.flags & Doubt_Orientation) != 0;
  const int h = g.font.height, column = g.font.Width("H");
  for (int side = 0; side < 2; ++side) {
    const std::string word = Word(side == 0 ? left : right, doubt);
    // Starts half the word's height above the middle. "LEFT" with a line height of 16 gets
    // baselines at +32, +16, 0 and -16 from it.
    int y = (g.box.y1 + yb) / 2 + int(word.size()) * h / 2;
    for (const std::string& c : Characters(word)) {
      const int w = g.font.Width(c);
      // Each character is centred in a column as wide as "H". On the right the column is 2 pixels
      // wider and ends 4 before x1: with column 10, w 6 and x1 511, x is 498.
      const int x = side == 0 ? g.at.line_x + (column - w) / 2
                              : g.box.x1 + (column + 2 - w) / 2 - (column + 2) - 4;
      Put(g, c, x, y, White);
      y -= h;
    }
  }
}

void Top_Bottom_Words(const Frame_Facts& frame, Group& g, int yb) {
  static const char* const rows[3][2] = {{"LEFT", "RIGHT"}, {"POSTERIOR", "ANTERIOR"}, {"HEAD", "FEET"}};
  const char *bottom = nullptr, *top = nullptr;
  // The first word of a row belongs to the bottom edge here, so the pairs are laid out bottom,
  // then top.
  if (!Axis_Words(frame.v, frame.spacing_col, rows, &bottom, &top)) return;
  const bool doubt = (frame.flags & Doubt_Orientation) != 0;
  // One line above yb, because Text_Name writes the study line at yb.
  Centred(g, Word(bottom, doubt), yb + g.font.height, White);
  // line_y is not lowered here; the patient and technical groups step down one line before they
  // write, which keeps them clear of this word.
  Centred(g, Word(top, doubt), g.at.line_y, White);
}

// A labelled line of the patient and technical groups.
void Labelled(Group& g, const std::string& label, const std::string& value, std::uint32_t rgb, int column = 18) {
  Put(g, label, g.at.line_x, g.at.line_y, rgb);
  // Values line up at a fixed number of "h" widths, whatever the label's length. The default of 18
  // is also the figure Choose_Font reckons with.
  Put(g, value, g.at.line_x + column * g.font.Width("h"), g.at.line_y, rgb);
  g.at.line_y -= g.font.height;
}

}  // namespace

int Font::Width(const std::string& text) const {
  const std::string plain = Plain(text);
  int tabs = 0;
  for (char c : plain) tabs += c == '\t';
  // Without an extent function only tabs add width.
  return (extent ? extent(plain) : 0) + 3 * average * tabs;
}

std::string Plain(const std::string& text) {
  std::string out;
  for (char c : text)
    if (!Styling(static_cast<unsigned char>(c))) out += c;
  return out;
}

int Choose_Font(const std::vector<Font>& fonts, const Box& box) {
  // Tries the last font first, so the list must run from small to large. With "h" 8 wide and the
  // sample position 170, the sum is 144 + 170 + 25 = 339 and the box must be at least 340 wide. An
  // empty list gives -1.
  for (int n = int(fonts.size()) - 1; n >= 0; --n)
    if (18 * fonts[n].Width("h") + fonts[n].Width("x:88.88 y:88.88 z:88.88") + 25 < box.Width()) return n;
  return -1;
}

int Text_File(const Frame_Facts& frame, Group& g) {
  std::string text = " " + frame.name;
  if (g.font.Width(text) >= g.box.Width()) {
    // Neither the name nor a slice number can be shown, yet the line is still used up, so the
    // groups below keep their place.
    if (frame.z == 0) {
      g.at.line_y -= g.font.height;
      return 1;
    }
    text = Format(" z=%d", frame.z);
  }
  Put(g, text, g.box.x0 + 2, g.at.line_y, White);
  g.at.line_y -= g.font.height;
  return 1;
}

int Text_Name(const Frame_Facts& frame, Group& g) {
  const Kest_Image* im = frame.record;
  const int h = g.font.height;
  (void)Warning(frame, g);
  // The hospital name is written in the else branch only, so anonymous mode hides it together with
  // the patient's name.
  if (g.anonymous || im == nullptr) {
    Put(g, " anonymous", g.box.x0 + 2, g.at.line_y, Yellow);
  } else {
    const char* name = Name_2_Str(&im->g3.patient_name);
    Put(g, Format(" %s", Present(name) ? name : "anonymous"), g.box.x0 + 2, g.at.line_y, Yellow);
    if (Present(im->g3.hospital_name)) Right(g, Trim(im->g3.hospital_name), g.at.line_y, Yellow);
  }
  g.at.line_y -= h;
  if (!g.anonymous && im != nullptr && Present(im->g3.patient_ID)) {
    Put(g, Format(" ID: %s", im->g3.patient_ID), g.box.x0 + 2, g.at.line_y, Yellow);
    g.at.line_y -= h;
  }
  // Raises the bottom baseline by the descent, so that letters reaching below it stay inside the
  // frame.
  const int yb = g.box.y0 + g.font.descent + 1;
  if (im != nullptr) {
    std::string bottom;
    // Reslice is tested before ROI and wins when both bits are set. The slice index counts from 0,
    // so index 0 is shown as ReSlice:1.
    if (frame.flags & Flag_Reslice)
      bottom = Format(" Study:%d, Serie:%d, ReSlice:%d", im->g1.study_num, im->g1.series_num, frame.slice + 1);
    else
      bottom = Format((frame.flags & Flag_Roi) ? " Study:%d, Serie:%d, ROI:%d" : " Study:%d, Serie:%d, Image:%d",
                      im->g1.study_num, im->g1.series_num, im->g1.image_num);
    Put(g, bottom, g.box.x0 + 2, yb, Yellow);
    if (im->g1.image_date.set || im->g1.image_time.set) {
      // The date goes one line above the time. A null result leaves out just that line.
      if (const char* date = Time_2_Str(&im->g1.image_date, nullptr)) Right(g, date, yb + h, Yellow);
      if (const char* time = Time_2_Str(nullptr, &im->g1.image_time)) Right(g, time, yb, Yellow);
    }
  }
  Side_Words(frame, g, yb);
  Top_Bottom_Words(frame, g, yb);
  // Moves the label column past the left vertical word. It must come after Side_Words, which
  // places that word at the old line_x.
  g.at.line_x += g.font.Width("H") + 2;
  return 1;
}

int Text_Patient(const Frame_Facts& frame, Group& g) {
  const Kest_Image* im = frame.record;
  g.at.line_y -= g.font.height;
  if (im == nullptr) return 1;
  const auto line = [&](const char* label, const std::string& value) { Labelled(g, label, value, Patient_Green); };
  const auto& g3 = im->g3;
  // In anonymous mode the label stays and the value becomes "x", so the line still tells that the
  // record holds a value.
  if (g3.patient_sex != 0) line("patient sex:", g.anonymous ? "x" : Format("%c", g3.patient_sex));
  if (g3.patient_age_years != 0) line("patient age:", g.anonymous ? "x years" : Format("%d years", g3.patient_age_years));
  if (g3.patient_age_months != 0)
    line("patient age:", g.anonymous ? "x months" : Format("%d months", g3.patient_age_months));
  if (g3.patient_age_days != 0) line("patient age:", g.anonymous ? "x days" : Format("%d days", g3.patient_age_days));
  // Converting NaN or infinity to int is undefined, hence the isfinite test. The fraction is
  // dropped: 72.9 shows as 72.
  if (g3.patient_weight != 0.0f && std::isfinite(g3.patient_weight))
    line("patient weight:", Trim(Format("%d", int(g3.patient_weight))));
  // The entries refer to the names inside the record and copy nothing, so the table is valid only
  // while the record is.
  const struct {
    const char* label;
    const Kestrovane_Name& name;
  } people[] = {{"physician:  ", g3.physician_name},
                {"radiologist:", g3.radiologist_name},
                {"operator:  ", g3.operator_name},
                {"referring:  ", g3.referring_physician_name}};
  for (const auto& p : people) {
    const std::string name = Person(p.name);
    // The name is read even in anonymous mode, so that absent people get no line instead of an
    // "anonymous" one.
    if (!name.empty()) line(p.label, g.anonymous ? "anonymous" : name);
  }
  return 1;
}

int Text_Technical(const Frame_Facts& frame, Group& g) {
  (void)Warning(frame, g);
  // Must follow Warning, which writes at the current line_y and may lower it.
  g.at.line_y -= g.font.height;
  const Kest_Image* im = frame.record;
  if (im == nullptr) return 1;
  const auto line = [&](const std::string& label, const std::string& value, int column = 18) {
    Labelled(g, label, value, Technical_Blue, column);
  };
  const auto text = [&](const char* label, const char* value, int column = 18) {
    if (Present(value)) line(label, value, column);
  };
  const auto given = [](float v) { return v != 0.0f && v != Unknown; };
  const auto& g4 = im->g4;
  line("Format:", Kest_Image_Get_Str_Format(im->format));
  // One of the two is enough for the line; the other may be null and is replaced by "" before it
  // reaches %s.
  if (Present(g4.manufacturer) || Present(g4.model))
    line("manufaturer (model):",
         Format("%s  %s", g4.manufacturer != nullptr ? g4.manufacturer : "", g4.model != nullptr ? g4.model : ""));
  line("modality:", Kest_Image_Get_Str_Modality(im->modality));
  line("scan type:", Kest_Image_Get_Str_Image_Type(im->image_type));
  text("scan protocol:", g4.scan_protocol);
  text("scan options:", g4.scan_options);
  text("IV contrast:", g4.contrast_IV);
  text("oral contrast:", g4.contrast_oral);
  if (g4.scan_time != 0.0f) line("scan time:", Format("%.4f sec", double(g4.scan_time)));
  line("image res:", Format("horiz.:%d vert.:%d", frame.columns, frame.rows));
  if (frame.voxel.x != 0.0f || frame.voxel.y != 0.0f)
    line((frame.flags & Doubt_Spacing) ? "pixel spacing:" STYLE_RED "*" : "pixel spacing:",
         Format("horiz.:%.4f vert.:%.4f prof.:%.4f", double(frame.voxel.x), double(frame.voxel.y),
                double(frame.voxel.z)));
  // Thickness is the voxel depth, so a doubt about spacing marks it as well as a doubt about
  // thickness.
  if (frame.voxel.z != 0.0f)
    line((frame.flags & (Doubt_Spacing | Doubt_Thickness)) ? "slice thickness:" STYLE_RED "*" : "slice thickness:",
         Format("%.4f mm", double(frame.voxel.z)));
  if (given(g4.table_pos)) line("table pos:", Format("%.4f mm", double(g4.table_pos)));
  if (given(g4.table_height)) line("table height:", Format("%.4f mm", double(g4.table_height)));
  line("image pos:", Format("x:%.4f y:%.4f z:%.4f t:%.4f", double(frame.origin.x), double(frame.origin.y),
                            double(frame.origin.z), double(frame.origin.t)));
  const double offset = im->g2.rescale_intercept, scale = im->g2.rescale_slope;
  line("pixel offset/scale:", Format("%.4f / %.4f", offset, scale));
  // Shows the limits after rescaling: stored values 0 and 4095 with slope 1 and intercept -1024
  // give "-1024 / 3071".
  line("pixel min/max:", Format("%.0f / %.0f", im->g2.pix_min * scale + offset, im->g2.pix_max * scale + offset));
  if (im->modality == Modality_CT) {
    // These formats are not literals at the call to Format, so the compiler cannot check them;
    // each must take exactly one double.
    const struct {
      const char* label;
      const char* format;
      float value;
    } rows[] = {{"gantry tilt:", "%.4f deg", g4.gantry_tilt},     {"gantry swivel:", "%.4f deg", g4.gantry_slew},
                {"tube voltage:", "%.2f kV", g4.kvp},             {"tube current:", "%.2f mA", g4.tube_current},
                {"exposure:", "%.2f mAs", g4.exposure}};
    for (const auto& r : rows)
      if (r.value != 0.0f) line(r.label, Format(r.format, double(r.value)));
    text("filter:", g4.filter);
  } else if (im->modality == Modality_MR) {
    const auto& mr = g4.mr;
    // The longer labels use a value column of 24 instead of 18, so that label and value do not run
    // together.
    text("scanning sequence:", g4.scanning_sequence, 24);
    text("sequence variant:", mr.sequence_variant, 24);
    // The three times are written even when they are 0, unlike the optional values below.
    line("TR (Repetition):", Format("%.4f msec", double(mr.TR)));
    line("TI (Inversion):", Format("%.4f msec", double(mr.TI)));
    line("TE (Echo):", Format("%.4f msec", double(mr.TE)));
    if (mr.nex != 0.0f) line("number of averages:", Format("%d", int(mr.nex)), 24);
    if (mr.nb_phase_steps != 0) line("number of steps:", Format("%d", int(mr.nb_phase_steps)), 24);
    if (mr.echo_num != 0) line("echo number:", Format("%d", int(mr.echo_num)), 24);
    if (mr.field_strength != 0.0f) line("field strength:", Format("%.4f tesla", double(mr.field_strength)));
    text("pulse seq:", mr.pulse_seq);
    text("receiving coil:", mr.receiving_coil);
    text("imaging nucleus:", mr.imaging_nucleus);
    if (mr.frequency != 0.0f) line("imaging frequency:", Format("%.4f", double(mr.frequency)));
  }
  return 1;
}

}  // namespace overlay
