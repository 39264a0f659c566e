// "Save Geometry": enabled while the GPU pipeline holds a surface object in
// $CUDA_GEOM; saves the GPU surface as a mesh file in the format of the
// save dialog's filter. It also owns the "Geom" word and $GEOM_FLAG_CENTER
// (whether saved geometries are centred), read by the pipeline's copy of
// the surface.
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/geometry/geom_3d.h"
#include "core/gpu_volume/cuda_vars.h"
#include "core/model/broadcast.h"
#include "core/model/model_ui.h"
#include "core/model/module_variables.h"
#include "core/services/file_dialogs.h"
#include "core/services/geometry_export.h"
#include "core/services/script_checks.h"
#include "gpu/dispatch/draw_geom.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/menu_export_mesh_names.h"
#include "plugins/common/module_words.h"
#include "plugins/menu/menu_entry.h"
#include "support/meshlib/movie_mesh.h"
#include "support/meshlib/movie_objs.h"

namespace {

std::uint8_t Center = 0;

const module_words::Var_Entry kVars[] = {
    {var_names::GEOM_FLAG_CENTER, &Center, Var_Unsigned | Var_Char, 1},
};
constexpr int kVar_Nb = sizeof kVars / sizeof kVars[0];
char* Var_Names[kVar_Nb];

// A whole argument read as a decimal integer (kept to its low byte).
bool Read_Decimal(const char* text, long* value) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0') return false;
  *value = v;
  return true;
}

Vorlan_3D_Geom* Surface() {
  Vorlan_3D_Geom* const* geom = cuda_vars::geom.Get();
  return geom != nullptr ? *geom : nullptr;
}

bool Surface_Exists() { return Surface() != nullptr; }

// The GPU works on a sub-sampled volume: save anyway only when asked to.
bool Sampled_Save_Wanted() {
  const std::uint8_t* sampling = cuda_vars::roi_sampling.Get();
  if (sampling == nullptr || *sampling <= 1) return true;
  const int answer = Model_Ask(menu_texts::Geom_Sampled_Title, menu_texts::Geom_Sampled_Caption,
                               menu_texts::Geom_Sampled_Text, menu_texts::Geom_Sampled_Choices);
  if (answer == 0) return true;
  Error_Fct(hwnd, Level_Report, "%s", menu_texts::Geom_Not_Saving);
  return false;
}

// The chosen name with "." and the filter's extension added when it has
// none (the first extension the variable lists).
std::string With_Extension(const char* path, const char* extension_variable) {
  std::string name = path;
  const std::size_t slash = name.find_last_of('/');
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return name;
  const auto* list = static_cast<const char*>(Fct_Variable_Value(extension_variable, nullptr, nullptr, nullptr));
  if (list == nullptr) return name;
  std::string extension = list;
  const std::size_t end = extension.find_first_of(" ,;");
  if (end != std::string::npos) extension.resize(end);
  return extension.empty() ? name : name + "." + extension;
}

// The save dialog and the write of `mesh` under the surface object's name.
void Save(Vorlan_3D_Geom* surface, Movie_Objs* mesh) {
  const auto& f = menu_texts::Geom_Filters;
  const char* filter = Fct_Create_szFilter(6, f[0].description, f[0].extension_variable, f[1].description,
                                           f[1].extension_variable, f[2].description, f[2].extension_variable,
                                           f[3].description, f[3].extension_variable, f[4].description,
                                           f[4].extension_variable, f[5].description, f[5].extension_variable);
  char path[FILE_NAME_ROOM] = {};
  const int chosen = Fct_Save_FileName(menu_texts::Geom_Save_Title, filter, surface->Name_Get(),
                                       menu_texts::Geom_Default_Extension, path, 0);
  if (chosen < 1 || chosen > 6 || path[0] == '\0') return;
  const menu_texts::Geom_Filter& picked = f[chosen - 1];
  const std::string name = With_Extension(path, picked.extension_variable);
  (void)Fct_Geom_Write_Direct(surface, mesh, picked.format, name.c_str());
}

}  // namespace

MENU_ENTRY_NAMES(menu_texts::Export_Mesh)

VORLAN_PLUGIN_ENTRY int Ctrl_Create(Win_Handle window, int width, int height) {
  menu_entry::Trace_Create(menu_texts::Export_Mesh.trace_name, window, width, height);
  return Surface_Exists() ? 1 : 0;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Open(int) {
  menu_entry::Trace_Open(menu_texts::Export_Mesh.trace_name);
  Vorlan_3D_Geom* surface = Surface();
  if (surface == nullptr || !Sampled_Save_Wanted()) return 1;
  Movie_Objs mesh{};
  (void)Cuda_Geom_2_MOVIE(&mesh);
  (void)Fct_Redraw(REDRAW_3D_WINDOWS, nullptr, nullptr, nullptr);
  Save(surface, &mesh);
  Movie_Free(&mesh);
  return 1;
}

VORLAN_PLUGIN_ENTRY const char* Script_Register() { return menu_texts::Geom_Word; }

VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  if (module_words::Is_Help(nb_arg, args)) {
    module_words::Help(menu_texts::Geom_Help);
    return 0;
  }
  if (!module_words::Sub_Is(args[0], "center", 3)) return 0;
  if (!Script_Arg_Check(menu_texts::Geom_Usage_Center, nb_arg, 2)) return 1;
  long value = 0;
  if (!Read_Decimal(args[1], &value)) {
    Script_Arg_Error(2, "%s", menu_texts::Geom_Bad_Value);
    return 1;
  }
  std::atomic_ref<std::uint8_t>(Center).store(static_cast<std::uint8_t>(value & 0xFF));
  return 1;
}

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  return module_words::Register(kVars, kVar_Nb, Var_Names, names);
}

VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  if (Flag_Trace > 7) Error_Fct(hwnd, Level_Trace_7, menu_texts::Geom_Trace_Var_Get, name != nullptr ? name : "");
  return module_words::Get(kVars, kVar_Nb, name, count, type, callback);
}
