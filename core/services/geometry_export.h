// Geometry export front ends: gather one geometry, or every geometry whose
// name matches a pattern, and hand the meshes with their labels and colours
// to the writer of saved data, bound by name for the call and released
// afterwards (support/datawriter/data_writer.h).
//
// Formats: "mov", "dxf", "obj", "wrl", "stl_ascii", "stl"; any other word
// (the save dialog's "---") lets the writer take the format from the path.
#pragma once

#include <cstdint>

struct Movie_Objs;
struct Os_Library;
class Vorlan_3D_Geom;

// Most geometries one export by pattern hands over.
inline constexpr int GEOM_EXPORT_MAX = 500;

// [gui or script thread] Writes `mesh` (a mesh built for the export, e.g.
// from the GPU surface) under the name, TAG number and colour of `geometry`.
// Answers the writer's result (geometries written), 0 after a report when
// the writer cannot be bound or writes nothing. The caller keeps the mesh.
int Fct_Geom_Write_Direct(Vorlan_3D_Geom* geometry, Movie_Objs* mesh, const char* format, const char* path);

// [gui or script thread] Writes the meshes of the first GEOM_EXPORT_MAX
// geometries whose name matches `pattern` (surrounding double quotes
// removed; NULL is "*") into one file. 0 after the warning " found 0
// matching surfaces for %s" when none matches.
int Fct_Geom_Write_Template(const char* pattern, const char* format, const char* path);

// How the writer's library is reached: the platform's dynamic library calls
// by default. Tests install their own to watch the hand-over. `close`
// answers 1 when released.
struct Geom_Writer_Binding {
  Os_Library* (*open)();
  void* (*symbol)(Os_Library* library, const char* name);
  int (*close)(Os_Library* library);
  const char* (*error)();
};

// [gui thread, no export running] Installs `binding` (NULL restores the
// default); the record must outlive its use.
void Geom_Export_Binding_Set(const Geom_Writer_Binding* binding);
