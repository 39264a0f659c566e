// Geometry export front ends: the hand-over of meshes to the writer of saved
// data.
#include "core/services/geometry_export.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/geometry/geom_3d.h"
#include "core/services/name_templates.h"
#include "platform/os/os_library.h"
#include "platform/os/os_places.h"
#include "support/datawriter/data_writer.h"
#include "support/utilcore/aside_file.h"
#include "support/utilcore/messages.h"

namespace {

constexpr char Trace_Text[] = "in Fct_Geom_Write(%s, format:%s, file:%s)";
constexpr char None_Text[] = STYLE_WARNING " found 0 matching surfaces for %s";
constexpr char Saved_Text[] = STYLE_BLACK "saving: " STYLE_BLUE "%d " STYLE_BLACK "geometries";
constexpr char Load_Text[] = "Fct_Geom_Write: unable to load the geometry writer %s (%s)";
constexpr char Entry_Text[] = "Fct_Geom_Write: the geometry writer has no entry %s (%s)";
constexpr char Release_Text[] = "Fct_Geom_Write: unable to release the geometry writer (%s)";
constexpr char No_Geometry_Text[] = "Fct_Geom_Write: no geometry";

// Beside the program first, then on the library path.
Os_Library* Default_Open() {
  std::string beside = Os_Install_Dir();
  if (!beside.empty() && beside.back() != '/') beside += '/';
  beside += Data_Writer_Library;
  if (Os_Library* library = Os_Library_Open(beside.c_str())) return library;
  return Os_Library_Open(Data_Writer_Library);
}

const Geom_Writer_Binding Default_Binding = {Default_Open, Os_Library_Symbol, Os_Library_Close, Os_Library_Error};
const Geom_Writer_Binding* Binding = &Default_Binding;

// Binds the writer, hands over, releases. The writer owns nothing it gets.
int Hand_Over(const char* format, const char* path, const char* name, int n, Movie_Objs** meshes,
              const uint16_t* tags, const uint32_t* colors) {
  Os_Library* library = Binding->open();
  if (library == nullptr) {
    Error_Fct(hwnd, Level_Error, Load_Text, Data_Writer_Library, Binding->error());
    return 0;
  }
  auto write = reinterpret_cast<Data_Write_Geom_Fn>(Binding->symbol(library, Data_Write_Geom_Entry));
  if (write == nullptr) {
    Error_Fct(hwnd, Level_Error, Entry_Text, Data_Write_Geom_Entry, Binding->error());
    if (Binding->close(library) != 1) Error_Fct(hwnd, Level_Error, Release_Text, Binding->error());
    return 0;
  }
  // A save of this file killed earlier left its temporary beside it: gone
  // before the new one is made, so kills never pile files up.
  if (path != nullptr) (void)Aside_Remove_Leftovers(path);
  int result = write(format, path, name, n, meshes, tags, colors);
  // The files are written by now: a failed release is reported, and the
  // count of what was saved still stands.
  if (Binding->close(library) != 1) Error_Fct(hwnd, Level_Error, Release_Text, Binding->error());
  Error_Fct(hwnd, Level_Thread, Saved_Text, result);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return result;
}

}  // namespace

void Geom_Export_Binding_Set(const Geom_Writer_Binding* binding) {
  Binding = binding ? binding : &Default_Binding;
}

int Fct_Geom_Write_Direct(Vorlan_3D_Geom* geometry, Movie_Objs* mesh, const char* format, const char* path) {
  if (geometry == nullptr) {
    Error_Fct(hwnd, Level_Warning, No_Geometry_Text);
    return 0;
  }
  const char* name = geometry->Name_Get();
  Error_Fct(hwnd, Level_Trace_5, Trace_Text, name, format ? format : "", path ? path : "");
  Movie_Objs* meshes[2] = {mesh, nullptr};
  uint16_t tags[1] = {geometry->TAG_Get()};
  uint32_t colors[1] = {geometry->Color_Get()};
  return Hand_Over(format, path, name, 1, meshes, tags, colors);
}

int Fct_Geom_Write_Template(const char* pattern, const char* format, const char* path) {
  Error_Fct(hwnd, Level_Trace_5, Trace_Text, pattern ? pattern : "(null)", format ? format : "", path ? path : "");
  std::string p = pattern ? pattern : "*";
  if (p.size() >= 2 && p.front() == '"' && p.back() == '"') p = p.substr(1, p.size() - 2);
  std::vector<Vorlan_3D_Geom*> found(GEOM_EXPORT_MAX, nullptr);
  int n = Fct_Match_Template_Geom(p.c_str(), GEOM_EXPORT_MAX, found.data());
  if (n > GEOM_EXPORT_MAX) n = GEOM_EXPORT_MAX;
  if (n <= 0) {
    Error_Fct(hwnd, Level_Warning, None_Text, p.c_str());
    return 0;
  }
  std::vector<Movie_Objs*> meshes(static_cast<std::size_t>(n) + 1, nullptr);  // ends with a null entry
  std::vector<uint16_t> tags(static_cast<std::size_t>(n));
  std::vector<uint32_t> colors(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    meshes[i] = found[i]->Mesh;
    tags[i] = found[i]->TAG_Get();
    colors[i] = found[i]->Color_Get();
  }
  return Hand_Over(format, path, p.c_str(), n, meshes.data(), tags.data(), colors.data());
}
