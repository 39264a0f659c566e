/*
 * Gives the program its identity, formats the banners of the trace and connects the host's
 * functions to the hooks of lower-level libraries. The identity is kept in values shared by the
 * whole process, and banner lines are sent to Error_Fct at Level_Trace.
 */
#include "host/startup/util_interface.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/services/library_version.h"
#include "core/services/progress_strip.h"
#include "gpu/access/cuda_fatal.h"
#include "host/startup/fatal_hooks.h"
#include "imgconv/core/convert_lib.h"
#include "panels/settings/config_window.h"
#include "platform/os/os_places.h"
#include "platform/window/win_platform.h"
#include "support/dicomlib/dicom_lib.h"
#include "support/utilcore/generic_name.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/util_hooks.h"
#include "support/utilcore/util_version.h"
#include "widgets/popup.h"
#include "widgets/tools.h"

namespace {

constexpr char Rule[] = "=====================================================================";
// sizeof also counts the terminating zero, hence the minus 1.
static_assert(sizeof Rule - 1 == 69, "banner lines are 69 characters");

// The program's own instance: an address unique to this process.
char Instance_Tag;

// A null banner is skipped, so a library without one leaves no line.
void Trace_Banner(const char* banner) {
  if (banner) Error_Fct(hwnd, Level_Trace, "%s", banner);
}

}  // namespace

// The path passed in wins; a null or empty one is replaced by the system's answer. If no name
// comes out of it, vorlan_main is used, which makes the trace file vorlan_main_trace.dat.
int Main_Set_Identity(const char* exe_path) {
  std::string path = exe_path && exe_path[0] ? exe_path : Os_Executable_Path();
  char name[Generic_Name_Max];
  (void)Get_Generic_Name(path.c_str(), nullptr, name, nullptr);
  std::string program = name;
  if (program.empty()) program = "vorlan_main";
  Prog_Name_Set(program.c_str());
  Kest_Trace_File_Set((program + "_trace.dat").c_str());
  Prog_ID_Set(Host_Prog_ID);
  Prog_Date_Set(Host_Prog_Date);
  char version[128];
  // snprintf cuts a longer text to 127 characters and still ends it with a zero.
  std::snprintf(version, sizeof version, "%s Rev-%s (64 bits)", Host_Version, Host_Revision);
  Prog_Version_Set(version);
  // Only the address of Instance_Tag matters; its value is not used here.
  Kest_Instance = &Instance_Tag;
  return 1;
}

void Main_Rule_Line() { Error_Fct(hwnd, Level_Trace, "%s", Rule); }

// A null title gives an empty line between the two rules.
void Main_Banner(const char* title) {
  Main_Rule_Line();
  Error_Fct(hwnd, Level_Trace, "%s", title ? title : "");
  Main_Rule_Line();
}

void Main_Trace_Library_Banners(bool with_core) {
  (void)Get_Version_Util(nullptr);  // traces its own banner
  Trace_Banner(Get_Version_Tools(nullptr));
  Trace_Banner(Get_Version_DICOM(nullptr));
  Trace_Banner(Get_Version_Convert(nullptr));
  if (with_core) Trace_Banner(Get_Version_Vorlan(nullptr));
  Trace_Banner(Get_Version_Vorlan_Config(nullptr));
}

// Plain assignments, so a repeated call restores the same connections and replaces whatever the
// hooks held before.
void Main_Util_Hooks_Install() {
  Util_Progress_Start = Fct_Progress_Start;
  Util_Progress_Inc = Fct_Progress_Inc;
  Util_Progress_PingPong = Fct_Progress_PingPong;
  Cuda_Fatal_Message = PopUp_Message;
  Cuda_Fatal_Wait = Main_Fatal_Wait;
  Cuda_Fatal_End = Main_Fatal_End;
  Cuda_Fatal_Unattended_For_Ms = Win_Nobody_Answers_For_Ms;
}
