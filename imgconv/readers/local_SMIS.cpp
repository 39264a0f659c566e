// SMIS / MRSS / AVT magnetic resonance files: a 256-byte little-endian image
// header, a 256-byte comment, the pixels, a 120-byte sample file name and
// the scanner's parameter text of ":KEY value..." lines. The pixels are
// read by the raw reader.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "imgconv/core/image_names.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/generic_name.h"
#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/vector4.h"

namespace {

// Fills one image record from the fixed header, the comment block and the parameter text, leaving
// the pixels unread behind pixel_offset. SMIS_Read_Header drives the rest in file order:
// SMIS_Read_Header_2a must run first, because its sizes and pixel depth give the position of the
// text behind the pixels. SMIS_Read_Header_2b then cuts that text into lines, SMIS_Split_Words
// cuts a line into words, and Apply stores them by key. Values that need one another wait in
// Totals until the last line has been read.
constexpr char SMIS_Module[] = "local_SMIS";
constexpr std::size_t Block = 256;
constexpr uint64_t Pixels_At = 2 * Block;
constexpr std::size_t Sample_Name = 120;
constexpr int Label = 18;
constexpr std::size_t Max_Words = 10;
constexpr std::size_t Max_Word = 49;
constexpr std::size_t Max_Part = 9;

constexpr char End_Banner[] = "------ ------ ------ ------ ------";

// A line's words, at most Max_Words of at most Max_Word characters each:
// further words are dropped and longer ones cut.
using Words = std::vector<std::string>;

// Strips an opening quote and, only if there was one, a closing quote. The closing quote may be
// absent because SMIS_Split_Words cuts words at 49 characters. A word of a single quote becomes
// empty.
std::string Unquoted(const std::string& word) {
  std::string s = word;
  if (!s.empty() && s.front() == '"') {
    s.erase(0, 1);
    if (!s.empty() && s.back() == '"') s.pop_back();
  }
  return s;
}

// The parts of `text` between the separators `by`, each cut to Max_Part
// characters; missing parts are empty.
std::vector<std::string> Parts(const std::string& text, const char* by, std::size_t n) {
  std::vector<std::string> parts;
  std::size_t start = text.find_first_not_of(by);
  while (start != std::string::npos && parts.size() < n) {
    const std::size_t end = text.find_first_of(by, start);
    // When no separator follows, end is npos and end - start is huge, so the minimum falls to
    // Max_Part and substr stops at the end of the text.
    parts.push_back(text.substr(start, std::min(end - start, Max_Part)));
    // Skips a run of separators, so "0::30" yields "0" and "30" and then an empty third part, not
    // an empty middle one.
    start = end == std::string::npos ? end : text.find_first_not_of(by, end);
  }
  // Fills up with empty strings, so callers may index p[0] to p[n - 1] without a size check.
  parts.resize(n);
  return parts;
}

// What the parameter lines give only together, kept to the end of the text.
struct Totals {
  int samples = 0, period = 0, views_2 = 0;
};

// A text field replaced by the value, left empty for an empty value. false
// after the memory report.
bool Replace(char** field, const std::string& value, const char* var) {
  return Reader_Replace_Text(field, value, var);
}

// The three angles in tenths of a degree about x, y and z.
void Orientation(Message_Owner window, const Words& w, Kest_Image* r) {
  constexpr double Tenth_Degree = 0.1 * 0.017453292;
  // Needs four words; the caller pads a short line with empty ones, which atoi reads as 0. A word
  // of 900 becomes 900 * 0.1 = 90 degrees, about 1.5708 radians.
  const double ax = std::atoi(w[1].c_str()) * Tenth_Degree, ay = std::atoi(w[2].c_str()) * Tenth_Degree,
               az = std::atoi(w[3].c_str()) * Tenth_Degree;
  Matrix_4x4 m;
  (void)m.rot_x(ax, 0);
  (void)m.rot_y(ay, 1);
  (void)m.rot_z(az, 1);
  const Vector_4 x = Vector_4(1.0f, 0.0f, 0.0f, 0.0f).orient(m);
  const Vector_4 y = Vector_4(0.0f, 1.0f, 0.0f, 0.0f).orient(m);
  const Vector_4 z = Vector_4(0.0f, 0.0f, 1.0f, 0.0f).orient(m);
  Error_Fct(window, Level_Trace_3, "-->x: %.2f %.2f %.2f ", x.x, x.y, x.z);
  Error_Fct(window, Level_Trace_3, "-->y: %.2f %.2f %.2f ", y.x, y.y, y.z);
  Error_Fct(window, Level_Trace_3, "-->z: %.2f %.2f %.2f ", z.x, z.y, z.z);
  r->g1.orient_h = x;
  // The vertical axis runs against the turned y axis, so its three components change sign; the
  // other two axes are stored as they are.
  r->g1.orient_v = Vector_4(-y.x, -y.y, -y.z, 0.0f);
  r->g1.normal = z;
  r->flags |= Image_Flag_Edge_Labels | Image_Flag_Direction_Set;
  r->g1.flip = 2;
}

// An unknown code is returned as a pointer into the argument itself, so the result may be used
// only while that string lives. Apply passes its local value, which outlasts the Replace call.
// Codes must match exactly, case included.
const char* Coil_Name(const std::string& code) {
  static constexpr struct {
    const char* code;
    const char* name;
  } Coils[] = {{"Hd", "Head"}, {"Bd", "Body"}, {"Jt", "Joint"}, {"CS", "C-Spine"}, {"LS", "L-Spine"}, {"T", "TMJ"}};
  for (const auto& c : Coils)
    if (code == c.code) return c.name;
  return code.c_str();
}

// One line's key. false after a memory report.
bool Apply(Message_Owner window, const Words& w, Totals* t, Kest_Image* r) {
  // Relies on at least one word, which SMIS_Read_Header_2b ensures by skipping lines without
  // words.
  const std::string& key = w[0];
  // On a line with a key alone, last is the key itself; atoi stops at its colon and gives 0.
  const std::string& last = w.back();
  // Missing words become empty strings, so the branches below need no size check for words 1 and
  // 2, and their numbers come out as 0.
  const std::string word_1 = w.size() > 1 ? w[1] : "", word_2 = w.size() > 2 ? w[2] : "";
  const std::string value = Unquoted(word_1);
  auto number = [](const std::string& s) { return std::atoi(s.c_str()); };
  auto real = [](const std::string& s) { return static_cast<float>(std::atof(s.c_str())); };
  Kest_Image_MR& mr = r->g4.mr;
  if (key == ":NO_AVERAGES") {
    mr.nex = static_cast<float>(number(last));
  } else if (key == ":OBSERVE_FREQUENCY") {
    // A quoted word can hold blanks, as SMIS_Split_Words does not split inside quotes; only the
    // part before the first blank is stored.
    if (!Replace(&mr.imaging_nucleus, value.substr(0, value.find(' ')), "ima->g4.mr.imaging_nucleus")) return false;
    // A second word of 638700000 is stored as 63.87.
    mr.frequency = static_cast<float>(number(word_2) / 10000000.0);
  } else if (key == ":NO_VIEWS") {
    mr.nb_phase_steps = static_cast<int16_t>(number(last));
  } else if (key == ":NO_SAMPLES") {
    t->samples = number(last);
  } else if (key == ":SAMPLE_PERIOD") {
    // The number may stand first or behind another word, so a first word that does not start with
    // a digit is passed over. An empty word_1 is no problem: index 0 of an empty std::string reads
    // as the zero character.
    t->period = std::isdigit(static_cast<unsigned char>(word_1[0])) != 0 ? number(word_1) : number(word_2);
  } else if (key == ":PHASE_ORIENTATION") {
    // Fills an empty field only, so the first such line wins and a value already in the record
    // stays.
    if ((mr.phase_encoding_dir == nullptr || mr.phase_encoding_dir[0] == '\0') &&
        !Replace(&mr.phase_encoding_dir, number(last) == 1 ? "ROW" : "COL", "ima->g4.mr.phase_encoding_dir"))
      return false;
  } else if (key == ":IM_TOTAL_SLICES") {
    r->g1.nb_image_acquisition = static_cast<int16_t>(number(last));
  } else if (key == ":NO_VIEWS_2") {
    t->views_2 = number(last);
  } else if (key == ":PPL") {
    // Fills pulse_seq only while it is empty, whereas :SC_TECH replaces it in any case. A
    // non-empty :SC_TECH therefore wins in either order of the two lines.
    if (mr.pulse_seq == nullptr || mr.pulse_seq[0] == '\0') {
      char name[Generic_Name_Max];
      (void)Get_Generic_Name(word_1.c_str(), nullptr, name, nullptr);
      if (!Replace(&mr.pulse_seq, name, "ima->g4.mr.pulse_seq")) return false;
    }
  } else if (key == ":EXPERIMENT_ARRAY") {
    r->g1.nb_temporal_pos = static_cast<int16_t>(number(last));
  } else if (key == ":SLICE_THICKNESS") {
    r->g1.thick.z = real(word_2);
  } else if (key == ":IM_SLICE") {
    r->g1.image_num = number(word_1);
  } else if (key == ":IM_FOV") {
    r->g1.fov.x = real(word_1);
    r->g1.fov.y = real(word_2);
    // thick.z is also written by :SLICE_THICKNESS, so the later of the two lines decides. Without
    // a third size this line sets it to 0.
    r->g1.thick.z = real(w.size() > 3 ? w[3] : "");
  } else if (key == ":IM_OFFSETS") {
    r->g1.org.x = real(word_1);
    r->g1.org.y = real(word_2);
    r->g1.org.z = real(w.size() > 3 ? w[3] : "");
  } else if (key == ":IM_ORIENTATION") {
    Words angles = w;
    // Pads a short line, or cuts a long one, to four words so that Orientation can index w[3].
    angles.resize(4);
    Orientation(window, angles, r);
  } else if (key == ":VAR") {
    if (word_1 == "TE" || word_1 == "te") mr.TE = static_cast<float>(number(word_2));
    if (word_1 == "TR" || word_1 == "tr") mr.TR = static_cast<float>(number(word_2));
    if (word_1 == "ALPHA" || word_1 == "alpha") mr.flip_angle = static_cast<float>(number(word_2));
  } else if (key == ":SY_NAME") {
    return Replace(&r->g3.hospital_name, value, "ima->g3.hospital_name");
  } else if (key == ":SY_ID") {
    return Replace(&r->g4.station, value, "ima->g4.station");
  } else if (key == ":PA_NAME") {
    (void)Make_Kest_Name_From_Str(&r->g3.patient_name, value.c_str(), Name_Mode_Auto);
  } else if (key == ":PA_ID") {
    return Replace(&r->g3.patient_ID, value, "ima->g3.patient_ID");
  } else if (key == ":PA_AGE") {
    // The value is parsed as a month/day/year date and goes to the birth date; no age is stored.
    Error_Fct(window, Flag_Error_Report, "PA_AGE -> (%s)", word_1.c_str());
    (void)Make_Kest_Date(&r->g3.patient_birth_date, value.c_str(), "mm/dd/yy");
  } else if (key == ":PA_WEIGHT") {
    r->g3.patient_weight = real(value);
  } else if (key == ":EX_DATE") {
    (void)Make_Kest_Date(&r->g1.study_date, value.c_str(), "mm/dd/yy");
  } else if (key == ":EX_NUM") {
    r->g1.study_num = number(value);
  } else if (key == ":EX_BODY") {
    return Replace(&r->g1.study_comment, value, "ima->g1.study_comment");
  } else if (key == ":EX_POSN") {
    // "Hd/Sup" sets entry 16 and posture 1. The halves are tested separately, so an unknown one
    // leaves its field as it was while the other is still stored.
    const std::vector<std::string> p = Parts(value, "/", 2);
    if (p[0] == "Hd") r->g3.patient_entry = 16;
    if (p[0] == "Ft") r->g3.patient_entry = 32;
    if (p[1] == "Sup") r->g3.patient_posture = 1;
    if (p[1] == "Prn") r->g3.patient_posture = 2;
    if (p[1] == "LDc") r->g3.patient_posture = 3;
    if (p[1] == "RDc") r->g3.patient_posture = 4;
  } else if (key == ":EX_COIL") {
    // An empty value keeps the coil already stored, unlike :SY_NAME or :PA_ID, where it empties
    // the field.
    if (!value.empty()) return Replace(&mr.receiving_coil, Coil_Name(value), "ima->g4.mr.receiving_coil");
  } else if (key == ":SC_NUM") {
    r->g1.series_num = number(value);
  } else if (key == ":SC_DURN") {
    const std::vector<std::string> p = Parts(value, ":/", 3);
    // "0:04:30" gives 0 * 3600 + 4 * 60 + 30 = 270 seconds. The last part goes through atof, so
    // fractions of a second survive.
    r->g4.scan_time = static_cast<float>(number(p[0]) * 3600 + number(p[1]) * 60 + std::atof(p[2].c_str()));
    Error_Fct(window, Level_Trace_3, "-->scan_time: %f (%s %s %s)", r->g4.scan_time, p[0].c_str(), p[1].c_str(),
              p[2].c_str());
  } else if (key == ":SC_TECH") {
    return Replace(&mr.pulse_seq, value, "ima->g4.mr.pulse_seq");
  } else if (key == ":CA") {
    if (!value.empty() && value[0] == 'C') r->g4.contrast_kind = 1;
  } else if (key == ":IM_ECHO") {
    mr.echo_num = static_cast<int16_t>(number(value));
  } else if (key == ":IM_EXPERIMENT") {
    r->g1.temporal_pos = static_cast<uint16_t>(number(value));
  } else if (key == ":IM_PPROC") {
    if (!value.empty()) {
      // A non-empty value marks the image as derived even when neither kind below matches.
      r->image_type = Image_Type_Derived;
      // A depth of 12 bits taken from the header is widened to the whole 16-bit word, with bit 15
      // as the highest.
      if (r->g2.pix_size == 12) {
        r->g2.pix_size = 16;
        r->g2.pix_high_bit = 15;
      }
      const auto has = [&](const char* a, const char* b, const char* c) {
        return word_1.find(a) != std::string::npos || word_1.find(b) != std::string::npos ||
               word_1.find(c) != std::string::npos;
      };
      // MIP is tested first, so a name holding both words counts as MIP. word_1 still has its
      // quotes, which do not disturb the search.
      if (has("MIP", "Mip", "mip"))
        mr.image_kind = 3;
      else if (has("REG", "Reg", "reg"))
        mr.image_kind = 10;
    }
  }
  // Unknown keys also end here: they are ignored and do not stop the reading.
  return true;
}

void Dump_Line(Message_Owner window, const Words& w) {
  if (!Reader_Listing_On()) return;
  std::string line = w[0] + ": ";
  for (std::size_t k = 1; k < w.size(); ++k) line += w[k] + " ";
  Reader_List(window, "%s", line.c_str());
}

}  // namespace

// The words of one parameter line: a word ends at a comma or a blank outside
// double quotes, which stay in the word; separators in a row make no empty
// word. At most 10 words of at most 49 characters are kept.
std::vector<std::string> SMIS_Split_Words(std::string_view line) {
  Words words;
  std::string word;
  // The line :OBSERVE_FREQUENCY "1H 64", 638700000 gives three words, the second being "1H 64"
  // with its quotes. A quote that is not closed turns the rest of the line into one word.
  bool quoted = false, in_word = false;
  auto end_word = [&] {
    if (in_word && words.size() < Max_Words) words.push_back(word.substr(0, Max_Word));
    word.clear();
    in_word = false;
  };
  for (const char c : line) {
    if (!quoted && (c == ',' || c == ' ')) {
      end_word();
      continue;
    }
    if (c == '"') quoted = !quoted;
    word.push_back(c);
    in_word = true;
  }
  // The last word has no separator behind it, so it is closed here.
  end_word();
  return words;
}

// Reads the fixed header, copying 256 bytes from header, which must hold at least that many. The
// result is 1 in every case, so SMIS_Read_Header drops it, but it needs res_x, res_y, res_z and
// pix_store from here to find the parameter text.
int SMIS_Read_Header_2a(Message_Owner window, const uint8_t* header, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in SMIS_Read_Header_2a()");
  const Header_Block h(std::vector<uint8_t>(header, header + Block), 0);
  const int32_t x = h.Int(0), y = h.Int(4), z = h.Int(8);
  // The bit count is read as a signed byte, so stored values from 128 up come out negative and,
  // for codes 2 and 3, fall to the default of 16.
  const int code = h.Short(18), bits = h.Signed_Byte(109);
  r->res_x = Reader_Count(x);
  r->res_y = Reader_Count(y);
  r->res_z = Reader_Count(z);
  r->g2.rescale_slope = h.Float(48);
  r->g2.rescale_intercept = h.Float(52);
  Reader_List_Title(window, "------ ------ Header SMIS/MRSS/AVT ------ ------");
  Reader_List_Field(window, Label, "resolution x:", "%d", x);
  Reader_List_Field(window, Label, "resolution y:", "%d", y);
  Reader_List_Field(window, Label, "resolution z:", "%d", z);
  Reader_List_Field(window, Label, "image code:", "%d", code);
  Reader_List_Field(window, Label, "bits_per_pix:", "%d", bits);
  Reader_List_Field(window, Label, "pixel scalling:", "%.2f", r->g2.rescale_slope);
  Reader_List_Field(window, Label, "pixel offset:", "%.2f", r->g2.rescale_intercept);
  r->g2.pix_samples = 1;
  switch (code) {
    case 0: Reader_Grey_Pixels(r, 8, 8, false); break;
    case 1: Reader_Grey_Pixels(r, 8, 8, true); break;
    case 2:
    case 3:
      // Bits stored beyond the 16 allocated (or none) would describe no
      // sample the core can hold: the whole word is then taken.
      Reader_Grey_Pixels(r, 16, bits >= 1 && bits <= 16 ? bits : 16, false);
      break;
    case 4: Reader_Grey_Pixels(r, 32, 32, true); break;
    case 5:
    case 6:
      // Floating-point samples use their whole store: 32 bits for code 5, 64 for code 6.
      r->g2.pix_store = r->g2.pix_size = code == 5 ? 32 : 64;
      r->g2.pix_signed = 0;
      r->g2.pix_type = code == 5 ? Image_Data_Float : Image_Data_Double;
      r->g2.pix_config = 1;
      break;
    default: break;
  }
  r->modality = Kest_Image_From_Modality_Str("MR");
  r->flags |= Image_Flag_Order_Trusted;
  r->g2.compression = 0;
  return 1;
}

// Reads a zero-terminated text. One that does not start with a colon counts as having no
// parameters: the call succeeds and leaves the record unchanged, acquisition_type included.
int SMIS_Read_Header_2b(Message_Owner window, const char* text, Kest_Image* r) {
  if (text[0] != ':') return 1;
  Error_Fct(window, Level_Trace_3, "in SMIS_Read_Header_2b()");
  Reader_List_Title(window, "------ ------ Parameters File SMIS/MRSS/AVT ------ ------");
  Totals t;
  bool after_end = false;
  const std::string_view all(text);
  std::size_t start = 0;
  while (start <= all.size()) {
    // A line ends at a carriage return, and a line feed behind it is dropped from the front of the
    // next line. Without a further return the line runs to the end of the text, and start = size +
    // 1 then ends the loop.
    std::size_t end = all.find('\r', start);
    if (end == std::string_view::npos) end = all.size();
    std::string_view line = all.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line[0] == '\n') line.remove_prefix(1);
    const Words w = SMIS_Split_Words(line);
    if (w.empty()) continue;
    // :END does not stop the reading: later lines are applied as before, and the first one with
    // words gets a title of its own in the listing.
    if (after_end) {
      Reader_List_Title(window, "------ ------ Clinical Extension SMIS/MRSS/AVT ------ ------");
      after_end = false;
    }
    Dump_Line(window, w);
    if (w[0] == ":END") after_end = true;
    if (!Apply(window, w, &t, r)) return 0;
  }
  Kest_Image_MR& mr = r->g4.mr;
  if (t.samples != 0) {
    // Worked out after the loop, so the order of the lines does not matter. 256 samples with a
    // period of 200 give 100000000 / 51200 = 1953.125. The product is made in double because two
    // large ints could overflow.
    const double per_sample = static_cast<double>(t.samples) * t.period;
    if (t.period != 0) mr.pixel_bandwidth = static_cast<float>(100000000.0 / per_sample);
    if (mr.nb_phase_steps != 0) {
      mr.matrix[0] = mr.matrix[1] = static_cast<uint32_t>(t.samples);
      mr.matrix[2] = mr.matrix[3] = static_cast<uint32_t>(mr.nb_phase_steps);
    }
  }
  // Set only when still empty: more than one second view means 3D, while one or a missing line
  // means 2D.
  if ((mr.acquisition_type == nullptr || mr.acquisition_type[0] == '\0') &&
      !Replace(&mr.acquisition_type, t.views_2 > 1 ? "3D" : "2D", "ima->g4.mr.acquisition_type"))
    return 0;
  return 1;
}

// Returns 1 with the record filled, or 0 when a read fails, a text cannot be stored or the file is
// too short for its pixels. The two 256-byte blocks are read one behind the other without a seek,
// so their order is fixed.
int SMIS_Read_Header(Message_Owner window, Kest_Image* r) {
  Reader_Begin(window, r, "SMIS_Read_Header", nullptr, 0);
  r->flags |= SLICE_ORG_CENTER_HORIZ | SLICE_ORG_CENTER_VERT;
  Reader_Input input(window, SMIS_Module);
  Header_Block head, comment;
  if (!input.Open(r) || !input.Read_Block(Block, 0, &head)) return 0;
  Error_Fct(window, Level_Trace_2, "-> header 1 is %d bytes starting at %d", static_cast<int>(Block), 0);
  (void)SMIS_Read_Header_2a(window, head.data(), r);
  if (!input.Read_Block(Block, 0, &comment)) return 0;
  if (comment.Byte(0) != 0) {
    const std::string text(comment.Text(0, Block));
    if (!Reader_Replace_Text(&r->g1.image_comment, text, "ima->g1.image_comment")) return 0;
    Reader_List(window, "comments:         " STYLE_BLACK "  %-s", text.c_str());
  } else {
    Reader_List(window, "comments:         " STYLE_BLACK "  <None>");
  }

  r->pixel_offset = static_cast<uint32_t>(Pixels_At);
  // Widened to 64 bits before multiplying, so large sizes do not wrap at 32 bits. 256 x 256 x 1 at
  // 16 bits gives 131072 bytes, which puts the sample name at 512 + 131072 = 131584.
  const uint64_t pixels = uint64_t{r->res_x} * r->res_y * r->res_z * (r->g2.pix_store / 8);
  const uint64_t s = Pixels_At + pixels;
  // The header's matrix may ask for more pixels than the file holds: the
  // parameter block cannot then lie after them.
  if (!Reader_Pixels_Held(input, Pixels_At, pixels)) return 0;
  // The subtraction is unsigned and relies on the check above: with s beyond the end of the file
  // it would wrap to a huge length.
  const uint64_t l = input.size() - s;
  Error_Fct(window, Level_Trace_2, "-> header 2 is %d bytes starting at %d", static_cast<int>(l),
            static_cast<int>(s));
  // Too few bytes for a sample name is only a warning, and the read still succeeds with what the
  // header gave.
  if (l < Sample_Name) {
    Error_Fct(window, Flag_Error_Warning,
              "    " STYLE_WARNING " No parameter block after the pixels (%d bytes left)", static_cast<int>(l));
    Reader_List_Title(window, End_Banner);
    return 1;
  }
  Header_Block sample;
  if (!input.Seek(static_cast<int64_t>(s)) || !input.Read_Block(Sample_Name, 0, &sample)) return 0;
  if (sample.Byte(0) != 0)
    Reader_List(window, "Sample file name: " STYLE_BLACK "  %-s", std::string(sample.Text(0, Sample_Name)).c_str());
  else
    Reader_List(window, "Sample file name: " STYLE_BLACK "  <None>");
  std::vector<uint8_t> parameters;
  if (!input.Read_Bytes(l - Sample_Name, &parameters, "head2")) return 0;
  // Adds the terminator that SMIS_Read_Header_2b relies on. If no bytes follow the sample name, it
  // then sees an empty text and returns 1.
  parameters.push_back(0);
  if (!SMIS_Read_Header_2b(window, reinterpret_cast<const char*>(parameters.data()), r)) return 0;
  Reader_List_Title(window, End_Banner);
  return 1;
}
