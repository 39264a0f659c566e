/*
 * Answers the host's version check and, at shutdown, clears the folder paths and hooks this
 * library holds for the whole process.
 */
#include "support/utilcore/util_version.h"

#include <cstring>

#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/util_hooks.h"

namespace {

constexpr char Banner[] = "utilcore 21.7: messages, places, files, texts, fields, geometry, colours, images, XML";

}  // namespace

const char* Get_Version_Util(const char* version) {
  if (version == nullptr) {
    Error_Fct(hwnd, Level_Trace, "%s", Banner);
    return Banner;
  }
  // Compares the text, not the numeric value: "21.70" is refused just like "21.8".
  return std::strcmp(version, Util_Version) == 0 ? Util_Version : nullptr;
}

void Util_Lib_Cleanup() {
  (void)Inst_Path_Set(nullptr);
  (void)Application_Path_Set(nullptr);
  Util_Progress_Start = nullptr;
  Util_Progress_Inc = nullptr;
  Util_Progress_PingPong = nullptr;
  Util_Cuda_Crash = nullptr;
}
