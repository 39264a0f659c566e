// "File Open": the open dialog, then one "read: image" line per chosen file,
// the files announced to the read module so it decodes them ahead, as one
// read run (the window answers between the files).
// Names go through Fct_File_Open, which quotes them by the script's one rule,
// so blanks, '$' and '@' in a Linux file name stay plain text and a name the
// language cannot carry is refused instead of becoming commands.
#include <memory>
#include <string>
#include <vector>

#include "core/model/module_variables.h"
#include "core/services/file_dialogs.h"
#include "core/services/progress_strip.h"
#include "core/services/read_ahead.h"
#include "core/services/read_run.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/system_load_names.h"
#include "plugin_api/names/system_planar_names.h"
#include "plugins/menu/menu_entry.h"

namespace {

constexpr int File_Max = 1000;

}  // namespace

MENU_ENTRY_NAMES(menu_texts::Open)

VORLAN_PLUGIN_ENTRY int Ctrl_Create(Win_Handle window, int width, int height) {
  menu_entry::Trace_Create(menu_texts::Open.trace_name, window, width, height);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Open(int) {
  menu_entry::Trace_Open(menu_texts::Open.trace_name);
  Fct_Progress_Clear(3);
  const char* filter = Fct_Create_szFilter(2, menu_texts::Filter_Dicom, var_names::FILE_EXTENSION_DICOM,
                                           menu_texts::Filter_All, var_names::FILE_EXTENSION_ALL);
  auto names = std::make_unique<char[][FILE_NAME_ROOM]>(File_Max);
  const int chosen = Fct_Open_FileName(menu_texts::Open_Title, filter, File_Max, names.get(), 0);
  if (chosen <= 0) return 1;
  const auto open_files =
      reinterpret_cast<std::uintptr_t>(Fct_Variable_Value(var_names::DB_2D_FILE_NB, nullptr, nullptr, nullptr));
  Fct_Progress_Start(int(3 * (open_files & 0xFFFFFFFFu) + 4 * unsigned(chosen)));
  int read = 0;
  {
    // The read module decodes the chosen files ahead while the lines run,
    // and the window is served between them.
    std::vector<std::string> paths(names.get(), names.get() + chosen);
    const Read_Ahead_Scope ahead(paths);
    Read_Run_Scope run;
    for (int i = 0; i < chosen; ++i) {
      read += Fct_File_Open(names[i]) == 1;
      run.File_Done(i + 1 < chosen);
    }
  }
  Error_Fct(hwnd, Level_Trace, menu_texts::Trace_Read, read);
  Fct_Progress_Stop();
  return 1;
}
