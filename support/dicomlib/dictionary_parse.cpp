// Table text → Dict_Table. The file is kept whole and cut in place, so names
// and keywords cost no allocation of their own.
#include <algorithm>
#include <cstring>

#include "support/dicomlib/dicom_texts.h"
#include "support/dicomlib/dictionary_table.h"
#include "support/utilcore/messages.h"

namespace {

// Turns the text of a table file into a Dict_Table. Dict_Table_Parse first moves the text into the
// table, then cuts it into lines, has Parse_Line split and check each one, and gathers the good
// ones with their line numbers in an exact and a masked list. Both lists are sorted before
// duplicates are dropped, and the slot index comes last because it records positions in the
// finished exact list. Names and keywords point into the text, so that string must not be changed
// or moved afterwards.
constexpr const char* Real_VRs[] = {
    "AE", "AS", "AT", "CS", "DA", "DS", "DT", "FD", "FL", "IS", "LO", "LT",
    "OB", "OD", "OF", "OL", "OV", "OW", "PN", "SH", "SL", "SQ", "SS", "ST",
    "SV", "TM", "UC", "UI", "UL", "UN", "UR", "US", "UT", "UV"};

constexpr const char* Pseudo_VRs[] = {NEMA_db_VR_OB_or_OW, NEMA_db_VR_US_or_SS,
                                      NEMA_db_VR_US_or_OW, NEMA_db_VR_US_SS_or_OW};

bool Is_Blank(char c) { return c == ' ' || c == '\t'; }

// Reports malformed lines: the first few in full, the rest only counted.
class Line_Reporter {
 public:
  Line_Reporter(Message_Owner window, const char* path) : window_(window), path_(path) {}
  void Bad(int line, const char* why) {
    if (++count_ <= Dict_Report_Max)
      Error_Fct(window_, Level_Warning, dicom_texts::DICOM_Dictionary_Line_Skipped, path_, line, why);
  }
  // Runs when Dict_Table_Parse returns, so duplicates found after sorting are counted too. With 25
  // bad lines, 20 are reported in full and this adds one message for the other 5.
  ~Line_Reporter() {
    if (count_ > Dict_Report_Max)
      Error_Fct(window_, Level_Warning,
                dicom_texts::DICOM_Dictionary_More_Malformed_Lines,
                path_, count_ - Dict_Report_Max);
  }

 private:
  Message_Owner window_;
  const char* path_;
  int count_ = 0;
};

// Four hex digits, 'x' for any: answers the value and the mask of fixed bits.
bool Parse_Tag_Part(const char* text, uint16_t* value, uint16_t* mask) {
  if (std::strlen(text) != 4) return false;
  unsigned v = 0, m = 0;
  for (int i = 0; i < 4; ++i) {
    char c = text[i];
    unsigned digit;
    bool any = false;
    if (c >= '0' && c <= '9') digit = unsigned(c - '0');
    else if (c >= 'A' && c <= 'F') digit = unsigned(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f') digit = unsigned(c - 'a' + 10);
    else if (c == 'x' || c == 'X') digit = 0, any = true;
    else return false;
    // An 'x' adds a zero digit to both value and mask, as the masked match needs: "60xx" gives
    // value 0x6000 and mask 0xFF00.
    v = (v << 4) | digit;
    m = (m << 4) | (any ? 0u : 0xFu);
  }
  *value = uint16_t(v);
  *mask = uint16_t(m);
  return true;
}

// "--" gives the empty VR of items and delimiters.
bool Parse_VR(const char* text, char vr[3]) {
  if (std::strcmp(text, "--") == 0) {
    vr[0] = '\0';
    return true;
  }
  bool known = false;
  for (const char* r : Real_VRs) known = known || std::strcmp(text, r) == 0;
  for (const char* r : Pseudo_VRs) known = known || std::strcmp(text, r) == 0;
  if (!known) return false;
  // Each accepted text is two letters long, so three bytes take the terminator along and fill `vr`
  // exactly.
  std::memcpy(vr, text, 3);
  return true;
}

bool Parse_VM(const char* text, char vm[8]) {
  std::size_t n = std::strlen(text);
  // Seven characters and the terminator fill the eight bytes of `vm`.
  if (n == 0 || n > 7) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = text[i];
    if (!((c >= '0' && c <= '9') || c == 'n' || c == '-')) return false;
  }
  std::memcpy(vm, text, n + 1);
  return true;
}

bool Valid_Keyword(const char* text) {
  for (const char* p = text; *p; ++p) {
    char c = *p;
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
          c == '_'))
      return false;
  }
  return true;
}

bool Valid_Name(const char* text) {
  // Read as unsigned so that bytes from 0x80 up, as in UTF-8 names, are not negative and refused
  // as control characters.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    if (*p < 0x20 && *p != '\t') return false;
  return true;
}

// Cuts one line (NUL-terminated, inside the table text) into its fields.
// Answers NULL when the line is good, or why it is not.
const char* Parse_Line(char* line, Dict_Masked* out, int* fixed_total) {
  char* fields[6];
  char* p = line;
  for (int f = 0; f < 6; ++f) {
    while (Is_Blank(*p)) ++p;
    if (*p == '\0') return "fields missing (group element VR VM retired keyword name)";
    fields[f] = p;
    while (*p != '\0' && !Is_Blank(*p)) ++p;
    // Steps past the cut only when a blank was there. At the end of the line `p` stays on the
    // terminator, so the next round answers "fields missing" instead of running into the following
    // line.
    if (*p != '\0') *p++ = '\0';
  }
  while (Is_Blank(*p)) ++p;
  // The name is the rest of the line, inner blanks included; it may be empty.
  char* name = p;
  char* end = name + std::strlen(name);
  while (end > name && Is_Blank(end[-1])) --end;
  *end = '\0';

  NEMA_db_Entry& e = out->entry;
  e = NEMA_db_Entry{};
  if (!Parse_Tag_Part(fields[0], &e.group, &out->group_mask)) return "bad group";
  if (!Parse_Tag_Part(fields[1], &e.element, &out->element_mask)) return "bad element";
  if (!Parse_VR(fields[2], e.vr)) return "unknown VR";
  if (!Parse_VM(fields[3], e.vm)) return "bad VM";
  if (std::strcmp(fields[4], "R") == 0) e.retired = 1;
  else if (std::strcmp(fields[4], "-") != 0) return "retired mark is neither R nor -";
  if (std::strcmp(fields[5], "-") == 0) e.keyword = "";
  else if (Valid_Keyword(fields[5])) e.keyword = fields[5];
  else return "bad keyword";
  if (!Valid_Name(name)) return "control character in the name";
  e.name = name;

  int fixed = 0;
  // Counts the mask digits that are not zero: "60xx 0010" gives 0xFF00FFFF, hence 6.
  for (unsigned m = (unsigned(out->group_mask) << 16) | out->element_mask; m; m >>= 4)
    fixed += (m & 0xF) ? 1 : 0;
  *fixed_total = fixed;
  out->fixed_digits = fixed;
  return nullptr;
}

// The group fills the high half, so number order is tag order: (0010,0020) becomes 0x00100020.
uint32_t Key(const NEMA_db_Entry& e) { return (uint32_t(e.group) << 16) | e.element; }

}  // namespace

std::unique_ptr<Dict_Table> Dict_Table_Parse(Message_Owner window, const char* path,
                                             std::string text) {
  auto table = std::make_unique<Dict_Table>();
  // Must precede the parsing: moving a short string later could relocate its characters and leave
  // the entries' pointers dangling.
  table->text = std::move(text);
  Line_Reporter report(window, path);

  struct Numbered_Exact {
    NEMA_db_Entry entry;
    int line;
  };
  struct Numbered_Masked {
    Dict_Masked masked;
    int line;
  };
  std::vector<Numbered_Exact> exact;
  std::vector<Numbered_Masked> masked;

  // The string's own terminator ends the last line when the file lacks a
  // final line feed, so every line can be cut in place.
  char* p = table->text.data();
  char* const stop = p + table->text.size();
  for (int number = 1; p < stop; ++number) {
    char* eol = static_cast<char*>(std::memchr(p, '\n', std::size_t(stop - p)));
    if (eol == nullptr) eol = stop;
    char* line = p;
    p = eol + 1;
    char* end = eol;
    if (end > line && end[-1] == '\r') --end;
    *end = '\0';
    if (std::size_t(end - line) > Dict_Line_Max) {
      report.Bad(number, "line too long");
      continue;
    }
    // An embedded NUL would end the C strings early and silently hide the rest of the line.
    if (std::memchr(line, '\0', std::size_t(end - line)) != nullptr) {
      report.Bad(number, "NUL byte in the line");
      continue;
    }
    const char* first = line;
    while (Is_Blank(*first)) ++first;
    if (*first == '\0' || *first == '#') continue;

    Dict_Masked entry;
    int fixed = 0;
    if (const char* why = Parse_Line(line, &entry, &fixed)) {
      report.Bad(number, why);
      continue;
    }
    // Eight fixed digits mean a tag without any 'x'.
    if (fixed == 8) exact.push_back({entry.entry, number});
    else masked.push_back({entry, number});
  }

  // Stable, so among equal tags the earliest line of the file is kept and the later ones are
  // reported. Sorting makes duplicates neighbours, so comparing with the last kept entry is
  // enough.
  std::stable_sort(exact.begin(), exact.end(), [](const Numbered_Exact& a, const Numbered_Exact& b) {
    return Key(a.entry) < Key(b.entry);
  });
  table->exact.reserve(exact.size());
  for (const Numbered_Exact& e : exact) {
    if (!table->exact.empty() && Key(table->exact.back()) == Key(e.entry)) {
      report.Bad(e.line, "second entry for the same tag");
      continue;
    }
    table->exact.push_back(e.entry);
  }

  // Dict_Table_Locate takes the first match, so "60xx 0010" (6 digits) must stand before "60xx
  // 00xx" (4). File order decides between equal counts.
  std::stable_sort(masked.begin(), masked.end(), [](const Numbered_Masked& a, const Numbered_Masked& b) {
    return a.masked.fixed_digits > b.masked.fixed_digits;
  });
  for (const Numbered_Masked& m : masked) {
    // The masks count as well as the tag: "6000" and "60xx" share the value 0x6000 but match
    // different groups.
    bool twice = std::any_of(table->masked.begin(), table->masked.end(), [&](const Dict_Masked& o) {
      return o.group_mask == m.masked.group_mask && o.element_mask == m.masked.element_mask &&
             Key(o.entry) == Key(m.masked.entry);
    });
    if (twice) {
      report.Bad(m.line, "second entry for the same mask");
      continue;
    }
    table->masked.push_back(m.masked);
  }
  Dict_Table_Index(*table);
  return table;
}
