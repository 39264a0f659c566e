// Setup shared by the fuzz targets.
#include "fuzz/fuzz_setup.h"

#include <cstdlib>
#include <mutex>

#include "support/dicomlib/dictionary.h"
#include "support/utilcore/messages.h"

namespace {

// The text has been formatted by the time it gets here, which is the part
// worth exercising; writing thousands of warnings would only slow the run.
int Drop(Message_Owner, int, const char*) { return 0; }

}  // namespace

void Fuzz_Setup() {
  static std::once_flag once;
  std::call_once(once, [] {
    // FUZZ_VERBOSE=1 keeps the built-in sink, to read what an input does.
    const char* verbose = std::getenv("FUZZ_VERBOSE");
    if (verbose == nullptr || *verbose == 0 || *verbose == '0') User_Error_Fct = Drop;
    (void)DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_SOURCE_DIR);
  });
}
