#include "plugins/system/system_load/crash_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "core/model/file_2d.h"
#include "core/services/script_vars.h"
#include "plugin_api/names/system_planar_names.h"
#include "plugins/system/system_load/read_names.h"
#include "plugins/system/system_load/read_state.h"
#include "plugins/system/system_load/read_texts.h"
#include "support/utilcore/aside_file.h"
#include "support/utilcore/error_text.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

namespace {

constexpr char Rule[] = "; ---------------------------------------------------------------------\n";

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string out;
  if (n > 0) {
    out.resize(std::size_t(n) + 1);
    std::vsnprintf(out.data(), out.size(), format, again);
    out.resize(std::size_t(n));
  }
  va_end(again);
  return out;
}

// The lines of one file; empty when its name cannot be written (then the
// warning and a comment take its place).
std::string File_Lines(const Vorlan_2D_File* file, std::string* previous_folder, bool* first) {
  const read_names::Path_Parts parts = read_names::Split(file->Path);
  std::string folder;
  std::string base;
  std::string full;
  // Names go between double quotes (Script_Quote_Argument); one the script
  // language cannot quote is left out rather than written as a broken line.
  if (!Script_Quote_Argument(parts.folder.c_str(), &folder) ||
      !Script_Quote_Argument((parts.name + parts.extension).c_str(), &base) ||
      !Script_Quote_Argument(file->Path, &full)) {
    Error_Fct(hwnd, Level_Warning, "%s", read_texts::Warn_Unquotable);
    Error_Fct(hwnd, Level_Warning, STYLE_BOLD "\t" " " STYLE_BLUE "%s", file->Path);
    return "\n; --- a file whose name can not be written in a script line was left out ---\n";
  }
  std::string out = "\n";
  if (*first || *previous_folder != parts.folder) {
    *first = false;
    out += "\nread: path " + folder + " \n\n";
    *previous_folder = parts.folder;
  }
  // A name beginning with "$PATH" would be taken for the path variable, so
  // such a file is named by its full path.
  const std::string& named = base.compare(0, 6, "\"$PATH") == 0 ? full : base;
  const int n = file->Record_Nb;
  const float* shift = file->Record_Shift;
  bool shared = n > 0 && shift != nullptr && shift[0] != 0.0f;
  for (int i = 1; shared && i < n; ++i) shared = shift[i] == shift[0];
  if (shared) {
    out += Format("read: file %s t=%-.2f\n", named.c_str(), double(shift[0]));
    return out;
  }
  out += "read: file " + named + "\n\n";
  for (int i = 0; shift != nullptr && i < n; ++i)
    if (shift[i] != 0.0f) out += Format("read: offset %s %d %-.2f\n", full.c_str(), i, double(shift[i]));
  return out;
}

std::string Journal_Text(const char* path, Vorlan_2D_File* const* files, std::uint32_t count) {
  char when[64] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) != nullptr) std::strftime(when, sizeof when, "%d %b %Y %H:%M", &local);
  std::string text = Rule;
  text += Format("; --- script file for %24s                     --\n", path);
  text += Format("; --- created: %s                                     --\n", when);
  text += Rule;
  text += "\n";
  text += "; --- We can define a local path used by the next \"read: file\" commands ---\n";
  text += "; read: path \"path_string\"\n";
  text += "; --- Read a GLI file (and its associated TAG) ---\n";
  text += "; read: file \"file_name\" [t=offset]\n";
  std::string folder;
  bool first = true;
  for (std::uint32_t i = 0; i < count; ++i)
    if (files[i] != nullptr && files[i]->Path != nullptr) text += File_Lines(files[i], &folder, &first);
  text += "\n\n";
  return text;
}

void Report_Create_Failure(const char* path, int error) {
  Error_Fct(hwnd, Level_Trace, "file:%s line:%d", "read_update", __LINE__);
  Error_Fct(hwnd, Level_Warning, "%s", read_texts::Error_Create);
  Error_Fct(hwnd, Level_Warning, read_texts::Line_Name, path);
  Error_Fct(hwnd, Level_Warning, read_texts::Line_Plain, Error_Perror(error));
}

// Writes `text` to a private temporary file beside `path` and renames it into
// place only when every byte reached the disk.
int Write_Atomic(const char* path, const std::string& text) {
  // A run killed while it wrote the journal left its temporary.
  (void)Aside_Remove_Leftovers(path);
  std::string temporary = Aside_Temp_Template(path);
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    Report_Create_Failure(path, errno);
    return 0;
  }
  int error = 0;
  if (fchmod(fd, S_IRUSR | S_IWUSR) != 0) error = errno;
  std::size_t done = 0;
  while (error == 0 && done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
    } else {
      done += std::size_t(n);
    }
  }
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(temporary.c_str(), path) != 0) error = errno;
  if (error != 0) {
    (void)unlink(temporary.c_str());
    Report_Create_Failure(path, error);
    return 0;
  }
  return 1;
}

}  // namespace

int Crash_Journal_Write() {
  const char* path = read_state::Pipe_Name;
  if (path == nullptr || path[0] == '\0') {
    Error_Fct(hwnd, Level_Trace, "Crash_Journal_Write: no journal path");
    return 1;
  }
  auto* nb = static_cast<std::uint32_t*>(Fct_Variable_Get(var_names::DB_2D_FILE_NB, nullptr, nullptr, nullptr, 1));
  auto* pt = static_cast<Vorlan_2D_File***>(Fct_Variable_Get(var_names::DB_2D_FILE_PT, nullptr, nullptr, nullptr, 1));
  const std::uint32_t count = nb != nullptr && pt != nullptr && *pt != nullptr ? *nb : 0;
  if (count == 0) {
    // Every file was closed: a journal left behind would reopen them, and
    // so would a temporary of it, named directly.
    (void)Aside_Remove_Leftovers(path);
    if (unlink(path) != 0 && errno != ENOENT) {
      Report_Create_Failure(path, errno);
      return 0;
    }
    return 1;
  }
  return Write_Atomic(path, Journal_Text(path, *pt, count));
}
