// Geometry files: a mesh file read through meshlib becomes a Vorlan_3D_File
// in $DB_3D_FILE_PT, and "Read: geom" puts it into the 3D database and
// centres the windows on it.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/geometry/database_3d.h"
#include "core/geometry/tree_3d.h"
#include "core/model/broadcast.h"
#include "core/model/critical_region.h"
#include "core/model/iterators.h"
#include "core/services/script_vars.h"
#include "core/view/window_changes.h"
#include "plugin_api/names/system_load_names.h"
#include "plugins/system/system_load/read_geometry.h"
#include "plugins/system/system_load/read_names.h"
#include "plugins/system/system_load/read_state.h"
#include "plugins/system/system_load/read_texts.h"
#include "support/meshlib/movie_mesh.h"
#include "support/meshlib/movie_read.h"
#include "support/utilcore/error_text.h"
#include "support/utilcore/file_status.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/message_capture.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"
#include "widgets/cursors.h"

namespace {

// Longest accepted path, and the longest folder, name and extension parts
// (each limit is the first length refused).
constexpr std::size_t Path_Limit = read_state::Path_Max + 1;
constexpr int Folder_Limit = 259;
constexpr int Part_Limit = 256;

constexpr int Level_Info = 6;
constexpr char Region_Name[] = "Script_Parse: File";
constexpr char Iterator_Name[] = "System Read: Script_Parse";

using read_names::Path_Parts;

// The path stripped of blanks and quotes and split; false when it or a part
// is too long (reported).
bool Path_Checked(const char* given, std::string* path, Path_Parts* parts) {
  // A length equal to Path_Limit is refused too: the buffer below has Path_Limit bytes, and the
  // longest accepted text needs the last of them for its terminator.
  if (std::strlen(given) >= Path_Limit) {
    read_names::Report_Too_Long(given, read_texts::Line_Path_Long);
    return false;
  }
  char buffer[Path_Limit];
  std::memcpy(buffer, given, std::strlen(given) + 1);
  // Both strips work on the buffer in place, spaces first, so that quotes with blanks around them
  // are at the ends when Str_Strip_Quotes runs. The part limits below apply to the cleaned path.
  Str_Strip_Quotes(Str_Strip_Spaces(buffer));
  *path = buffer;
  *parts = read_names::Split(buffer);
  const char* format = nullptr;
  int limit = 0;
  // Only the first part over its limit is reported, in the order folder, name, extension. A folder
  // of 258 characters passes and one of 259 is refused; for the other two parts the edge lies
  // between 255 and 256.
  if (parts->folder.size() >= std::size_t(Folder_Limit)) {
    format = read_texts::Line_Folder_Long;
    limit = Folder_Limit;
  } else if (parts->name.size() >= std::size_t(Part_Limit)) {
    format = read_texts::Line_Base_Long;
    limit = Part_Limit;
  } else if (parts->extension.size() >= std::size_t(Part_Limit)) {
    format = read_texts::Line_Ext_Long;
    limit = Part_Limit;
  }
  if (format == nullptr) return true;
  char why[64];
  std::snprintf(why, sizeof why, format, limit);
  read_names::Report_Too_Long(buffer, why);
  return false;
}

void Report_Reading(const Path_Parts& parts) {
  const std::string& n = parts.name;
  // A long name is shown by its first 8 and last 9 characters: abcdefghijklmnopqrstuvwxyz becomes
  // "abcdefgh ... rstuvwxyz". The threshold of 20 also keeps size() - 9 inside the text.
  if (n.size() >= 20)
    Error_Fct(hwnd, Level_Report, "reading\t Geom:" STYLE_BLUE "%-8.8s ... %-9.9s%s", n.c_str(),
              n.c_str() + n.size() - 9, parts.extension.c_str());
  else
    Error_Fct(hwnd, Level_Report, "reading\t Geom:" STYLE_BLUE "%s%s", n.c_str(), parts.extension.c_str());
}

// The error number comes in as an argument because the messages printed before its use could
// change errno.
void Report_Missing(const std::string& path, int error) {
  Error_Fct(hwnd, Level_Trace, "file:%s line:%d", "read_work_geom", __LINE__);
  Error_Fct(hwnd, Level_Warning, "%s", read_texts::Error_Open);
  read_names::Report_Name(path.c_str());
  Error_Fct(hwnd, Level_Warning, read_texts::Line_Plain, Error_Perror(error));
  Error_Fct(hwnd, Level_Trace, "Read_File_Geom: ERROR: Unable to open file !");
  Error_Fct(hwnd, Level_Trace, "Read_File_Geom: %s", path.c_str());
}

using Mesh_Reader = int (*)(const char* folder, const char* name, Movie_Objs*** list);

struct Mesh_Format {
  const char* extension_variable;
  Mesh_Reader reader;
  const char* name;  // as the user knows the format
};
// Format_For takes the first match, so the order decides when two variables hold the same
// extension. Read_File_Geom lists the extensions by index 0 to 2, so a new entry here must be
// added to that message as well.
constexpr Mesh_Format Formats[] = {
    {var_names::FILE_EXTENSION_MOVIE, Movie_Read_Merge, "MOVIE.BYU"},
    {var_names::FILE_EXTENSION_STL, STL_Read_Merge, "STL"},
    {var_names::FILE_EXTENSION_OBJ, OBJ_Read_Merge, "OBJ"},
};

// The variable is looked up on each call, so a changed extension counts from the next read. A
// variable without a value gives an empty text, which can go straight to a %s.
const char* Extension_Text(const char* variable) {
  const auto* text = static_cast<const char*>(Fct_Variable_Value(variable, nullptr, nullptr, nullptr));
  return text != nullptr ? text : "";
}

// The format whose extension `ext` names; NULL for none.
const Mesh_Format* Format_For(const std::string& ext) {
  for (const Mesh_Format& f : Formats)
    if (read_names::Extension_Is(ext, Extension_Text(f.extension_variable))) return &f;
  return nullptr;
}

// A file of a known extension that its reader refused: what the reader
// said comes after the line that names the file, so the user reads which
// file failed and then why.
void Report_Unreadable(const std::string& path, const Mesh_Format& format,
                       const std::vector<Message_Capture::Message>& said) {
  Error_Fct(hwnd, Level_Warning, "%s", read_texts::Error_Geometry);
  read_names::Report_Name(path.c_str());
  if (said.empty()) {
    Error_Fct(hwnd, Level_Warning, "%s", read_texts::Line_Nothing_In_It);
    return;
  }
  Error_Fct(hwnd, Level_Warning, read_texts::Line_Not_Geometry, format.name);
  Message_Capture::Replay(said);
}

}  // namespace

Vorlan_3D_File* Read_File_Geom(const char* given) {
  if (given == nullptr) return nullptr;
  Error_Fct(hwnd, Level_Trace, "in Read_File_Geom(%s)", given);
  std::string path;
  Path_Parts parts;
  if (!Path_Checked(given, &path, &parts)) return nullptr;
  Report_Reading(parts);

  // Cleared first, so that a value left by an earlier call is not reported as the reason Is_File
  // failed.
  errno = 0;
  if (!Is_File(path.c_str())) {
    // errno is copied before Is_Dir can change it. When the failed test set none, the reason is
    // worked out here: a folder gives EISDIR, everything else ENOENT.
    int error = errno;
    if (error == 0) error = Is_Dir(path.c_str()) ? EISDIR : ENOENT;
    Report_Missing(path, error);
    return nullptr;
  }
  const Mesh_Format* format = Format_For(parts.extension);
  if (format == nullptr) {
    Error_Fct(hwnd, Level_Report, read_texts::Line_Geometry_Formats, Extension_Text(Formats[0].extension_variable),
              Extension_Text(Formats[1].extension_variable), Extension_Text(Formats[2].extension_variable));
    return nullptr;
  }

  Movie_Objs** meshes = nullptr;
  const std::string file_name = parts.name + parts.extension;
  int count = 0;
  std::vector<Message_Capture::Message> said;
  {
    // The capture holds the reader's messages and ends with this block, while the list taken from
    // it lives on. The replays and reports below must stay outside, or they would be captured in
    // turn.
    Message_Capture capture;
    count = format->reader(parts.folder.c_str(), file_name.c_str(), &meshes);
    said = capture.Take();
  }
  if (count <= 0 || meshes == nullptr) {
    std::free(meshes);
    Report_Unreadable(path, *format, said);
    return nullptr;
  }
  Message_Capture::Replay(said);
  long long nodes = 0;
  long long polygons = 0;
  for (int i = 0; i < count; ++i)
    if (meshes[i] != nullptr) {
      nodes += meshes[i]->nb_node;
      polygons += meshes[i]->nb_poly;
    }
  Error_Fct(hwnd, Level_Report, "read:" STYLE_BLUE "%d" STYLE_BLACK " obj, %lld nodes %lld polygons", count, nodes, polygons);

  // The new file takes over the array and its meshes. When the allocation fails the constructor
  // does not run, so they still belong to this function, which frees the meshes and then the
  // array.
  auto* file = new (std::nothrow) Vorlan_3D_File(path.c_str(), count, reinterpret_cast<void**>(meshes));
  if (file == nullptr) {
    MEMORY_ERROR_NEW();
    for (int i = 0; i < count; ++i) Movie_Free(meshes[i]);
    std::free(meshes);
    return nullptr;
  }
  if (!Model_3D_Store().File_Insert(file, "*DB_3D_File_Pt")) {
    delete file;  // its meshes with it
    return nullptr;
  }
  // Sent once the file is in the list, so that whoever answers the update finds it there.
  Fct_Update(UPDATE_FILES_3D, nullptr, nullptr, nullptr);
  Fct_Update(UPDATE_MEMORY, nullptr, nullptr, nullptr);
  return file;
}

int Read_Geom_Command(const char* name) {
  if (name == nullptr) return 0;
  // The wait cursor must be reset on each way out from here on: file not read, region refused,
  // done.
  Set_Curs_Wait(hwnd);
  Error_Fct(hwnd, Level_Info, "Reading geometry: " STYLE_BLUE "%s", name);
  Vorlan_3D_File* file = Read_File_Geom(name);
  if (file == nullptr) {
    Reset_Curs_Wait(hwnd);
    return 0;
  }
  // Read_File_Geom hands back no folder, so the name is cleaned and split a second time. A name
  // without a folder leaves the default path as it was.
  std::string path;
  Path_Parts parts;
  if (Path_Checked(name, &path, &parts) && !parts.folder.empty())
    (void)read_state::Set_Text(&read_state::Default_File_Path, parts.folder.c_str(), "(*Default_File_Path)");

  Error_Fct(hwnd, Level_Trace, "------ Read: geom: adding %s to the 3D database ------", file->Name_Get());
  // Without the region the file stays listed and enters the tree at the
  // next rebuild; it is never added unheld.
  {
    // The guard is released at the end of this block, before the windows are centred.
    const Access_Guard region(Region_Name);
    if (!region) {
      Reset_Curs_Wait(hwnd);
      return 0;
    }
    (void)Database_3D_File_Add(file);
  }
  Error_Fct(hwnd, Level_Trace, "------ Read: geom: done ------");

  // With slot 0 there is no iterator to walk: the windows are left as they are and the read still
  // counts as done.
  if (const std::uint16_t slot = Iterator_Init(Iterator_Name, nullptr); slot != 0) {
    while (Vorlan_Window* window = Iterator_Window(slot, 0)) Fct_3D_Center(window);
    Iterator_End(slot);
  }
  Reset_Curs_Wait(hwnd);
  return 1;
}
