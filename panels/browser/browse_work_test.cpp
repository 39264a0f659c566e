/*
 * Holds the sort tables and fills them from a settings file. Browse_Settings_Read splits the file
 * into lines and, by the number of arguments, calls Define, Add_Named or Add_Tag, which create
 * missing tables and levels as they go. Build_Dicom then collects the distinct tests in dicom and
 * writes each test's position back as its index; before that the index is merely 0. It therefore
 * has to run after the last test is added and before files are sorted by these tables.
 */
#include "panels/browser/browse_work_test.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "panels/browser/browse_texts.h"
#include "support/dicomlib/dictionary.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"
#include "widgets/popup.h"

namespace {

// Links the word used in settings, the element stored in a test of BROWSE_NAMED_GROUP, and the
// title shown in the tree. Both searches return pointers into this array, which stay valid for the
// whole run.
constexpr Browse_Key_Word Key_Words[] = {
    {"file_name", BROWSE_KEY_FILE_NAME, "file name"},
    {"pos_d", BROWSE_KEY_POS_D, "pos d"},
    {"patient_name", BROWSE_KEY_PATIENT_NAME, "patient name"},
    {"patient_id", BROWSE_KEY_PATIENT_ID, "patient ID"},
    {"study_num", BROWSE_KEY_STUDY_NUM, "study nb"},
    {"series_num", BROWSE_KEY_SERIES_NUM, "series nb"},
    {"study_id", BROWSE_KEY_STUDY_ID, "study ID"},
    {"acquisition_num", BROWSE_KEY_ACQUISITION_NUM, "aquisition nb"},
    {"image_num", BROWSE_KEY_IMAGE_NUM, "image nb"},
    {"accession_num", BROWSE_KEY_ACCESSION_NUM, "accession nb"},
    {"study_date", BROWSE_KEY_STUDY_DATE, "study date"},
    {"series_date", BROWSE_KEY_SERIES_DATE, "series date"},
    {"image_date", BROWSE_KEY_IMAGE_DATE, "image date"},
};

// Table and level numbers: decimal, modulo 256 (so 256 is table 0).
int Number_256(const char* text) {
  const long n = std::strtol(text, nullptr, 10);
  // The remainder of a negative number is negative in C++, so 256 is added before the second
  // modulo: -1 becomes 255 and 257 becomes 1. Text without leading digits gives 0.
  return static_cast<int>(((n % 256) + 256) % 256);
}

// Up to four hexadecimal digits.
uint16_t Hex_4(const char* text) {
  // Stops at the first character that is no hexadecimal digit, so "0010" and "10" both give 16,
  // while text without such a digit gives 0. Further digits after the fourth are ignored.
  unsigned value = 0;
  for (int i = 0; i < 4 && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    value = value * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  return static_cast<uint16_t>(value);
}

std::string Unquoted(const char* text) {
  std::string s = text;
  // Quote stripping needs a writable buffer. The result is copied into the returned string before
  // the buffer goes away.
  std::vector<char> buffer(s.begin(), s.end());
  buffer.push_back('\0');
  return Str_Strip_Quotes(buffer.data());
}

}  // namespace

const Browse_Key_Word* Browse_Key_Find(const char* word) {
  if (word == nullptr) return nullptr;
  for (const Browse_Key_Word& k : Key_Words)
    if (strcasecmp(k.word, word) == 0) return &k;
  return nullptr;
}

const Browse_Key_Word* Browse_Key_Of(uint16_t element) {
  for (const Browse_Key_Word& k : Key_Words)
    if (k.element == element) return &k;
  return nullptr;
}

// Defining a table again drops its levels, so a definition must come before the tests that belong
// to it. Skipped numbers become default tables. A null name leaves the table unnamed, and
// Browse_Tree_Sorted then gives only a root; an empty name still counts as named.
int Browse_Tables::Define(int table, const char* name) {
  table = ((table % 256) + 256) % 256;
  if (sorts.size() <= static_cast<std::size_t>(table)) sorts.resize(table + 1);
  Browse_Sort& sort = sorts[table];
  sort.levels.clear();
  sort.named = name != nullptr;
  sort.name = name ? name : "";
  return 1;
}

// Creates the table and all levels up to the requested one, without naming the table. The
// reference is good only until sorts or the levels grow again, so callers use it at once.
Browse_Level& Browse_Tables::Level(int table, int level) {
  table = ((table % 256) + 256) % 256;
  level = ((level % 256) + 256) % 256;
  if (sorts.size() <= static_cast<std::size_t>(table)) sorts.resize(table + 1);
  Browse_Sort& sort = sorts[table];
  if (sort.levels.size() <= static_cast<std::size_t>(level)) sort.levels.resize(level + 1);
  return sort.levels[level];
}

int Browse_Tables::Add_Named(int table, int level, const char* word) {
  const Browse_Key_Word* key = Browse_Key_Find(word);
  // Checked before Level is called, so an unknown word does not leave an empty table or level
  // behind.
  if (key == nullptr) return 0;
  Level(table, level).tests.push_back({BROWSE_NAMED_GROUP, key->element, 0});
  return 1;
}

int Browse_Tables::Add_Tag(int table, int level, uint16_t group, uint16_t element) {
  Level(table, level).tests.push_back({group, element, 0});
  return 1;
}

int Browse_Tables::Build_Dicom() {
  for (Browse_Sort& sort : sorts)
    for (Browse_Level& level : sort.levels)
      for (Browse_Test& test : level.tests) {
        // Tests with the same group and element share one entry: tests A, B, A receive the indices
        // 0, 1, 0. A repeated call finds the existing entries again and appends only new ones, so
        // earlier indices keep their meaning.
        std::size_t i = 0;
        while (i < dicom.size() && (dicom[i].group != test.group || dicom[i].element != test.element)) ++i;
        if (i == dicom.size()) {
          // Named tests get an entry as well, but without a name, since their titles come from
          // Key_Words.
          Browse_Dicom_Entry entry{test.group, test.element, ""};
          if (test.group != BROWSE_NAMED_GROUP)
            if (const NEMA_db_Entry* found = NEMA_db_Locate(test.group, test.element); found && found->name)
              entry.name = found->name;
          dicom.push_back(std::move(entry));
        }
        test.index = static_cast<uint16_t>(i);
      }
  return 1;
}

void Browse_Tables::Dump(Win_Handle owner) const {
  Error_Fct(owner, Level_Trace, BROWSE_DUMP_DICOM_COUNT, static_cast<int>(dicom.size()));
  for (std::size_t i = 0; i < dicom.size(); ++i)
    Error_Fct(owner, Level_Trace, BROWSE_DUMP_DICOM_ENTRY, static_cast<int>(i), dicom[i].group, dicom[i].element,
              dicom[i].name.empty() ? "----" : dicom[i].name.c_str());
  Error_Fct(owner, Level_Trace, "%s", "");
  Error_Fct(owner, Level_Trace, BROWSE_DUMP_SORT_COUNT, static_cast<int>(sorts.size()));
  for (const Browse_Sort& sort : sorts) {
    Error_Fct(owner, Level_Trace, BROWSE_DUMP_SORT_NAME, sort.name.c_str());
    for (std::size_t l = 0; l < sort.levels.size(); ++l) {
      const std::string prefix(4 * (l + 1), ' ');
      for (const Browse_Test& test : sort.levels[l].tests) {
        if (test.group == BROWSE_NAMED_GROUP) {
          if (const Browse_Key_Word* key = Browse_Key_Of(test.element))
            Error_Fct(owner, Level_Trace, BROWSE_DUMP_NAMED, prefix.c_str(), key->word);
          else
            Error_Fct(owner, Level_Trace, BROWSE_DUMP_BAD, prefix.c_str(), test.group, test.element);
          continue;
        }
        // The bound matters when the dump runs before Build_Dicom, while dicom is still empty.
        const std::string& name = test.index < dicom.size() ? dicom[test.index].name : std::string();
        Error_Fct(owner, Level_Trace, BROWSE_DUMP_TAG, prefix.c_str(), test.group, test.element, test.index,
                  name.empty() ? "---" : name.c_str());
      }
    }
    Error_Fct(owner, Level_Trace, "%s", "");
  }
}

int Browse_Settings_Read(Browse_Tables& tables, const std::string& path, bool dicom_kind, Win_Handle owner) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  // A file that cannot be opened counts as valid. Only an unknown key word makes the result 0.
  if (file == nullptr) return 1;
  int valid = 1;
  int number = 0;
  std::string line;
  int c = 0;
  bool too_long = false;
  auto take = [&]() {
    // Counts blank, commented and overlong lines too, so the number in the warning matches the
    // file.
    ++number;
    if (too_long) {
      Error_Fct(owner, Level_Warning, BROWSE_LINE_TOO_LONG, number, path.c_str(), BROWSE_SETTINGS_LINE_MAX);
      return;
    }
    // Everything from the first semicolon on is a comment.
    if (const std::size_t semi = line.find(';'); semi != std::string::npos) line.resize(semi);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    // The tokens point into this buffer, so it must live until the arguments have been used.
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    const char* command = nullptr;
    std::vector<const char*> args;
    for (char* token = Str_Strtok(buffer.data(), " \t"); token; token = Str_Strtok(nullptr, " \t")) {
      const std::size_t n = std::strlen(token);
      // The first token that ends in a colon is the command; later ones of that form are ordinary
      // arguments.
      if (command == nullptr && n > 0 && token[n - 1] == ':')
        command = token;
      else
        args.push_back(token);
    }
    if (command == nullptr || strncasecmp(command, "bro", 3) != 0 || args.empty()) return;
    const bool is_dicom = strcasecmp(args[0], BROWSE_KIND_DICOM) == 0;
    // One file may hold lines of both kinds, and a call takes only those it was asked for.
    if (is_dicom != dicom_kind) return;
    const int table = Number_256(args[1 < args.size() ? 1 : 0]);
    // The argument count tells the forms apart: kind, table, name; kind, table, level, word; kind,
    // table, level, group, element. So "1 2 0020 0013" after the kind adds tag 0020,0013 to level
    // 2 of table 1. Other counts are ignored.
    switch (args.size()) {
      case 3:
        (void)tables.Define(table, Unquoted(args[2]).c_str());
        break;
      case 4: {
        const std::string word = Unquoted(args[3]);
        if (!tables.Add_Named(table, Number_256(args[2]), word.c_str())) {
          char text[512];
          std::snprintf(text, sizeof text, BROWSE_BAD_VALUE_TEXT, word.c_str());
          (void)PopUp_Message(BROWSE_BAD_VALUE_TITLE, BROWSE_BAD_VALUE_CAPTION, text, 0, 0);
          Error_Fct(owner, Level_Trace, BROWSE_TRACE_BAD_VALUE, word.c_str());
          // Reading goes on, so the remaining lines still take effect and further bad words are
          // reported too.
          valid = 0;
        }
        break;
      }
      case 5:
        (void)tables.Add_Tag(table, Number_256(args[2]), Hex_4(args[3]), Hex_4(args[4]));
        break;
      default:
        break;
    }
  };
  while ((c = std::fgetc(file)) != EOF) {
    if (c == '\n') {
      take();
      line.clear();
      too_long = false;
      continue;
    }
    // A line of exactly the maximum length is accepted; the next character marks it as too long,
    // and the rest is read without being stored.
    if (line.size() >= static_cast<std::size_t>(BROWSE_SETTINGS_LINE_MAX))
      too_long = true;
    else
      line.push_back(static_cast<char>(c));
  }
  // Handles a last line that has no newline at its end.
  if (!line.empty() || too_long) take();
  std::fclose(file);
  return valid;
}
