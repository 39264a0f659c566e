#include "host/startup/shutdown.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/model/dispatcher.h"
#include "core/model/model_variables.h"
#include "core/model/undo_ring.h"
#include "core/services/progress_strip.h"
#include "core/services/script_engine.h"
#include "core/services/script_vars.h"
#include "gpu/access/access_lock.h"
#include "gpu/dispatch/update_dispatch.h"
#include "host/startup/autosave.h"
#include "host/startup/startup_texts.h"
#include "panels/browser/browse_work.h"
#include "host/plugins/plugin_host.h"
#include "host/startup/util_interface.h"
#include "imgconv/core/convert_lib.h"
#include "imgconv/core/rules.h"
#include "panels/settings/config_window.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_window.h"
#include "plugin_api/names/system_load_names.h"
#include "plugin_api/names/system_pointer_names.h"
#include "support/dicomlib/dicom_lib.h"
#include "support/utilcore/file_status.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/util_hooks.h"
#include "support/utilcore/util_version.h"
#include "widgets/popup.h"
#include "widgets/tools.h"


namespace {

std::string Crash_Journal;

const char* String_Var(const char* name) {
  auto* slot = static_cast<char**>(Model_Variable_Address(name));
  return slot && *slot && (*slot)[0] ? *slot : nullptr;
}

// Same rule as script dispatch: the first min(3, length of the module's
// word) characters, without regard to case.
bool Module_Takes(const char* word) {
  for (int c = 0; c < Module_Category_Nb; ++c) {
    for (unsigned i = 0; Module_Vorlan_Pt[c] && i < Module_Vorlan_Nb[c]; ++i) {
      Module_Functions* m = Module_Vorlan_Pt[c][i];
      if (!m || !m->Script_Register || !m->Script_Parse) continue;
      const char* own = m->Script_Register();
      if (own == nullptr) continue;
      std::size_t n = std::min<std::size_t>(3, std::strlen(own));
      if (strncasecmp(own, word, n) == 0) return true;
    }
  }
  return false;
}

void Each_Module(const char* what, int (*Module_Functions::*entry)(), const char* failure) {
  Error_Fct(hwnd, Level_Trace, "%s", what);
  for (int c = 0; c < Module_Category_Nb; ++c) {
    for (unsigned i = 0; Module_Vorlan_Pt[c] && i < Module_Vorlan_Nb[c]; ++i) {
      Module_Functions* m = Module_Vorlan_Pt[c][i];
      if (m && m->*entry && (m->*entry)() == 0) Error_Fct(hwnd, Level_Report, failure, Main_Module_Name(m));
    }
  }
}

}  // namespace

void Main_Crash_Journal_Set(const char* path) { Crash_Journal = path ? path : ""; }
const char* Main_Crash_Journal() { return Crash_Journal.c_str(); }

int Main_Close_Request() {
  if (Module_Takes("write") && Script_Read_Line("write: tag 1") == 0) return 0;
  Win_Post_Quit_Message(0);
  return 1;
}

void Main_Startup_Script() {
  const char* script = String_Var(var_names::STARTUP_SCRIPT);
  if (script == nullptr) return;
  std::string path = script;  // the script may change the variable
  Main_Rule_Line();
  Error_Fct(hwnd, Level_Report, startup_texts::Reading_Startup_Script_File, path.c_str());
  Main_Rule_Line();
  (void)Script_Read_File(path.c_str());
  Error_Fct(hwnd, Level_Report, startup_texts::Done);
  Error_Fct(hwnd, Level_Report, "%s", "");
  if (const auto layout_again = Main_Shutdown_Hooks().layout_again) layout_again();
}

void Main_Crash_Journal_Offer() {
  const std::string path = Crash_Journal;
  if (path.empty() || !Is_File(path.c_str())) return;
  Fct_Progress_Clear(3);
  int answer = PopUp_Querry(startup_texts::Warning_Caption, startup_texts::Abnormal_Termination,
                            startup_texts::The_Last_Vorlanworks_Session_Terminate_Abnormaly,
                            nullptr, 400, 0);
  Fct_Progress_Clear(1);
  if (Win_Display_Lost()) return;  // nobody answered: the journal is for the next start
  if (answer != 1) {
    (void)Kestrovane_Delete_File(path.c_str());
    return;
  }
  Main_Rule_Line();
  Error_Fct(hwnd, Level_Report, startup_texts::Reading_Previous_Files);
  Main_Rule_Line();
  int files = 0;
  if (std::FILE* f = std::fopen(path.c_str(), "r")) {
    char piece[2049];
    while (std::fgets(piece, sizeof piece, f))
      if (std::strstr(piece, "ead: file")) ++files;
    std::fclose(f);
  }
  Fct_Progress_Start(files ? 4 * files : 4);
  if (Main_Shutdown_Hooks().read_script)
    (void)Main_Shutdown_Hooks().read_script(path.c_str());
  else
    (void)Script_Read_File(path.c_str());
  Error_Fct(hwnd, Level_Report, startup_texts::Done);
  Error_Fct(hwnd, Level_Report, "%s", "");
  Fct_Progress_Stop();
}

int Main_Free() {
  Error_Fct(hwnd, Level_Trace, startup_texts::In_Main_Free);
  std::uint32_t cur = Vorlan_Module_Cur;
  unsigned category = Module_Cur_Category(cur), index = Module_Cur_Index(cur);
  if (category != 0xFFu && index != 0xFFFFu && category < Module_Category_Nb && Module_Vorlan_Pt[category] &&
      index < Module_Vorlan_Nb[category]) {
    Module_Functions* m = Module_Vorlan_Pt[category][index];
    if (m && m->Ctrl_Close) (void)m->Ctrl_Close();
  }
  if (const auto release_menus = Main_Shutdown_Hooks().release_menus) release_menus();
  if (const auto release_windows = Main_Shutdown_Hooks().release_windows) release_windows();
  // The configuration window calls its pages: it goes before they do.
  (void)Config_Exit();
  (void)Browser_Exit();
  Each_Module(startup_texts::Calling_Ctrl_Destroy_For_All_DLL,
              &Module_Functions::Ctrl_Destroy, "Failed in Ctrl_Destroy, module " STYLE_BLUE "%s");
  Error_Fct(hwnd, Level_Trace, "----------------------------------------------------------------------");
  Error_Fct(hwnd, Level_Trace, "%s", "");
  Each_Module(startup_texts::Calling_Exit_For_All_DLL_In, &Module_Functions::Exit,
              "Failed to exit module " STYLE_BLUE "%s");
  Error_Fct(hwnd, Level_Trace, "----------------------------------------------------------------------");
  Error_Fct(hwnd, Level_Trace, "%s", "");
  Kest_Rules_Cleanup(hwnd, 0);
  (void)Variable_Cleanup();
  Script_Cleanup();
  Convert_Lib_Cleanup();
  DICOM_Lib_Cleanup();
  Tools_Lib_Cleanup();
  int result = 1;
  if (Main_Shutdown_Hooks().delete_gl_contexts && Main_Shutdown_Hooks().delete_gl_contexts() == 0) result = 0;
  return result;
}

int Main_Shutdown(int exit_code) {
  int count = 0;
  Var_Type type = 0;
  void* total = Fct_Variable_Get(var_names::FRAME_TOTAL, &count, &type, nullptr, 1);
  if (total && (type & 0x0040)) Fct_Progress_Start(*static_cast<std::int32_t*>(total));  // an int, as registered
  // Nothing may call into a module once the modules begin to exit.
  Main_Autosave_Stop();
  // A run whose display went away did not end by the user's choice: the
  // journal stays, so the next start offers its files again.
  if (!Crash_Journal.empty() && !Win_Display_Lost()) (void)Kestrovane_Delete_File(Crash_Journal.c_str());
  // Work a module still does in the background (the load module's volume
  // build) uses the others: it ends before any of them goes.
  Script_Wait();
  // So does a job on a controller thread of its own: it starts no more
  // workers, and the GUI thread runs carried calls until it has ended.
  Fct_Dispatch_Stop();
  while (Fct_Dispatch_Join(10) == 0) {
    if (Win_Is_Gui_Thread()) (void)Win_Wait_Message(10);
  }
  (void)Main_Free();
  (void)Main_Free_Modules();
  Model_Variables_Forget();  // cached addresses pointed into the plug-ins
  Util_Lib_Cleanup();
  if (hwnd && Win_Is_Window(hwnd)) (void)Win_Destroy_Window(hwnd);
  hwnd = nullptr;
  Util_Cuda_Crash = nullptr;
  Cuda_Dispatch_Detach();
  Undo_Cleanup();
  Access_Cuda_Cleanup();
  return exit_code;
}
