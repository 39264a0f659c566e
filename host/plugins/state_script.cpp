// The state script: every module's Script_Save lines under one header, the
// file the autosave, a saved data set and the emergency save all run back.
// It is written beside its final name and renamed only when complete, so a
// crash or a full disk never leaves a half state script in its place.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "core/services/script_engine.h"
#include "host/plugins/plugin_host.h"
#include "host/plugins/plugins_texts.h"
#include "support/utilcore/aside_file.h"
#include "support/utilcore/error_text.h"
#include "support/utilcore/messages.h"

namespace {

constexpr char Dash_Line[] = "; ---------------------------------------------------------------------\n";

// "%d %b %Y %H:%M" in the C locale whatever the process's locale is, so the
// file reads the same everywhere.
std::string Created_Text(std::time_t when) {
  static const char* const Month[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr) return "";
  char text[64];
  std::snprintf(text, sizeof text, "%d %s %d %02d:%02d", local.tm_mday, Month[local.tm_mon % 12],
                local.tm_year + 1900, local.tm_hour, local.tm_min);
  return text;
}

void Report_Failure(const char* path, int error) {
  Error_Fct(hwnd, Level_Trace, plugins_texts::File_Line, "main_script_dispatch", 64);
  Error_Fct(hwnd, Level_Warning, plugins_texts::Unable_To_Create_File);
  Error_Fct(hwnd, Level_Warning, STYLE_BOLD "\t " STYLE_BLUE "%s", path);
  Error_Fct(hwnd, Level_Warning, STYLE_BOLD "\t %s", Error_Perror(error));
}

void Write_Modules(FILE* file) {
  // The configuration pages (the last category) write their own scripts.
  for (int category = 0; category < Category_Config; ++category) {
    Error_Fct(hwnd, Level_Trace, plugins_texts::Writing_Script_For_Module, Module_Category_Name[category]);
    for (int i = 0; i < Module_Vorlan_Nb[category]; ++i) {
      Module_Functions* module = Module_Vorlan_Pt[category][i];
      if (module->Register == nullptr || module->Script_Save == nullptr) continue;
      if (module->Script_Save(nullptr) == -1) continue;
      const char* name = Main_Module_Name(module);
      Error_Fct(hwnd, Level_Trace, plugins_texts::Writing_Script_For_Dll, name);
      std::fputs(Dash_Line, file);
      std::fprintf(file, "; --- DLL: %-40.40s                 ---\n", name);
      std::fputs(Dash_Line, file);
      if (module->Script_Save(file) == 0)
        Error_Fct(hwnd, Level_Warning, plugins_texts::Problem_Saving_Script_For_Module, name);
      std::fputs("\n", file);
    }
  }
}

}  // namespace

int Main_Save_State(const char* path) {
  if (path == nullptr || path[0] == '\0') {
    Report_Failure("", ENOENT);
    return 0;
  }
  Aside_File aside;
  if (!aside.Open(path, false)) {
    Report_Failure(path, errno);
    return 0;
  }
  FILE* file = aside.Stream();
  const std::time_t now = Main_Script_Hooks().clock != nullptr ? Main_Script_Hooks().clock() : std::time(nullptr);
  std::fputs(Dash_Line, file);
  std::fprintf(file, "; --- script file %-s \n", path);
  std::fprintf(file, "; --- created: %s                                     --\n", Created_Text(now).c_str());
  std::fputs(Dash_Line, file);
  std::fputs("\n", file);

  Write_Modules(file);

  std::fputs(Dash_Line, file);
  std::fputs("; --- Current tools & modules                                       ---\n", file);
  std::fputs(Dash_Line, file);
  if (const auto save_current = Main_Script_Hooks().save_current) save_current(file);

  // On disk before the rename (the commit syncs): a saved data set counts
  // on its script.
  if (!aside.Commit()) {
    Report_Failure(path, errno);
    return 0;
  }
  return 1;
}
