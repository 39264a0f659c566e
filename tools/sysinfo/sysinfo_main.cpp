// Prints what the program knows about this machine and its own places, and
// which plug-ins its category folders hold. Useful when an installation does
// not behave: it answers "where does it look?" without starting the host.
#include <cstdio>
#include <string>

#include "platform/os/os_places.h"
#include "platform/os/os_system.h"
#include "support/utilcore/dir_scan.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/places.h"
#include "support/utilcore/util_version.h"

namespace {

// Each entry is the part of a folder name after "Pomu_"; the order here is the order of the
// printed list.
const char* const Categories[] = {
    "System", "Tool", "User_Tool", "Class_1D", "Class_2D", "Class_3D", "Mode_2D", "User_Mode_2D",
    "Mode_Geom", "User_Mode_Geom", "Mode_VR", "User_Mode_VR", "User_Class_1D", "User_Class_2D",
    "User_Class_3D", "Menu", "Config"};

void Print_Plugins() {
  int total = 0;
  for (const char* category : Categories) {
    // Inst_Path is joined without a separator, so it has to end in a slash. When it is null the
    // folder is looked for relative to the current directory.
    std::string folder = std::string(Inst_Path ? Inst_Path : "") + "Pomu_" + category + "/";
    Dir_Obin* list = Scan_File(folder.c_str(), "*.so");
    int n = 0;
    // The list ends at an entry whose path is null; a null list counts as empty.
    for (Dir_Obin* e = list; e && e->path; ++e) {
      // The heading waits for the first match, so a category without plug-ins prints nothing.
      if (n++ == 0) std::printf("  %s:\n", category);
      std::printf("    %s\n", e->name);
    }
    Scan_Free(list);
    total += n;
  }
  if (total == 0) std::printf("  (none yet)\n");
}

}  // namespace

int main() {
  Prog_Name_Set("vorlan_sysinfo");
  // A failure here is only a warning on stderr: the report goes on, and the installation and user
  // folders print as "(not set)" if their pointers are null.
  if (!Util_Places_Default()) std::fprintf(stderr, "vorlan_sysinfo: the program's places are incomplete\n");
  std::printf("Vorlan for Linux, utility library %s\n\n", Get_Version_Util("21.7") ? "21.7" : "?");
  std::printf("Computer         %s (%d processors)\n", Os_Host_Name().c_str(), Os_Processor_Count());
  std::printf("System           %s\n", Os_Version_Text().c_str());
  std::printf("User             %s\n", Os_User_Name().c_str());
  std::printf("Executable       %s\n", Os_Executable_Path().c_str());
  std::printf("Installation     %s\n", Inst_Path ? Inst_Path : "(not set)");
  std::printf("User folder      %s\n", Application_Path ? Application_Path : "(not set)");
  std::printf("Scratch folder   %s\n\n", Kest_Scratch_Dir);
  std::printf("Plug-ins:\n");
  Print_Plugins();
  return 0;
}
