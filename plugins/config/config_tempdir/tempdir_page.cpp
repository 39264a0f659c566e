// "Config Basic Scratch": the folder of temporary files, log files and the
// autosave script (utilcore's scratch folder). The choice waits for
// "Apply" like the other pages'; a typed folder that does not exist is
// created only when the user says so.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/services/file_dialogs.h"
#include "platform/os/os_export.h"
#include "platform/os/os_places.h"
#include "plugins/config/common/config_texts.h"
#include "plugins/config/common/path_page.h"
#include "support/utilcore/file_status.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"

namespace {

const char* const No_Yes[] = {"No", "Yes", nullptr};

std::string With_Slash(const char* folder) {
  std::string s = folder;
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

void Open(config_path::Page& p) {
  if (Kest_Scratch_Dir[0] != '\0') (void)p.Set_Path(Kest_Scratch_Dir);
}

void Pick(config_path::Page& p) {
  char picked[FILE_NAME_ROOM] = {};
  if (Fct_Open_DirName("Select the directory for all temporary files", picked) == 1) {
    if (Is_Dir(picked) == 1)
      (void)p.Set_Path(With_Slash(picked).c_str());
    else
      Error_Fct(hwnd, Level_Error, config_texts::No_Folder, picked);
  }
  p.Show_Path();
}

void Line(config_path::Page& p, const char* line) {
  const std::string folder = With_Slash(line);
  if (Is_Dir(folder.c_str()) != 1) {
    char text[config_path::Path_Room + 128];
    std::snprintf(text, sizeof text, "Directory: \n\"\x01%s\x02\"\ndoes not exist!\nDo you wish to create it ?",
                  folder.c_str());
    bool made = false;
    if (config_path::Ask("Querry", "Invalid Directory", text, No_Yes) == 1) {
      made = Create_Dir(folder.c_str()) == 1;
      if (!made) {
        std::snprintf(text, sizeof text, "Unable to create: \"\x01%s\x02\"!", folder.c_str());
        config_path::Tell("ERROR!", "ERROR Creating Directory", text);
      }
    }
    if (!made) {
      p.Show_Path();
      return;
    }
  }
  (void)p.Set_Path(folder.c_str());
  p.Show_Path();
}

void Apply(config_path::Page& p) {
  if (p.path[0] != '\0') (void)Kest_Scratch_Dir_Set(p.path);
}

void Save(config_path::Page& p, FILE* file) { std::fprintf(file, "read: scratch \"%s\"\n", p.path); }


config_path::Page page{
    .shell = config_page::Shell({"Config Basic Scratch", "Config Basic Scratch", "105 BASIC", "config_basic"}),
    .caption = "Scratch Files' directory",
    .has_switch = false,
    .behaviour = {Open, nullptr, Pick, Line, Apply, Save},
};

// The page starts with the folder the program uses when nothing says
// otherwise.
[[maybe_unused]] const bool Default_Set = page.Set_Path(Os_Scratch_Dir_Default().c_str());

}  // namespace

CONFIG_PATH_ENTRIES(page)
