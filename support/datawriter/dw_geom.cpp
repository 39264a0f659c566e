// The geometry export hand-over: checks the meshes, picks the format and
// writes every valid mesh into the one file.
#include <cstring>
#include <strings.h>

#include "support/datawriter/data_writer.h"
#include "support/datawriter/dw_mesh.h"
#include "support/datawriter/dw_texts.h"
#include "support/utilcore/messages.h"

namespace {

// Checks the arguments, settles the format, filters the meshes and hands the rest to one format
// writer. The writers rely on the checks in Mesh_Valid, so a mesh must not reach them by another
// way. The output file is opened only once at least one mesh has passed, and the count is answered
// only if Commit put the file in place.
constexpr const char* Who = "Data_Write_Geom";
constexpr int Max_Geometries = 1 << 20;

enum class Format { None, BYU, DXF, OBJ, VRML, STL_Ascii, STL_Binary };

Format From_Word(const char* w) {
  static const struct {
    const char* word;
    Format format;
  } Words[] = {{"mov", Format::BYU}, {"dxf", Format::DXF}, {"obj", Format::OBJ}, {"wrl", Format::VRML},
               {"stl_ascii", Format::STL_Ascii}, {"stl", Format::STL_Binary}};
  // Upper and lower case are equal, but the whole word must match. None is no error yet: the
  // caller then tries the path.
  for (const auto& e : Words) {
    if (strcasecmp(w, e.word) == 0) return e.format;
  }
  return Format::None;
}

// The save dialog's "---" (or any other word): the path's extension decides.
Format From_Path(const char* path) {
  // The dot is searched only after the last slash, so a dot in a folder name is not taken for an
  // extension: "/data/v1.2/skull" gives None.
  const char* slash = std::strrchr(path, '/');
  const char* dot = std::strrchr(slash ? slash : path, '.');
  if (dot == nullptr) return Format::None;
  static const struct {
    const char* ext;
    Format format;
  } Exts[] = {{".byu", Format::BYU}, {".mov", Format::BYU}, {".g", Format::BYU}, {".dxf", Format::DXF},
              {".obj", Format::OBJ}, {".wrl", Format::VRML}, {".vrml", Format::VRML}, {".stl", Format::STL_Binary}};
  for (const auto& e : Exts) {
    if (strcasecmp(dot, e.ext) == 0) return e.format;
  }
  return Format::None;
}

bool Mesh_Valid(const Movie_Objs* m) {
  if (m == nullptr || m->nb_node < 0 || m->nb_poly <= 0 || m->poly == nullptr ||
      (m->nb_node > 0 && m->node == nullptr))
    return false;
  for (int i = 0; i < m->nb_poly; ++i) {
    const Movie_Poly& p = m->poly[i];
    // This comes before the index loop because nb_vertex is that loop's bound. Indices count from
    // 0: with 8 nodes, 7 passes and 8 rejects the whole mesh.
    if (p.nb_vertex != 3 && p.nb_vertex != 4) return false;
    for (uint32_t k = 0; k < p.nb_vertex; ++k) {
      if (p.vertex[k] < 0 || p.vertex[k] >= m->nb_node) return false;
    }
  }
  return true;
}

// A name safe as an OBJ object, STL solid, DXF layer or VRML comment.
std::string Label(const char* name) {
  std::string s;
  // Works on bytes and stops at 64. "Left knee (1)" becomes "Left_knee__1_", and a two-byte UTF-8
  // letter becomes two underscores.
  for (const char* p = name; p && *p && s.size() < 64; ++p) {
    char c = *p;
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                c == '-' || c == '.';
    s += keep ? c : '_';
  }
  return s.empty() ? "geometry" : s;
}

}  // namespace

int Data_Write_Geom(const char* format, const char* path, const char* name, int n, Movie_Objs** meshes,
                    const uint16_t* tags, const uint32_t* colors) {
  if (path == nullptr || path[0] == '\0' || meshes == nullptr || n <= 0 || n > Max_Geometries) {
    Error_Fct(hwnd, Level_Warning, dw_text::Bad_Arguments, Who, "no file name or no geometry to write");
    return 0;
  }
  // A known word wins over the extension: "stl" with a path ending in .obj writes binary STL.
  Format f = format ? From_Word(format) : Format::None;
  if (f == Format::None) f = From_Path(path);
  if (f == Format::None) {
    Error_Fct(hwnd, Level_Warning, dw_text::Unknown_Format, Who, format ? format : "", path);
    return 0;
  }
  std::string label = Label(name);
  std::vector<dw::Geom_Entry> entries;
  for (int i = 0; i < n; ++i) {
    if (!Mesh_Valid(meshes[i])) {
      Error_Fct(hwnd, Level_Warning, dw_text::Bad_Mesh, Who, i, name ? name : "");
      continue;
    }
    dw::Geom_Entry e{meshes[i], tags ? tags[i] : uint16_t{0}, colors ? colors[i] : 0u, label};
    // The number is the mesh's place in the input, not among those kept. If the second of three is
    // rejected, the labels end in _1 and _3.
    if (n > 1) e.label += "_" + std::to_string(i + 1);
    entries.push_back(std::move(e));
  }
  if (entries.empty()) return 0;
  dw::Safe_File file(Who, path);
  std::string title = name && name[0] ? name : "geometry";
  // Unlike the label, the title keeps its other characters; a line break would split the line it
  // is written on.
  for (char& c : title) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  switch (f) {
    case Format::BYU: dw::Write_BYU(&file, entries); break;
    case Format::DXF: dw::Write_DXF(&file, entries); break;
    case Format::OBJ: dw::Write_OBJ(&file, title, entries); break;
    case Format::VRML: dw::Write_VRML(&file, title, entries); break;
    case Format::STL_Ascii: dw::Write_STL_Ascii(&file, entries); break;
    case Format::STL_Binary: dw::Write_STL_Binary(&file, title, entries); break;
    case Format::None: break;
  }
  // The writers return nothing. Safe_File remembers a failed create or write, so Commit is where
  // each of them shows up.
  return file.Commit() ? static_cast<int>(entries.size()) : 0;
}
