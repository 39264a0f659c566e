// "Config Basic Script": the script the program runs once it has started
// ($STARTUP_SCRIPT, the read module's). A file picked or typed is taken at
// once; switching off empties the page's path, which the next "Apply"
// hands on.
#include <cstdio>

#include "core/services/file_dialogs.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/system_load_names.h"
#include "plugins/config/common/path_page.h"
#include "support/utilcore/file_status.h"

namespace {

// Keeps one script path in step between the page and STARTUP_SCRIPT. Pick and Line both end here,
// where an accepted path is written to the variable at once. Open and Toggle only read the
// variable, and Apply writes the page's path to it.
void Take(config_path::Page& p, const char* path) {
  if (!p.Set_Path(path)) return;
  (void)config_page::Write_Text(var_names::STARTUP_SCRIPT, p.path);
  p.Show_Path();
}

void Open(config_path::Page& p) {
  const char* script = nullptr;
  if (!config_page::Read_Text(var_names::STARTUP_SCRIPT, &script) || script[0] == '\0') return;
  // The switch goes on only for a path the page accepted.
  if (p.Set_Path(script)) p.Switch(true);
}

void Toggle(config_path::Page& p) {
  if (p.On()) {
    p.Switch(false);
    // Apply then writes an empty text, and Save prints an empty pair of quotes.
    p.path[0] = '\0';
    return;
  }
  p.Switch(true);
  const char* script = nullptr;
  // The variable still holds the old script until Apply, so switching off and on again brings the
  // path back.
  if (config_page::Read_Text(var_names::STARTUP_SCRIPT, &script) && script[0] != '\0') (void)p.Set_Path(script);
}

void Pick(config_path::Page& p) {
  char names[1][FILE_NAME_ROOM] = {};
  const char* filter = Fct_Create_szFilter(1, "Script Files", var_names::FILE_EXTENSION_SCRIPT);
  if (Fct_Open_FileName("Open Script File", filter, 1, names, 0) == 1) Take(p, names[0]);
}

void Line(config_path::Page& p, const char* line) {
  // A missing file is only reported; the page's path and the variable stay as they were.
  if (Is_File(line) != 1) {
    char text[config_path::Path_Room + 64];
    std::snprintf(text, sizeof text, "File: \"%s\" does not exist!", line);
    config_path::Tell("ERROR!", "ERROR opening file", text);
  }
  Take(p, line);
}

void Apply(config_path::Page& p) { (void)config_page::Write_Text(var_names::STARTUP_SCRIPT, p.path); }

void Save(config_path::Page& p, FILE* file) { std::fprintf(file, "read: startup \"%s\"\n", p.path); }

config_path::Page page{
    .shell = config_page::Shell({"Config Basic Script", "Config Basic Script", "106 BASIC", "config_basic"}),
    .caption = "Startup Script File",
    .has_switch = true,
    .behaviour = {Open, Toggle, Pick, Line, Apply, Save},
};

}  // namespace

CONFIG_PATH_ENTRIES(page)
