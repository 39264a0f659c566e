// The version entry point of the widget kit, and its end-of-program cleanup.
#include <cstdio>
#include <cstring>

#include "widgets/tools.h"
#include "widgets/icons.h"

namespace {

constexpr char Tools_Version[] = "21.7";
constexpr char Tools_Revision[] = "c";

}  // namespace

const char* Get_Version_Tools(const char* version) {
  static char banner[64];
  if (version != nullptr && std::strcmp(version, Tools_Version) != 0) return nullptr;
  std::snprintf(banner, sizeof banner, "widgetkit.dll %s (rev-%s)", Tools_Version, Tools_Revision);
  return banner;
}

void Tools_Lib_Cleanup() { Icon_Cleanup(); }
