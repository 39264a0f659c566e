/*
 * Turns a key code into a trace level and, when tracing goes from off to on, writes the opening
 * report before the level is finally stored. The system part of that report depends on the console
 * opening; the list of loaded modules does not.
 */
#include "host/startup/trace_level.h"

#include "host/startup/log_sink.h"
#include "host/plugins/plugin_host.h"
#include "host/startup/startup_texts.h"
#include "host/startup/system_info.h"
#include "host/startup/util_interface.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"

Main_GL_Report_Fct Main_GL_Report = nullptr;

void Main_Trace_Level(int key) {
  // Key 563 gives level 3, as Trace_Key_First is 560.
  if (key < Trace_Key_First || key > Trace_Key_Last) return;
  int level = key - Trace_Key_First;
  Error_Fct(hwnd, Level_Report, startup_texts::Trace_Level, level);
  if (level != 0 && Flag_Trace <= 0) {
    if (Main_Console_Open()) {
      Flag_Trace = static_cast<int8_t>(level);
      Main_System_Info(1);
      Main_Banner(startup_texts::Open_GL_Versions);
      if (Main_GL_Report) (void)Main_GL_Report();
      Main_Banner(startup_texts::Checking_DLL_Versions_System_DLLs);
      Main_Trace_Library_Banners(true);
      Error_Fct(hwnd, Level_Trace, "%s", "");
    }
    // Repeats the assignment for the case where the console did not open and the block above was
    // skipped.
    Flag_Trace = static_cast<int8_t>(level);
    Main_Banner(startup_texts::Checking_DLL_Versions_Loaded_DLLs);
    for (int category = 0; category < Module_Category_Nb; ++category) Main_List_Versions(category);
    Error_Fct(hwnd, Level_Trace, "%s", "");
    Main_Rule_Line();
    Main_Rule_Line();
    Error_Fct(hwnd, Level_Trace, "%s", "");
  }
  Flag_Trace = static_cast<int8_t>(level);
}
