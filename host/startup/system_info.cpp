/*
 * Starts a fresh trace with a description of the program and the computer. The old trace is
 * deleted before the first line is written, and the order of the calls is the layout of the
 * report. A missing host name is traced and passed over, while a failing uname ends the report
 * early.
 */
#include "host/startup/system_info.h"

#include <sys/utsname.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "host/startup/log_files.h"
#include "host/startup/startup_texts.h"
#include "host/startup/util_interface.h"
#include "platform/os/os_system.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"

namespace {

// Passing the text through "%s" keeps a percent sign in it from being read as a conversion.
void Trace(const char* text) { Error_Fct(hwnd, Level_Trace, "%s", text); }

// The processor type as the report numbers it (the architecture's usual
// numeric name: 8664 for x86-64, 586 for 32-bit x86); 0 when unknown.
unsigned Processor_Type(const char* machine) {
  if (std::strcmp(machine, "x86_64") == 0) return 8664;
  // Skips the digit after the i, so i386 and i686 both give 586.
  if (machine[0] == 'i' && std::strcmp(machine + 2, "86") == 0) return 586;
  return 0;
}

}  // namespace

void Main_System_Info(int /*flag*/) {
  (void)Main_Delete_Log(Kest_Trace_File);
  char stamp[64] = "";
  std::time_t now = std::time(nullptr);
  std::tm local;
  localtime_r(&now, &local);
  // When strftime returns 0 the buffer's content is unspecified, so it is reset to an empty string
  // before being printed.
  if (std::strftime(stamp, sizeof stamp, "%d %b %Y %H:%M", &local) == 0) stamp[0] = '\0';
  Main_Rule_Line();
  Error_Fct(hwnd, Level_Trace, "===== %s %s ==== (%s) ====", Prog_Name, Prog_Version, stamp);
  Main_Rule_Line();
  Trace("");
  Main_Banner(startup_texts::System_Info);
  Error_Fct(hwnd, Level_Trace, startup_texts::Prog_ID, Prog_ID);
  Error_Fct(hwnd, Level_Trace, startup_texts::Prog_Date, Prog_Date);
  Error_Fct(hwnd, Level_Trace, startup_texts::Compile, Host_Build_Date);
  Trace("");
  Trace(startup_texts::Computer_Info);
  std::string host = Os_Host_Name();
  if (host.empty()) {
    Error_Fct(hwnd, Level_Trace, startup_texts::File_Line_Capital, __FILE__, __LINE__);
    Trace(startup_texts::In_GetComputerName);
  } else {
    Error_Fct(hwnd, Level_Trace, startup_texts::Computer_Name, host.c_str());
  }
  struct utsname un;
  if (uname(&un) != 0) return;  // no system information: the report ends here
  Error_Fct(hwnd, Level_Trace, startup_texts::System_Name, un.sysname, un.machine);
  // Parts that sscanf does not reach keep their 0: release "6.1-rc3" gives 6, 1 and build 0.
  int major = 0, minor = 0, build = 0;
  (void)std::sscanf(un.release, "%d.%d.%d", &major, &minor, &build);
  // Only the low 16 bits of the build are shown, so 65537 would appear as 1.
  Error_Fct(hwnd, Level_Trace, startup_texts::Version_Build, major, minor, build & 0xFFFF);
  Error_Fct(hwnd, Level_Trace, startup_texts::Processor_X_OEM_ID, static_cast<unsigned>(Os_Processor_Count()),
            Processor_Type(un.machine), 0u);
  Trace("");
  Trace("");
}
