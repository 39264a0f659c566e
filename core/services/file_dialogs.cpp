/*
 * Runs the open, save and folder dialogs, builds and parses their filter texts, and opens or
 * closes files by name. A dialog call raises the focus lock, fills a request, and lowers the lock
 * on every way out; the open and save dialogs start in the folder kept in a script variable and
 * update it after a successful choice. Opening goes through a quoted script line, while closing
 * works directly on the 1D, 2D and 3D databases and announces each change.
 */
#include "core/services/file_dialogs.h"

#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/model/broadcast.h"
#include "core/model/database_store.h"
#include "core/model/file_2d.h"
#include "core/model/tree_1d.h"
#include "core/geometry/database_3d.h"
#include "core/geometry/tree_3d.h"
#include "core/services/progress_strip.h"
#include "core/services/script_engine.h"
#include "core/services/script_vars.h"
#include "core/services/services_texts.h"
#include "platform/window/win_dialogs.h"
#include "plugin_api/names/system_curve_names.h"
#include "plugin_api/names/system_load_names.h"
#include "plugin_api/names/system_ui_names.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

namespace {

// Shared by all calls of Fct_Create_szFilter, so a returned filter lasts only until the next call.
// The two extra bytes leave room for the closing NULs.
char Filter_Text[FILTER_TEXT_MAX + 2];

// Default option bits of the two dialogs. The flags argument of the calls below removes bits from
// them and cannot add one.
constexpr int Open_Options = 0x281A04;
constexpr int Save_Options = 0x280006;

// Does nothing when the variable does not exist. The lock is a plain value, not a counter, so each
// return after Focus_Lock(1) needs its own Focus_Lock(0).
void Focus_Lock(std::uint8_t value) {
  if (void* p = Fct_Variable_Get(var_names::INTERFACE_LOCK_FOCUS, nullptr, nullptr, nullptr, 1))
    *static_cast<std::uint8_t*>(p) = value;
}

std::string Default_Path() {
  const auto* text =
      static_cast<const char*>(Fct_Variable_Value(var_names::DEFAULT_FILE_PATH, nullptr, nullptr, nullptr));
  return text != nullptr ? text : "";
}

// Remembers the folder of a chosen file (with its '/') in $DEFAULT_FILE_PATH.
void Remember_Folder(const std::string& folder) {
  void* p = Fct_Variable_Get(var_names::DEFAULT_FILE_PATH, nullptr, nullptr, nullptr, 1);
  if (p == nullptr) return;
  char** slot = static_cast<char**>(p);
  // The copy is made before the old text is freed, so a failed strdup leaves the previous folder
  // in place. An empty folder stores null.
  char* copy = nullptr;
  if (!folder.empty()) {
    copy = strdup(folder.c_str());
    if (copy == nullptr) {
      MEMORY_ERROR_STRDUP("(*Default_File_Path)");
      return;
    }
  }
  std::free(*slot);
  *slot = copy;
}

// Keeps everything up to and including the last slash: "/data/a/b.tif" gives "/data/a/", and a
// name without a slash gives an empty text. A folder longer than 258 characters is cut and its
// last character replaced, so the result still ends in a slash.
std::string Folder_Of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  if (folder.size() > 258) folder.resize(258);
  if (!folder.empty() && folder.back() != '/') folder.back() = '/';
  return folder;
}

// The dialog filters of a filter text (pairs of NUL-ended texts, an empty
// text at the end).
std::vector<Win_File_Filter> Parse_Filter(const char* filter) {
  std::vector<Win_File_Filter> out;
  if (filter == nullptr) return out;
  const char* p = filter;
  for (int guard = 0; *p != '\0' && guard < FILTER_TEXT_MAX; ++guard) {
    Win_File_Filter f;
    f.description = p;
    p += std::strlen(p) + 1;
    std::string patterns = p;
    // Steps over the ending NUL only when there were patterns. If they are empty, p already stands
    // on the closing NUL and must not move past the end of the text.
    p += std::strlen(p) + (*p != '\0' ? 1 : 0);
    std::size_t start = 0;
    // The <= lets a text ending in a semicolon finish normally: the last piece is empty and is not
    // added.
    while (start <= patterns.size()) {
      const std::size_t end = patterns.find(';', start);
      const std::string one = patterns.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (!one.empty()) f.patterns.push_back(one);
      if (end == std::string::npos) break;
      start = end + 1;
    }
    out.push_back(f);
    if (*p == '\0') break;
  }
  return out;
}

// Closes the files of the 1D database's list whose path equals `name`: that
// list is its module's (the 2D and 3D ones are the model's stores).
int Close_1D_Files(const char* name) {
  void* nb_p = Fct_Variable_Get(var_names::DB_1D_FILE_NB, nullptr, nullptr, nullptr, 1);
  void* pt_p = Fct_Variable_Get(var_names::DB_1D_FILE_PT, nullptr, nullptr, nullptr, 1);
  if (nb_p == nullptr || pt_p == nullptr) return 0;
  return Files_Close_Path(*static_cast<std::int32_t*>(nb_p), *static_cast<Vorlan_1D_File***>(pt_p), name);
}

void Dialog_Error(const char* name) {
  Error_Fct(hwnd, Level_Warning, services_texts::In_GetOpenFileName, name);
}

}  // namespace

// Takes n pairs of a description and the name of a script variable that lists extensions. "Images"
// with the list "tif png" becomes "Images (*.tif,*.png)", NUL, "*.tif;*.png", NUL, the format
// Parse_Filter reads. A pair whose variable has no value is left out.
const char* Fct_Create_szFilter(int n, ...) {
  std::memset(Filter_Text, 0, sizeof Filter_Text);
  std::size_t used = 0;
  va_list args;
  va_start(args, n);
  for (int pair = 0; pair < n; ++pair) {
    // Both arguments are fetched before any test can skip the pair; otherwise the following pairs
    // would be read out of step.
    const char* description = va_arg(args, const char*);
    const char* variable = va_arg(args, const char*);
    const auto* list = variable != nullptr
                           ? static_cast<const char*>(Fct_Variable_Value(variable, nullptr, nullptr, nullptr))
                           : nullptr;
    if (list == nullptr) continue;
    std::vector<std::string> extensions;
    std::string text = list;
    // The first extension may also end at a comma or a semicolon.
    const std::size_t first_end = text.find_first_of(" ,;");
    if (first_end != std::string::npos) text[first_end] = ' ';
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = text.find(' ', start);
      const std::string one = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (!one.empty()) extensions.push_back(one);
      if (end == std::string::npos) break;
      start = end + 1;
    }
    std::string shown, patterns;
    for (std::size_t i = 0; i < extensions.size(); ++i) {
      shown += (i > 0 ? ",*." : "*.") + extensions[i];
      patterns += (i > 0 ? ";*." : "*.") + extensions[i];
    }
    std::string entry = std::string(description != nullptr ? description : "") + " (" + shown + ")";
    entry.push_back('\0');
    entry += patterns;
    entry.push_back('\0');
    // An entry that is too long is dropped whole, never cut, because half a pair would shift every
    // text after it. Later, shorter pairs may still fit.
    if (entry.size() > std::size_t(FILTER_ENTRY_MAX) || used + entry.size() + 1 > std::size_t(FILTER_TEXT_MAX))
      continue;
    std::memcpy(Filter_Text + used, entry.data(), entry.size());
    used += entry.size();
  }
  va_end(args);
  // The entries end with their own NUL, so one more marks the end of the list; the second also
  // closes an empty list.
  Filter_Text[used] = '\0';
  Filter_Text[used + 1] = '\0';
  return Filter_Text;
}

int Fct_Open_DirName(const char* title, char* path_out) {
  if (path_out == nullptr) return 0;
  Focus_Lock(1);
  Win_File_Request request;
  request.kind = Win_File_Dialog_Kind::Folder;
  request.title = title != nullptr ? title : "";
  const Win_File_Answer answer = Win_File_Dialog(nullptr, request);
  if (!answer.chosen || answer.paths.empty()) {
    Focus_Lock(0);
    return 0;
  }
  std::string folder = answer.paths.front();
  // The returned folder always ends in a slash, so a caller can append a file name directly.
  // path_out must have room for FILE_NAME_ROOM bytes.
  if (folder.empty() || folder.back() != '/') folder += '/';
  std::snprintf(path_out, FILE_NAME_ROOM, "%s", folder.c_str());
  Focus_Lock(0);
  return 1;
}

// Returns how many names were written, which can be fewer than were chosen. With a count of 2 and
// five files picked, the first two that fit are kept, a warning is shown and the result is 2.
int Fct_Open_FileName(const char* title, const char* filter, int count, char (*names)[FILE_NAME_ROOM], int flags) {
  if (names == nullptr || count <= 0) return 0;
  Focus_Lock(1);
  const int options = Open_Options & ~flags;
  Win_File_Request request;
  request.kind = Win_File_Dialog_Kind::Open;
  request.title = title != nullptr ? title : "";
  request.filters = Parse_Filter(filter);
  request.start_folder = Default_Path();
  request.multi_select = (options & OFN_ALLOW_MULTI_SELECT) != 0;
  request.must_exist = (options & OFN_FILE_MUST_EXIST) != 0;
  const Win_File_Answer answer = Win_File_Dialog(nullptr, request);
  if (!answer.chosen) {
    Focus_Lock(0);
    return 0;
  }
  int written = 0;
  for (const std::string& path : answer.paths) {
    if (written == count) {
      Error_Fct(hwnd, Level_Warning, services_texts::To_Many_File_At_Once);
      Error_Fct(hwnd, Level_Warning, services_texts::You_Can_Not_Open_More_Than, count);
      break;
    }
    // A path that does not fit together with its NUL is skipped rather than shortened, since a cut
    // path would name another file. It uses up no slot.
    if (path.size() >= std::size_t(FILE_NAME_ROOM)) {
      Dialog_Error("Buffer to Small");
      continue;
    }
    // Only the first accepted path sets the folder for the next dialog.
    if (written == 0) Remember_Folder(Folder_Of(path));
    std::snprintf(names[written], FILE_NAME_ROOM, "%s", path.c_str());
    ++written;
  }
  Focus_Lock(0);
  return written;
}

int Fct_Save_FileName(const char* title, const char* filter, const char* name, const char* default_extension,
                      char* path_out, int flags) {
  if (path_out == nullptr) return 0;
  Focus_Lock(1);
  const int options = Save_Options & ~flags;
  Win_File_Request request;
  request.kind = Win_File_Dialog_Kind::Save;
  request.title = title != nullptr ? title : "";
  request.filters = Parse_Filter(filter);
  request.start_folder = Default_Path();
  request.file_name = name != nullptr ? std::string(name).substr(0, FILE_NAME_ROOM - 1) : "";
  request.default_extension = default_extension != nullptr ? default_extension : "";
  request.confirm_overwrite = (options & OFN_OVERWRITE_PROMPT) != 0;
  const Win_File_Answer answer = Win_File_Dialog(nullptr, request);
  if (!answer.chosen || answer.paths.empty()) {
    Focus_Lock(0);
    return 0;
  }
  const std::string& path = answer.paths.front();
  if (path.size() >= std::size_t(FILE_NAME_ROOM)) {
    Dialog_Error("Buffer to Small");
    Focus_Lock(0);
    return 0;
  }
  Remember_Folder(Folder_Of(path));
  std::snprintf(path_out, FILE_NAME_ROOM, "%s", path.c_str());
  Focus_Lock(0);
  // 0 is the answer for a cancelled or failed dialog, so a choice without a filter index is
  // reported as 1.
  return answer.filter_index > 0 ? answer.filter_index : 1;
}

int Fct_File_Open(const char* name) {
  if (name == nullptr) return 0;
  Error_Fct(hwnd, Level_Trace, services_texts::In_Fct_File_Open, name);
  return Fct_File_Read_Line("read: image", name);
}

// Builds one script line from the command and the quoted name and runs it. A name that cannot be
// quoted is reported and nothing runs, because unquoted it could be split or read as script text.
int Fct_File_Read_Line(const char* command, const char* name) {
  if (command == nullptr || name == nullptr) return 0;
  std::string quoted;
  if (!Script_Quote_Argument(name, &quoted)) {
    Error_Fct(hwnd, Level_Warning, services_texts::This_File_Name_Can_Not_Be);
    Error_Fct(hwnd, Level_Warning, STYLE_BOLD "\t " STYLE_BLUE "%s", name);
    return 0;
  }
  const std::string line = std::string(command) + " " + quoted;
  return Script_Read_Text(line.c_str());
}

// Returns the sum of what the three databases closed for this path. Each update is sent right
// after its own database changed, and the 3D one waits until both files and tags are closed.
int Fct_File_Delete(const char* name) {
  if (name == nullptr) return 0;
  Error_Fct(hwnd, Level_Trace, services_texts::In_Fct_File_Delete, name);
  // The images may be those a background build is reading.
  Script_Wait();
  int closed = 0;
  closed += Close_1D_Files(name);
  Fct_Update(UPDATE_FILES_1D, nullptr, nullptr, nullptr);
  closed += Model_2D_Store().Files_Close(name);
  Fct_Update(UPDATE_FILES_2D, nullptr, nullptr, nullptr);
  closed += Model_3D_Store().Files_Close(name);
  closed += Model_3D_Store().Tags_Close(name);
  Fct_Update(UPDATE_FILES_3D, nullptr, nullptr, nullptr);
  Fct_Progress_Inc(1);
  return closed;
}
