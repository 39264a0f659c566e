// dicomlib as a whole: version check and the one cleanup the host calls.
#include "support/dicomlib/dicom_lib.h"

#include <cstring>

#include "support/dicomlib/dictionary.h"

namespace {
constexpr char Version[] = "21.7";
constexpr char Banner[] = "dicomlib.dll 21.7 (rev-a)";
}  // namespace

const char* Get_Version_DICOM(const char* version) {
  if (version == nullptr || std::strcmp(version, Version) == 0) return Banner;
  return nullptr;
}

// Each part of the library that keeps process-wide tables adds its own
// cleanup call here (the attribute-list registrations, ...), so that the
// host's single call at shutdown frees everything.
void DICOM_Lib_Cleanup() {
  NEMA_db_Cleanup();
}
