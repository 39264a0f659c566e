/*
 * Cuts file names into folder, base name and extension, builds the full name of an image line, and
 * refuses whatever exceeds the module's limits. Folder_Length finds the last separator; Split
 * builds on it, and Read_Analyse_File uses it to decide whether the default folder is needed.
 * Read_Analyse_File also reads the path, patient and default folder texts that read_state owns, so
 * those must be set before the line is analysed. Names that are too long end in Report_Too_Long
 * and a false or 0 result.
 */
#include "plugins/system/system_load/read_names.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "plugins/system/system_load/read_state.h"
#include "plugins/system/system_load/read_texts.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

namespace read_names {

namespace {

bool Is_Separator(char c) { return c == '/' || c == '\\'; }

// A heap copy of `text` (NULL stays NULL); false after a memory report.
bool Copy_Out(const char* text, char** out, const char* label) {
  *out = nullptr;
  // An absent text counts as success, so callers must judge by the return value and not by *out
  // being NULL.
  if (text == nullptr) return true;
  *out = strdup(text);
  if (*out != nullptr) return true;
  Error_Memory(Memory_Call::Strdup, __LINE__, "read_work_analyse", label, 0, 0);
  return false;
}

}  // namespace

std::string Unquoted(const char* argument) { return std::string(Unquoted_View(argument)); }

std::string_view Unquoted_View(const char* argument) {
  if (argument == nullptr) return {};
  // The view points into `argument` itself and lasts no longer than that text does.
  if (argument[0] != '"') return argument;
  // As Str_Strip_Quotes cuts: the opening quote, and a closing one after it.
  std::size_t n = std::strlen(argument + 1);
  // The text after the opening quote has n characters, so its last one is argument[n]. For "ab" in
  // quotes n is 3, argument[3] is the closing quote and n drops to 2. A lone quote gives n = 0 and
  // an empty view.
  if (n > 0 && argument[n] == '"') --n;
  return std::string_view(argument + 1, n);
}

std::size_t Folder_Length(std::string_view path) {
  // From the end, one byte a turn: the base name is short.
  std::size_t length = path.size();
  while (length > 0 && !Is_Separator(path[length - 1])) --length;
  return length;
}

// Read in place: only the three parts are made (every line of a read splits
// its name several times).
Path_Parts Split(const char* path) {
  Path_Parts parts;
  const std::string_view text = path != nullptr ? path : "";
  const std::size_t base = Folder_Length(text);
  parts.folder = text.substr(0, base);
  const std::string_view rest = text.substr(base);
  std::size_t lead = 0;
  while (lead < rest.size() && rest[lead] == '.') ++lead;
  const std::size_t dot = rest.rfind('.');
  // A dot among the leading ones starts no extension: ".profile" has lead 1 and dot 0, so it is
  // all name. "a.nii.gz" has its last dot at 5 and splits into "a.nii" and ".gz".
  if (dot != std::string_view::npos && dot >= lead) {
    parts.name = rest.substr(0, dot);
    parts.extension = rest.substr(dot);
  } else {
    parts.name = rest;
  }
  return parts;
}

bool Extension_Is(const std::string& extension, const char* wanted) {
  if (wanted == nullptr) return false;
  const char* e = extension.c_str();
  if (*e == '.') ++e;
  if (*wanted == '.') ++wanted;
  // Without this test two empty extensions would compare as equal.
  if (*e == '\0' || *wanted == '\0') return false;
  // Only three characters count, so "tiff" matches "tif", while "ta" does not match "tag" because
  // the terminator takes part.
  return strncasecmp(e, wanted, 3) == 0;
}

void Report_Too_Long(const char* name, const char* why) {
  const std::size_t n = std::strlen(name);
  Error_Fct(hwnd, Level_Warning, "%s", read_texts::Error_Open);
  // The tail starts 17 characters before the end, or at the start of a shorter name, so the
  // pointer never falls before the text.
  Error_Fct(hwnd, Level_Warning, read_texts::Line_Name_Short, name, name + (n > 17 ? n - 17 : 0));
  Error_Fct(hwnd, Level_Warning, "%s", why);
}

void Report_Name(const char* name) {
  const std::size_t n = std::strlen(name);
  if (n > 31)
    Error_Fct(hwnd, Level_Warning, read_texts::Line_Name_Short, name, name + n - 17);
  else
    Error_Fct(hwnd, Level_Warning, read_texts::Line_Name, name);
}

bool Open_Name(const char* name, std::string* path, Path_Parts* parts) {
  constexpr int Folder_Max = 259;
  constexpr int Part_Max = 256;
  if (name == nullptr) return false;
  // Measured on the raw argument, so surrounding blanks and quotes count towards the limit.
  if (std::strlen(name) > std::size_t(read_state::Path_Max)) {
    Report_Too_Long(name, read_texts::Line_Path_Long);
    return false;
  }
  std::string text = name;
  // Blanks go first, so that an opening quote behind them becomes the first character. Both calls
  // shorten the text inside the buffer, and the resize then brings the string's own size back in
  // line.
  Str_Strip_Spaces(text.data());
  Str_Strip_Quotes(text.data());
  text.resize(std::strlen(text.c_str()));
  Path_Parts split = Split(text.c_str());
  char why[64] = "";
  // The limits themselves are refused: 258 characters is the longest folder, 255 the longest base
  // name or extension, its dot included. `why` stays empty when all parts fit.
  if (split.folder.size() >= std::size_t(Folder_Max))
    std::snprintf(why, sizeof why, read_texts::Line_Folder_Long, Folder_Max);
  else if (split.name.size() >= std::size_t(Part_Max))
    std::snprintf(why, sizeof why, read_texts::Line_Base_Long, Part_Max);
  else if (split.extension.size() >= std::size_t(Part_Max))
    std::snprintf(why, sizeof why, read_texts::Line_Ext_Long, Part_Max);
  if (why[0] != '\0') {
    Report_Too_Long(text.c_str(), why);
    return false;
  }
  *path = std::move(text);
  *parts = std::move(split);
  return true;
}

bool Folder_Text(const char* argument, std::string* folder) {
  std::string text = Unquoted(argument);
  // An empty argument stays empty instead of turning into "/". The slash is added before the
  // length test, so it counts too.
  if (!text.empty() && !Is_Separator(text.back())) text += '/';
  if (text.size() > std::size_t(read_state::Path_Max)) {
    Report_Too_Long(text.c_str(), read_texts::Line_Path_Long);
    return false;
  }
  *folder = text;
  return true;
}

int Read_Analyse_File(int count, char** args, char** name, char** offset, char** index) {
  *name = *offset = *index = nullptr;
  if (count < 1 || args == nullptr || args[0] == nullptr) return 0;
  std::string_view rest = Unquoted_View(args[0]);
  std::string full;
  // $PATIENT is replaced only directly after $PATH. No separator is inserted: with "/d/" and "p1/"
  // stored, "$PATH$PATIENTimg.gli" becomes "/d/p1/img.gli".
  if (rest.starts_with("$PATH")) {
    if (read_state::Read_Path != nullptr) full = read_state::Read_Path;
    rest.remove_prefix(5);
    if (rest.starts_with("$PATIENT")) {
      if (read_state::Read_Patient != nullptr) full += read_state::Read_Patient;
      rest.remove_prefix(8);
    }
  }
  full += rest;
  if (Folder_Length(full) == 0 && read_state::Default_File_Path != nullptr)
    full = read_state::Default_File_Path + full;
  if (full.size() > std::size_t(read_state::Path_Max)) {
    Report_Too_Long(full.c_str(), read_texts::Line_Path_Long);
    return 0;
  }

  const char* offset_text = nullptr;
  const char* index_text = nullptr;
  // A recognised key at i has its value at i + 2, hence the step of three; other words are passed
  // one at a time. Only the first letter is tested, t and z share the offset, and a later key
  // replaces an earlier one, even with NULL when its value is missing.
  for (int i = 1; i < count;) {
    const char* key = args[i] != nullptr ? args[i] : "";
    const char k = key[0];
    if (k == 't' || k == 'T' || k == 'z' || k == 'Z' || k == 'i' || k == 'I') {
      const char* value = i + 2 < count ? args[i + 2] : nullptr;
      (k == 'i' || k == 'I' ? index_text : offset_text) = value;
      i += 3;
    } else {
      ++i;
    }
  }
  if (!Copy_Out(full.c_str(), name, "name") || !Copy_Out(offset_text, offset, "offset") ||
      !Copy_Out(index_text, index, "index")) {
    // The index is copied last, so on any failure it is still NULL and only the first two may need
    // freeing.
    std::free(*name);
    std::free(*offset);
    *name = *offset = nullptr;
    return 0;
  }
  return 1;
}

}  // namespace read_names
