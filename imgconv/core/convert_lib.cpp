// Version check, text release and cleanup of the conversion library.
#include "imgconv/core/convert_lib.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/dicomlib/dicom_lib.h"

namespace {
constexpr char Version[] = "21.7";
constexpr char Revision[] = "b";
constexpr char Banner_Format[] = "imgconv.dll %s (rev-%s)";

// Built once (the initialisation of a local static is thread-safe), so that
// concurrent callers never write the text another one is reading.
const char* Banner() {
  static const char* const text = [] {
    static char buffer[64];
    std::snprintf(buffer, sizeof buffer, Banner_Format, Version, Revision);
    return buffer;
  }();
  return text;
}
}  // namespace

const char* Get_Version_Convert(const char* version) {
  // Only exactly "21.7" passes: its four characters and the terminator.
  if (version != nullptr && std::strncmp(version, Version, sizeof Version) != 0) return nullptr;
  return Banner();
}

void Convert_Lib_Free(char** text) {
  if (text == nullptr || *text == nullptr) return;
  std::free(*text);
  *text = nullptr;
}

void Convert_Lib_Cleanup() {
  // dicomlib's own cleanup releases its dictionary tables and every other
  // table it keeps (the private modules included).
  DICOM_Lib_Cleanup();
}
