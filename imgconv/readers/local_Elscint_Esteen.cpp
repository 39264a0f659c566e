// Elscint Esteen MR data sets: a folder of text files of "key = values"
// lines and one image file per slice (a text header, a form feed and a
// blank, then big-endian pixels read by the generic raw reader). The keys of
// every file of the set fill one record, later files overriding numbers.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "imgconv/core/image_names.h"
#include "imgconv/readers/reader_companion.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/file_status.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

namespace {

// Gathers the header of one slice from up to six text sources into a single image record.
// Elscint_Esteen_Read_Header derives the file names from the image name and passes the text of
// each file it can read to Esteen_Read_Text_Header, which cuts it into lines. Esteen_Parse_Line
// splits a line into key, units, index, values and comment, and Esteen_Apply_Key stores the
// values. Both the order of the files and the order of keys within them matter, because later keys
// overwrite earlier ones and the origin keys build on axis vectors already stored.
constexpr char Elscint_Esteen_Module[] = "local_Elscint_Esteen";
// Lines with more blank-separated tokens than this are skipped without a warning.
constexpr std::size_t Max_Tokens = 10;
constexpr std::size_t Max_Values = 4;

constexpr char Parse_Not_Equal[] = "    " STYLE_WARNING " Error parsing line: " STYLE_BLUE "%s" STYLE_BLACK
                                   " (" STYLE_BLUE "%s" STYLE_BLACK "!=\"=\")";
constexpr char Parse_Extra[] =
    "    " STYLE_WARNING " Error parsing line: " STYLE_BLUE "%s" STYLE_BLACK " (%d!=0)";
constexpr char Parse_Values[] = "    " STYLE_WARNING " Error parsing line: " STYLE_BLUE "%s" STYLE_BLACK " ";
constexpr char Unknown_Key[] = "    " STYLE_WARNING " Unknown argument: " STYLE_BLUE "%s";

// Keys the format writes that carry nothing this record keeps.
constexpr const char* Quiet_Keys[] = {
    "ncaarank", "type", "bands", "format", "max_pixel", "slice_offset", "phase_offset", "read_offset",
    "phase_fov", "stack_number", "total_stacks", "slice_num_in_stack", "total_slices", "left_label",
    "right_label", "bottom_label", "top_label", "slice_center", "swap", "dl1", "dl2", "min_data", "max_data",
    "invert", "aspect_policy", "rst_aspect_policy", "view_policy", "bottom", "top", "left", "right",
    "init_bottom", "init_top", "init_left", "init_right", "scale_x_view", "trans_x_view", "delta_x_view",
    "scale_y_view", "trans_y_view", "delta_y_view", "ruler_type", "filter", "disp_pixel", "pixel_x", "pixel_y",
    "mpr_image", "viewport_top", "viewport_left", "hide_img", "window", "level", "time_of_day", "x_axis_type",
    "y_axis_type", "scan_time", "stack_orientation", "scan_mode", "image_matrix", "flow_compensation",
    "nr_of_phase_encodes", "gating", "field_of_view", "phase_encode_dir", "foldover_supp", "fatsat",
    "slice_gap", "ap_offset", "echo_time2", "partial_nex", "lr_offset", "water_fat_shift", "cc_offset",
    "flip_angle", "coil_mode", "ap_angle", "presat_flip", "lr_angle", "averaging_mode", "ETL", "cc_angle",
    "nr_of_excitations", "aspect_ratio", "save_raw", "dummy_scans", "interleave", "macro1", "macro2", "im_rg",
    "ph_rg", "interEchoTE", "multislice", "fermi_flag", "fermi_weight", "fermi_radius", "excite_flip",
    "refocus_flip", "fse_prescan", "flip_angle180", "fatsat_freq", "fatsat_flip", "awinfactor", "awinmagic",
    "awinmodifier", "scan_repeat"};

// One accepted line.
struct Line {
  // The parts come from a line shaped like: key (units) = [index] values (comment). Units, index
  // and comment may be missing and are then empty.
  std::string key, units, index, comment;
  std::vector<std::string> values;
};

// The state of one parse: whether the file's warnings are written.
struct Parse {
  Message_Owner window;
  // Switches only the warnings; accepted lines are listed either way.
  bool warn;
};

// Drops the first and last character without checking them. Callers have tested only the opening
// bracket, and a lone bracket gives an empty string.
std::string Inner(const std::string& token) { return token.size() >= 2 ? token.substr(1, token.size() - 2) : ""; }

// Runs of blanks and tabs count as one separator, so no token is empty and the parser may look at
// the first character of each.
std::vector<std::string> Split_Blank(const std::string& line) {
  std::vector<std::string> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) tokens.push_back(line.substr(start, i - start));
  }
  return tokens;
}

// Makes each '=' a token of its own even without blanks around it: "size=256 256" becomes "size",
// "=", "256", "256".
std::vector<std::string> Split_Equals(const std::string& line) {
  std::vector<std::string> tokens;
  std::string current;
  auto close = [&] {
    if (!current.empty()) tokens.push_back(current);
    current.clear();
  };
  for (char c : line) {
    if (c == '=') {
      close();
      tokens.emplace_back("=");
    } else if (c == ' ' || c == '\t') {
      close();
    } else {
      current.push_back(c);
    }
  }
  close();
  return tokens;
}

// The returned pointer belongs to the argument, so that string must outlive its use.
const char* Or_Dash(const std::string& s) { return s.empty() ? "--" : s.c_str(); }

// The number of values of an accepted line (1 to 4), else 0.
std::size_t Esteen_Parse_Line(const Parse& p, const std::string& text, Line* out) {
  Error_Fct(p.window, Level_Trace_2, "line (%s)", text.c_str());
  std::vector<std::string> t = Split_Blank(text);
  if (t.size() > Max_Tokens) return 0;
  // Fewer than three tokens suggests that '=' is glued to its neighbours, so the line is split
  // again around it. With three or more, the second token must open the units or the '=',
  // otherwise the line is dropped silently.
  if (t.size() < 3) {
    t = Split_Equals(text);
  } else if (t[1][0] != '(' && t[1][0] != '=') {
    return 0;
  }
  auto tok = [&](std::size_t k) { return k < t.size() ? t[k].c_str() : ""; };
  Error_Fct(p.window, Level_Trace_2, "nb:%d %s %s %s %s %s %s", static_cast<int>(t.size()), tok(0), tok(1), tok(2),
            tok(3), tok(4), tok(5));
  if (t.size() < 3) return 0;

  Line l;
  std::size_t end = t.size();
  // The line is taken apart from its end towards the key. For "slice_thickness (mm) = 5.0" there
  // is no comment, the values start at token 3, '=' is token 2, the units are token 1, and `at`
  // ends at 1.
  if (t[end - 1][0] == '(') l.comment = Inner(t[--end]);
  // Walks left to the nearest token starting with '=' or '['; what lies between it and the comment
  // are the values.
  std::size_t first = end;
  while (first > 0 && t[first - 1][0] != '=' && t[first - 1][0] != '[') --first;
  l.values.assign(t.begin() + static_cast<std::ptrdiff_t>(first), t.begin() + static_cast<std::ptrdiff_t>(end));
  std::size_t at = first;
  if (at > 0 && t[at - 1][0] == '[') l.index = Inner(t[--at]);
  // The token has to be exactly "=", so "=5" standing as one token is refused here.
  if (at == 0 || t[at - 1] != "=") {
    if (p.warn) Error_Fct(p.window, Flag_Error_Warning, Parse_Not_Equal, text.c_str(), at > 0 ? tok(at - 1) : "");
    return 0;
  }
  --at;
  if (at > 0 && t[at - 1][0] == '(') l.units = Inner(t[--at]);
  // Only the key may remain. Anything more than one token in front of the units or '=' is reported
  // with the number of extra tokens.
  if (at != 1) {
    if (p.warn) Error_Fct(p.window, Flag_Error_Warning, Parse_Extra, text.c_str(), static_cast<int>(at) - 1);
    return 0;
  }
  l.key = t[0];
  // Refusing a line without values is what allows Esteen_Apply_Key to read values[0] unchecked.
  if (l.values.empty() || l.values.size() > Max_Values) {
    if (p.warn) Error_Fct(p.window, Flag_Error_Warning, Parse_Values, text.c_str());
    return 0;
  }
  auto value = [&](std::size_t k) { return k < l.values.size() ? l.values[k].c_str() : "--"; };
  Error_Fct(p.window, Level_Trace, "%s (%s) = [%s] %s %s %s (%s)", l.key.c_str(), Or_Dash(l.units),
            Or_Dash(l.index), value(0), value(1), value(2), Or_Dash(l.comment));
  std::string joined;
  for (const std::string& v : l.values) joined += (joined.empty() ? "" : " ") + v;
  const std::string units = l.units.empty() ? "" : " (" + l.units + ")";
  Reader_List(p.window, "%20.20s: " STYLE_BLUE "%s" STYLE_BLACK "%s", l.key.c_str(), joined.c_str(), units.c_str());
  *out = std::move(l);
  // Counted from *out because l has been moved from.
  return out->values.size();
}

// Str_Strip_Quotes works on a character buffer, so it gets a terminated local copy, which lives
// until the returned string has been built.
std::string Unquoted(std::string v) {
  std::vector<char> text(v.begin(), v.end());
  text.push_back('\0');
  return Str_Strip_Quotes(text.data());
}

// Shifts a point along a vector; the fourth component is left alone.
void Move(Vector_4* org, const Vector_4& along, float by) {
  org->x += by * along.x;
  org->y += by * along.y;
  org->z += by * along.z;
}

// True when the key is known, whether or not it changed the record.
bool Esteen_Apply_Key(const Parse& p, Kest_Image* r, const Line& l) {
  // Expects a line that Esteen_Parse_Line accepted, so at least one value is there.
  const std::string& key = l.key;
  const std::string& text = l.values[0];
  // Both numbers are worked out before the key is known. Text that is no number gives 0, as does a
  // missing second value.
  const float v = std::strtof(text.c_str(), nullptr);
  const float v2 = l.values.size() > 1 ? std::strtof(l.values[1].c_str(), nullptr) : 0.0f;
  Kest_Image_G1& g1 = r->g1;
  if (key == "weight") {
    r->g3.patient_weight = v;
  } else if (key == "sex") {
    const std::string s = Unquoted(text);
    r->g3.patient_sex = s.empty() ? '\0' : s[0];
  } else if (key == "bdate") {
    (void)Make_Kest_Date(&r->g3.patient_birth_date, Unquoted(text).c_str(), "dd/mm/yyyy");
  } else if (key == "patient_id") {
    (void)Make_Kest_Name_From_Str(&r->g3.patient_name, Unquoted(text).c_str(), Name_Mode_Auto);
  } else if (key == "size") {
    // Width comes first and height second; with a single value the height is computed from 0.
    r->res_x = Reader_Count_Real(v);
    r->res_y = Reader_Count_Real(v2);
  } else if (key == "bits") {
    r->g2.pix_store = r->g2.pix_size = Reader_Count_Real(v);
    r->flags |= Image_Flag_Order_Trusted;
  } else if (key == "scale_factor") {
    // A zero factor would give an infinite slope: the slope stays.
    if (v != 0.0f) r->g2.rescale_slope = 1.0f / v;
  } else if (key == "t11" || key == "t12" || key == "t13") {
    (&g1.orient_v.x)[key[2] - '1'] = -v;
    // In these matrix keys the third character picks the component: t12 sets y, as '2' - '1' = 1.
    // The first and third rows are stored negated, the second as it is. Only t11 raises the flag.
    if (key == "t11") r->flags |= Image_Flag_Edge_Labels;
  } else if (key == "t21" || key == "t22" || key == "t23") {
    (&g1.orient_h.x)[key[2] - '1'] = v;
  } else if (key == "t31" || key == "t32" || key == "t33") {
    (&g1.normal.x)[key[2] - '1'] = -v;
  } else if (key == "read_fov") {
    g1.fov.x = g1.fov.y = v;
  } else if (key == "o14") {
    // The o keys add to the origin instead of replacing it, along the vector held at this moment,
    // so the matching t keys must come first and a repeated key shifts again.
    Move(&g1.org, g1.orient_v, v);
  } else if (key == "o24") {
    // The minus sign makes up for orient_h being stored unnegated, so all three o keys shift
    // against the row as written in the file.
    Move(&g1.org, g1.orient_h, -v);
  } else if (key == "o34") {
    Move(&g1.org, g1.normal, v);
  } else if (key == "slice_number") {
    // Zero, negative or unreadable numbers are ignored, which keeps the image number taken from
    // the file name.
    if (v > 0) g1.image_num = Held_Integer<int32_t>(v, 0);
  } else if (key == "slices_in_stack" || key == "slices_per_stack") {
    if (v > 0) g1.nb_image_acquisition = Held_Integer<int16_t>(v, 0);
  } else if (key == "def_window") {
    if (v > 0) r->g2.window_width = Held_Integer<int32_t>(v, 0);
  } else if (key == "def_level") {
    if (v > 0) r->g2.window_center = Held_Integer<int32_t>(v, 0);
  } else if (key == "coil_name") {
    // A memory failure drops only this line.
    (void)Reader_Fill_Text(&r->g4.mr.receiving_coil, text, "ima->g4.mr.receiving_coil");
  } else if (key == "slice_thickness") {
    g1.thick.z = v;
  } else if (key == "repetition_time") {
    r->g4.mr.TR = v;
  } else if (key == "echo_time" || key == "echo_time1") {
    // Both keys share one field, so the later one wins; echo_time2 is among the quiet keys.
    r->g4.mr.TE = v;
  } else if (key == "patient_position") {
    // The words are compared exactly, and other text leaves the posture unchanged.
    if (text == "supine") r->g3.patient_posture = 1;
    if (text == "prone") r->g3.patient_posture = 2;
  } else if (key == "patient_orientation") {
    if (text == "head_first") r->g3.patient_entry = 16;
    if (text == "feet_first") r->g3.patient_entry = 32;
  } else if (std::none_of(std::begin(Quiet_Keys), std::end(Quiet_Keys), [&](const char* q) { return key == q; })) {
    // Reached only when the key matches neither a branch above nor the quiet list.
    if (p.warn) Error_Fct(p.window, Flag_Error_Warning, Unknown_Key, key.c_str());
    return false;
  }
  return true;
}

// Works through the text in order, so a key that occurs twice is applied twice. A line that cannot
// be parsed is passed over and does not stop the rest.
void Esteen_Read_Text_Header(const Parse& p, std::string_view text, Kest_Image* r) {
  std::size_t start = 0;
  while (start < text.size()) {
    // A semicolon ends a line just as a newline does, so several assignments may share one row.
    std::size_t end = text.find_first_of(";\n", start);
    // The last line may lack an ending.
    if (end == std::string_view::npos) end = text.size();
    const std::string line = Reader_Trimmed(text.substr(start, end - start));
    start = end + 1;
    // Lines starting with '#' or '$' are skipped, as are blank ones.
    if (line.empty() || line[0] == '#' || line[0] == '$') continue;
    Line l;
    if (Esteen_Parse_Line(p, line, &l) > 0) (void)Esteen_Apply_Key(p, r, l);
  }
}

// The digits after the first `tag` of `name` (at most four, stopping at
// '_'); false when none.
bool Number_After(const std::string& name, const char* tag, int32_t* out) {
  // Uses the first occurrence only and leaves *out untouched when it returns false, so the number
  // already held stays.
  const std::size_t at = name.find(tag);
  if (at == std::string::npos) return false;
  // The 2 is the length of the tags "sl" and "ec"; a longer tag would need another offset. In
  // "sl12_ec3" the four characters after "sl" are "12_e", cut at '_' to "12".
  const std::string digits = name.substr(at + 2, 4).substr(0, name.substr(at + 2, 4).find('_'));
  if (digits.empty()) return false;
  *out = std::atoi(digits.c_str());
  return true;
}

}  // namespace

int Elscint_Esteen_Read_Header(Message_Owner window, Kest_Image* r) {
  Reader_Begin(window, r, "Elscint_Esteen_Read_Header", "MR", 1);
  r->flags |= SLICE_ORG_CENTER_HORIZ | SLICE_ORG_CENTER_VERT;
  r->image_type = Image_Type_Axial;
  r->pixel_offset = 0;
  r->g2.pix_samples = 1;
  r->g2.pix_signed = 0;
  if (!Reader_Fill_Text(&r->g4.manufacturer, "Elscint", "ima->g4.manufacturer") ||
      !Reader_Fill_Text(&r->g4.model, "Esteen", "ima->g4.model"))
    return 0;
  if (Reader_Multi_Part_From_Memory(window, r)) return 0;
  std::string name = r->name;
  // Removes the five characters of "_disp", so that opening the display file still leads to the
  // .rot and .vff files of the same slice.
  if (name.find("_disp") != std::string::npos) name.resize(name.size() - std::min<std::size_t>(5, name.size()));
  (void)Number_After(name, "sl", &r->g1.image_num);
  (void)Number_After(name, "ec", &r->g1.series_num);
  const std::string folder = r->path != nullptr ? r->path : "";
  const std::size_t scan = folder.find("scan_");
  if (scan != std::string::npos && folder.size() > scan + 6) {
    // The study is the folder name after "scan_" without the closing separator: "scan_07/" has 8
    // characters, so 8 - 0 - 6 = 2 of them, "07", are taken from position 5. The size test asks
    // for at least one such character.
    const std::string study = folder.substr(scan + 5, folder.size() - scan - 6);
    if (!Reader_Fill_Text(&r->g1.study_ID, study, "ima->g1.study_ID")) return 0;
  }

  struct Member {
    std::string file;
    const char* title;
    bool warn;
  };
  // The order decides which file has the last word on a repeated key. The .vff entry must stay at
  // index 5, because the loop recognises the pixel file by that position. Warnings are off for
  // m1log.txt alone.
  const Member set[] = {{"m1log.txt", "m1log.txt", false}, {"scan.pv", "scan.pv", true},
                        {"scan.acq", "scan.acq", true},     {name + "_disp", "_disp", true},
                        {name + ".rot", ".rot", true},       {name + ".vff", "vff", true}};
  int read = 0;
  // The loop variable has to be a reference: a copy would have another address, and the test for
  // set[5] would fail.
  for (const Member& m : set) {
    const std::string path = folder + m.file;
    if (!Is_File(path.c_str())) continue;
    Reader_Input in(window, Elscint_Esteen_Module);
    Header_Block bytes;
    // A file that cannot be opened or read is passed over like a missing one and is not counted.
    if (!in.Open_File(path) || !in.Read_Block(in.size(), 1, &bytes)) continue;
    ++read;
    Reader_List_Title(window, ("----- ----- Esteen \"" + std::string(m.title) + "\" Header ----- -----").c_str());
    // The view points into `bytes`, so it is valid only within this round of the loop.
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (&m == &set[5]) {
      // Pixels are later read from the .vff file, whichever file of the set was opened.
      if (!Reader_Set_Data_File(r, path)) return 0;
      r->file_size = static_cast<uint32_t>(std::min<uint64_t>(bytes.size(), UINT32_MAX));
      const std::size_t ff = text.find('\x0C');
      if (ff == std::string_view::npos) {
        // Without a form feed the whole file counts as text: the pixel offset is put at its end
        // and the last two bytes are dropped. The size test keeps the subtraction from wrapping on
        // a very short file.
        r->pixel_offset = r->file_size;
        text = text.substr(0, text.size() >= 2 ? text.size() - 2 : 0);
      } else {
        // The blank after the form feed is required; another byte ends the whole read with an
        // error, even if other files were already applied.
        if (bytes.Byte(ff + 1) != 0x20) {
          Error_Fct(window, Flag_Error_Error,
                    "    " STYLE_ERROR " reading " STYLE_BLUE "%s" STYLE_BLACK ".  Expecting 0x%02X but got"
                    STYLE_BLUE " 0x%02X",
                    path.c_str(), 0x20, bytes.Byte(ff + 1));
          return 0;
        }
        // Skips the form feed and the blank: a form feed at 500 puts the pixels at 502.
        r->pixel_offset = static_cast<uint32_t>(ff + 2);
        // Cuts the pixels off, so that they are not parsed as lines.
        text = text.substr(0, ff);
      }
    }
    // Text ends at the first zero byte; when there is none, find gives npos and the whole text
    // stays.
    text = text.substr(0, text.find('\0'));
    Esteen_Read_Text_Header({window, m.warn}, text, r);
  }
  // One readable file out of the six is enough for success, so a header can be accepted without a
  // .vff file; the pixel offset then stays 0.
  if (read > 0) return 1;
  Error_Fct(window, Flag_Error_Error,
            "    " STYLE_ERROR " missing files \".rot\", \".vff\", or \"_disp\"");
  Error_Fct(window, Flag_Error_Error, "    " STYLE_BOLD "\t\t All files must be in the same directory");
  return 0;
}
