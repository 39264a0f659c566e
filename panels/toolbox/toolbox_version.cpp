/*
 * Answers a version request with a banner built from the toolbox texts, or with NULL for any other
 * version.
 */
#include "panels/toolbox/toolbox_version.h"

#include <cstdio>
#include <cstring>

#include "panels/toolbox/toolbox_texts.h"

const char* Get_Version_Vorlan_Tools(const char* wanted) {
  static char banner[64];
  if (wanted != nullptr && std::strcmp(wanted, TOOLBOX_VERSION) != 0) return nullptr;
  std::snprintf(banner, sizeof banner, TOOLBOX_BANNER, TOOLBOX_VERSION, TOOLBOX_REVISION);
  return banner;
}
