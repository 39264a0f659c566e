/*
 * Looks up folders through the OS layer, either copying one into a caller's buffer or filling the
 * program's folder globals that are still unset.
 */
#include "support/utilcore/places.h"

#include <cstring>
#include <string>

#include "platform/os/os_places.h"
#include "support/utilcore/identity.h"

namespace {

int Copy_Folder(const std::string& folder, char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return 0;
  buffer[0] = '\0';
  // A path is never cut: 10 characters need a size of 11 for the terminator, else the buffer stays
  // empty.
  if (folder.empty() || folder.size() >= size) return 0;
  std::memcpy(buffer, folder.c_str(), folder.size() + 1);
  return 1;
}

}  // namespace

int Registry_Get_Path(const char*, char* buffer, std::size_t size) {
  return Copy_Folder(Os_Install_Dir(), buffer, size);
}

int Registry_Get_Path(const char* product, char* buffer) {
  return Registry_Get_Path(product, buffer, Util_Path_Max);
}

int Util_Places_Default() {
  if (Inst_Path == nullptr) {
    char folder[Util_Path_Max];
    if (Registry_Get_Path(nullptr, folder, sizeof folder)) (void)Inst_Path_Set(folder);
  }
  if (Application_Path == nullptr) {
    std::string user = Os_User_Dir();
    if (!user.empty()) (void)Application_Path_Set(user.c_str());
  }
  if (Kest_Scratch_Dir[0] == '\0') {
    std::string scratch = Os_Scratch_Dir_Default();
    if (!scratch.empty() && scratch.size() < sizeof Kest_Scratch_Dir) (void)Kest_Scratch_Dir_Set(scratch.c_str());
  }
  // Judged by the globals, not the setters' results, so folders set before the call count too.
  return Inst_Path != nullptr && Application_Path != nullptr && Kest_Scratch_Dir[0] != '\0';
}
