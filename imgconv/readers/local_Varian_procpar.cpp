// Varian parameter files ("procpar" beside the FDF images, "studypar" one
// folder up): entries of a definition line, a values group and an
// enumeration group, read into the record and through the rules map.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "imgconv/core/image_names.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_lines.h"
#include "imgconv/readers/varian.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/messages.h"

namespace {

// Walks a parameter file entry by entry, filling a Kest_Image and offering each entry's first
// value to the rules registers. Varian_Read_Procpar drives the loop: it splits the definition
// line, lets Varian_Read_Procpar_Values collect the values group and then the enumeration group,
// and passes the first value to Varian_Rules_Apply and Take_Parameter. Two orders matter: both
// groups must be consumed before the next definition can be read, and Entry_Listing must run
// before the first value is copied, because it strips the quotes from texts.
constexpr std::size_t Line_Limit = 2047;

bool Blank(char c) { return c == ' ' || c == '\t'; }

// The values of one line: words, a double-quoted text being one word with
// its quotes (a backslash keeps the character after it inside the text; an
// unclosed text runs to the end of the line).
void Line_Values(std::string_view line, std::vector<std::string_view>* out) {
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && Blank(line[i])) ++i;
    if (i >= line.size()) break;
    const std::size_t start = i;
    if (line[i] == '"') {
      // Starts after the opening quote; a backslash steps over its follower, so an escaped quote
      // does not close the text.
      for (++i; i < line.size() && line[i] != '"'; ++i)
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
      if (i < line.size()) ++i;
    } else {
      while (i < line.size() && !Blank(line[i])) ++i;
    }
    // The words are views into the caller's line and are valid only while that line is unchanged.
    out->push_back(line.substr(start, i - start));
  }
}

// Seconds of a scan time "1h:2m:30s": each part's number counted in its
// unit; a part without a unit letter counts nothing.
float Scan_Seconds(const std::string& v) {
  // For "1h:2m:30s" the sum is 3600 + 120 + 30 = 3750.
  float total = 0.0f;
  std::size_t start = 0;
  while (start <= v.size()) {
    // Without a further colon the part runs to the end of the text; start then becomes size + 1,
    // which ends the loop.
    const std::size_t end = std::min(v.find(':', start), v.size());
    const std::string part = v.substr(start, end - start);
    if (!part.empty()) {
      const char unit = part.back();
      const float n = std::strtof(part.c_str(), nullptr);
      if (unit == 'h') total += n * 3600.0f;
      if (unit == 'm') total += n * 60.0f;
      if (unit == 's') total += n;
    }
    start = end + 1;
  }
  return total;
}

// The parameters the record takes.
constexpr const char* Known[] = {"anatomy",  "comment",  "console",   "serialnumber", "software", "orient",
                                 "time_run", "scantime", "name",      "ident",        "weight",   "height",
                                 "birthday", "age",      "gender",    "position1",    "position2", "studyid_",
                                 "operator_", "investigator", "rfcoil", "rcvcoil"};

// Decides only the mark in the listing. Take_Parameter compares names on its own, so a newly
// supported parameter has to be entered in both places.
bool Is_Known(const std::string& name) {
  for (const char* k : Known)
    if (name == k) return true;
  return false;
}

// The record's field of a known parameter from its first value v (quotes
// removed); texts and names only while still empty. false only after a
// memory failure.
bool Take_Parameter(const std::string& name, const std::string& v, Kest_Image* r) {
  // An empty value leaves the record as it is, and the tests below may rely on v[0] existing.
  if (v.empty()) return true;
  struct Text_Field {
    const char* name;
    char** field;
    const char* var;
  };
  const Text_Field texts[] = {
      {"anatomy", &r->g4.anatomical_location, "ima->g4.anatomical_location"},
      {"comment", &r->g3.comments[0], "ima->g3.comments[0]"},
      {"console", &r->g4.model, "ima->g4.model"},
      {"serialnumber", &r->g4.serial_number, "ima->g4.serial_number"},
      {"software", &r->g4.software_version, "ima->g4.software_version"},
      {"ident", &r->g3.patient_ID, "ima->g3.patient_ID"},
      {"studyid_", &r->g1.study_ID, "ima->g1.study_ID"},
      {"rfcoil", &r->g4.mr.transmitting_coil, "ima->g4.mr.transmitting_coil"},
      {"rcvcoil", &r->g4.mr.receiving_coil, "ima->g4.mr.receiving_coil"},
  };
  // A match returns at once, so a failed store reaches the caller as false.
  for (const Text_Field& t : texts)
    if (name == t.name) return Reader_Fill_Text(t.field, v, t.var);
  struct Name_Field {
    const char* name;
    Kestrovane_Name* field;
  };
  const Name_Field names[] = {{"name", &r->g3.patient_name},
                              {"operator_", &r->g3.operator_name},
                              {"investigator", &r->g3.referring_physician_name}};
  for (const Name_Field& n : names)
    if (name == n.name && !Name_Is_Set(n.field)) (void)Make_Kest_Name_From_Str(n.field, v.c_str(), 0);
  if (name == "orient") {
    // Three letters decide, so any value beginning with "tra" is axial; other beginnings leave
    // image_type unchanged.
    const std::string_view three = std::string_view(v).substr(0, 3);
    if (three == "tra") r->image_type = Image_Type_Axial;
    if (three == "sag") r->image_type = Image_Type_Sagittal;
    if (three == "cor") r->image_type = Image_Type_Coronal;
    if (three == "obl") r->image_type = Image_Type_Oblique;
  } else if (name == "time_run") {
    (void)Make_Kest_Date_Len(&r->g1.image_date, v.c_str(), std::min<std::size_t>(v.size(), 8), "yyyymmdd");
    // The date takes characters 0 to 7 and character 8 is a separator: "20200131T101500" gives
    // 20200131 and 101500.
    if (v.size() > 9) (void)Make_Kest_Time(&r->g1.image_time, v.c_str() + 9, "hhmmss");
  } else if (name == "scantime") {
    // Zero means not yet set, so an earlier scan time is kept; weight and height follow the same
    // rule.
    if (r->g4.scan_time == 0.0f) r->g4.scan_time = Scan_Seconds(v);
  } else if (name == "weight") {
    // The file's number is divided by 1000 here, so 250 is stored as 0.25; height is divided by
    // 100.
    if (r->g3.patient_weight == 0.0f) r->g3.patient_weight = std::strtof(v.c_str(), nullptr) / 1000.0f;
  } else if (name == "height") {
    if (r->g3.patient_size == 0.0f) r->g3.patient_size = std::strtof(v.c_str(), nullptr) / 100.0f;
  } else if (name == "birthday") {
    (void)Make_Kest_Date_Len(&r->g3.patient_birth_date, v.c_str(), std::min<std::size_t>(v.size(), 8),
                             "yyyymmdd");
  } else if (name == "age") {
    r->g3.patient_age_years = static_cast<int16_t>(std::atoi(v.c_str()));
  } else if (name == "gender") {
    // Only the first character counts, in lower case; everything except 'm' and 'f' becomes 'O'.
    r->g3.patient_sex = v[0] == 'm' ? 'M' : v[0] == 'f' ? 'F' : 'O';
  } else if (name == "position1") {
    Varian_Position_1(r, v);
  } else if (name == "position2") {
    Varian_Position_2(r, v);
  }
  return true;
}

// The listing of one entry: the name, the count and the values shown.
// Texts lose their quotes here, in *values, for what follows.
std::string Entry_Listing(const std::string& name, int count, int basic, std::vector<std::string>* values) {
  // The name is padded or cut to 20 characters, so the head fits with even the longest int.
  char head[64];
  std::snprintf(head, sizeof head, "%20.20s (%2d):", name.c_str(), count);
  std::string out = head;
  if (basic == 1) {
    for (std::size_t i = 0; i < values->size() && i < 10; ++i) out += " " + (*values)[i];
    if (values->size() > 10) out += " ...";
  } else if (basic == 2) {
    for (std::string& v : *values) {
      // Measured with the quotes still on: 20 characters in quotes make 22 and are shown whole, 21
      // make 23 and are cut to 20 plus dots.
      const bool long_text = v.size() >= 23;
      v = Varian_Without_Quotes(v);
      out += " " + (long_text ? v.substr(0, 20) + "..." : v);
    }
  }
  return out;
}

}  // namespace

// Reads one group, a count followed by that many values over as many lines as needed. Answers the
// stated count, which can exceed the values stored, 0 for a blank first line, or -1 after a failed
// read. *end is only ever set to true, so the caller must initialise it.
int Varian_Read_Procpar_Values(Reader_Input& input, bool* end, std::vector<std::string>* values) {
  values->clear();
  std::string line;
  int stated = 0;
  std::size_t seen = 0;
  bool first = true;
  std::vector<std::string_view> words;
  do {
    bool form_feed = false;
    const Header_Line got = Reader_Header_Line(input, Line_Limit, &line, &form_feed);
    if (got == Header_Line::Failed) return -1;
    if (got == Header_Line::Last) *end = true;
    // The old views point into the line just refilled and must be dropped before they are used
    // again.
    words.clear();
    Line_Values(line, &words);
    std::size_t i = 0;
    if (first) {
      if (words.empty()) return 0;
      // A negative count is held to 0; cast to an unsigned type below, it would otherwise become a
      // huge number of values to wait for.
      stated = std::max(0, std::atoi(std::string(words[0]).c_str()));
      Error_Fct(input.window(), Level_Trace, "%d -> %s", stated, line.c_str());
      first = false;
      i = 1;
    }
    // seen also advances for values beyond Varian_Value_Most that are not stored; otherwise the
    // loop would read on into the next group looking for them.
    for (; i < words.size() && seen < static_cast<std::size_t>(stated); ++i, ++seen)
      if (values->size() < Varian_Value_Most) values->emplace_back(words[i].substr(0, Varian_Value_Size));
  } while (seen < static_cast<std::size_t>(stated) && !*end);
  return stated;
}

// Answers 1 at the end of the file and 0 after a failed read or a failed store; fields filled
// before a failure stay filled.
int Varian_Read_Procpar(Message_Owner window, const char* label, Reader_Input& input, Kest_Image* r,
                        const Varian_Rules& rules) {
  Error_Fct(window, Level_Trace_3, "in Varian_Read_Procpar()");
  const std::string title = std::string("------ ------ Varian \"") + label + "\" Header ------ ------";
  Reader_List_Title(window, title.c_str());
  std::string line;
  std::vector<std::string> values, enumeration;
  for (bool end = false; !end;) {
    bool form_feed = false;
    const Header_Line got = Reader_Header_Line(input, Line_Limit, &line, &form_feed);
    if (got == Header_Line::Failed) return 0;
    if (got == Header_Line::Last) end = true;
    const std::vector<std::string> definition = Varian_Words(line);
    int count = 0;
    values.clear();
    if (!end) {
      count = Varian_Read_Procpar_Values(input, &end, &values);
      // The enumeration is read only to move the input past it, and only if the values did not
      // already end the file.
      if (count < 0 || (!end && Varian_Read_Procpar_Values(input, &end, &enumeration) < 0)) return 0;
    }
    if (definition.empty()) continue;
    const std::string& name = definition[0];
    // The third word selects how values are listed: 1 as they stand, 2 as texts without quotes. A
    // shorter definition gives 0, which lists none.
    const int basic = definition.size() >= 3 ? std::atoi(definition[2].c_str()) : 0;
    const std::string listing = Entry_Listing(name, count, basic, &values);
    const std::string v = values.empty() ? std::string() : values[0];
    // Called for unknown names too, since the rules map may ask for any key.
    if (!Varian_Rules_Apply(window, rules, name, v, Varian_Rule_Listing::Parameter)) return 0;
    if (!Take_Parameter(name, v, r)) return 0;
    Reader_List(window, Is_Known(name) ? "*    %s" : "     %s", listing.c_str());
  }
  return 1;
}
