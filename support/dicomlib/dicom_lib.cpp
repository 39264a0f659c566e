// dicomlib as a whole: version check and the one cleanup the host calls.
#include "support/dicomlib/dicom_lib.h"

#include <cstring>

#include "support/dicomlib/dicom_write.h"
#include "support/dicomlib/dictionary.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/parse.h"

namespace {
constexpr char Version[] = "21.7";
constexpr char Banner[] = "dicomlib 21.7";
}  // namespace

const char* Get_Version_DICOM(const char* version) {
  if (version == nullptr || std::strcmp(version, Version) == 0) return Banner;
  return nullptr;
}

// The host's single call at shutdown. Parser registrations and value texts
// are kept per thread: this frees the calling thread's; worker threads free
// theirs when they end.
void DICOM_Lib_Cleanup() {
  DICOM_Attribute_List_Cleanup();
  NEMA_Value_Cleanup();
  NEMA_db_Cleanup();
  DICOM_Module_Free_Private();
}
