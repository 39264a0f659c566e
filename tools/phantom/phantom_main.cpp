// vorlan_phantom <out_folder> [nx ny nz]: writes the demo CT series (default
// 128 x 128 x 96; larger ones such as 256 256 256 or 512 512 300 on request)
// and its reading script into the folder, and says how many bone voxels a
// threshold should find. `make run` calls it once; tests and benchmarks use
// the library directly.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/os/os_places.h"
#include "support/dicomlib/dictionary.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"
#include "tools/phantom/phantom.h"

namespace {

bool To_Int(const char* text, int* out) {
  if (text == nullptr || text[0] == '\0') return false;
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || value < INT_MIN || value > INT_MAX) return false;
  *out = static_cast<int>(value);
  return true;
}

int Usage(const char* why) {
  Error_Fct(nullptr, Level_Warning, "%s", why);
  std::fprintf(stderr, "usage: vorlan_phantom <out_folder> [columns rows slices]\n"
                       "       columns and rows %d..%d, slices %d..%d (default 128 128 96)\n",
               phantom::Min_Side, phantom::Max_Side, phantom::Min_Slices, phantom::Max_Slices);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  (void)Prog_Name_Set("vorlan_phantom");
  if (argc != 2 && argc != 5) return Usage("bad number of arguments");
  phantom::Size size;
  if (argc == 5 && !(To_Int(argv[2], &size.nx) && To_Int(argv[3], &size.ny) && To_Int(argv[4], &size.nz)))
    return Usage("the sizes must be whole numbers");
  if (!phantom::Size_Valid(size)) return Usage("size out of range");
  const std::string tables = Os_Install_Dir() + "DICOM Tables/";
  if (DICOM_Module_Setup(nullptr, tables.c_str()) == nullptr) {
    Error_Fct(nullptr, Level_Warning, "DICOM tables not found in %s", tables.c_str());
    return 1;
  }
  if (!phantom::Write_Series(nullptr, argv[1], size)) return 1;
  std::printf("%d slices of %dx%d written to %s\n", size.nz, size.nx, size.ny, argv[1]);
  std::printf("bones: %lld voxels at %d HU and above (stored value %d)\n",
              static_cast<long long>(phantom::Bone_Voxels(size)), phantom::Bone_Threshold_HU,
              phantom::Bone_Threshold_Stored);
  return 0;
}
