#include "host/startup/log_files.h"

#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <string>

#include "host/startup/log_sink.h"
#include "host/startup/startup_texts.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_window.h"
#include "support/utilcore/file_status.h"
#include "support/utilcore/generic_name.h"
#include "support/utilcore/identity.h"

namespace {

constexpr int Log_Numbers = 1000;

std::atomic<bool> Dir_Failure_Shown{false};

// Size in bytes, or -1 when the file does not exist.
long long File_Size(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_size);
}

// Splits `configured` with the shared splitter; a part cut by its limit
// makes the path unusable rather than pointing somewhere else.
bool Split(const char* configured, std::string* folder, std::string* name, std::string* ext) {
  char f[Generic_Name_Max], n[Generic_Name_Max], e[Generic_Name_Max];
  if (!Get_Generic_Name(configured, f, n, e)) return false;
  if (std::strlen(f) + std::strlen(n) + std::strlen(e) != std::strlen(configured)) return false;
  *folder = f;
  *name = n;
  *ext = e;
  if (folder->empty()) *folder = Kest_Scratch_Dir;
  if (!folder->empty() && folder->back() != '/' && folder->back() != '\\') *folder += '/';
  return !name->empty() || !ext->empty();
}

void Report_Dir_Failure(const std::string& folder) {
  if (Dir_Failure_Shown.exchange(true)) return;
  char text[Util_Path_Max + 128];
  std::snprintf(text, sizeof text, startup_texts::Unable_To_Create_Directory, folder.c_str());
  // Met while a line is written, inside the lock every thread's lines wait
  // for: a box shown here would keep them, and the GUI thread's drawing
  // behind them, for as long as it is open.
  Main_Queue_Box(Win_Get_Active_Window(), text, startup_texts::Error_Writing_To_Scratch_Dir, MB_OK | MB_ICONERROR);
}

}  // namespace

int Main_Log_Path(const char* configured, char* out, std::size_t size) {
  if (out && size) out[0] = '\0';
  if (configured == nullptr || configured[0] == '\0' || out == nullptr || size == 0) return 0;
  std::string folder, name, ext;
  if (!Split(configured, &folder, &name, &ext)) return 0;
  if (!folder.empty() && !Is_Dir(folder.c_str()) && !Create_Dir(folder.c_str())) {
    Report_Dir_Failure(folder);
    return 0;
  }
  std::string path = folder + name + ext;
  if (Kest_File_Size > 0) {
    char number[8];
    for (int k = 0; k < Log_Numbers; ++k) {
      std::snprintf(number, sizeof number, "_%03d", k);
      path = folder + name + number + ext;
      long long bytes = File_Size(path);
      if (bytes < 0 || bytes < Kest_File_Size) break;
    }
  }
  if (path.size() >= size) return 0;
  std::memcpy(out, path.c_str(), path.size() + 1);
  return 1;
}

std::FILE* Main_Open_Log(const char* configured) {
  char path[Util_Path_Max + 16];
  if (!Main_Log_Path(configured, path, sizeof path)) return nullptr;
  return std::fopen(path, "a");
}

int Main_Delete_Log(const char* configured) {
  std::string folder, name, ext;
  if (configured == nullptr || configured[0] == '\0' || !Split(configured, &folder, &name, &ext)) return 0;
  int removed = Kestrovane_Delete_File((folder + name + ext).c_str());
  char number[8];
  for (int k = 0; k < Log_Numbers; ++k) {
    std::snprintf(number, sizeof number, "_%03d", k);
    removed += Kestrovane_Delete_File((folder + name + number + ext).c_str());
  }
  return removed;
}

void Main_Log_Files_Reset() { Dir_Failure_Shown = false; }
