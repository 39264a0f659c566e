/*
 * Turns what was dropped on the main window into script read commands and runs them one after
 * another. Main_DragAndDrop takes the paths in turn: a plain file goes to Read_Dropped_File, while
 * a folder is counted by Main_Scan_Count to size the progress strip and then walked by
 * Main_Scan_Dir. The two routes choose a reader by different rules, configured extensions for a
 * dropped file and fixed ones for a file met in a walk, but both end in Read_Line or in a pop-up.
 * Read_Line puts the script position in the globals Script_Name and Script_Line before it hands
 * the command over.
 */
#include "host/input/drop_files.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "core/model/broadcast.h"
#include "core/model/model_variables.h"
#include "core/services/file_dialogs.h"
#include "core/services/progress_strip.h"
#include "core/services/script_engine.h"
#include "host/input/input_texts.h"
#include "host/plugins/plugin_host.h"
#include "plugin_api/names/system_load_names.h"
#include "plugin_api/names/system_planar_names.h"
#include "support/utilcore/dir_scan.h"
#include "support/utilcore/generic_name.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"
#include "widgets/cursors.h"
#include "widgets/popup.h"

Main_Drop_Popup_Fct Main_Drop_Popup = nullptr;

namespace {


int Read_Line(const char* label, const char* command, const char* path) {
  Error_Fct(hwnd, Level_Trace_1, input_texts::In_Name, label, path);
  std::snprintf(Script_Name, sizeof Script_Name, "%s", "Input Pipe");
  Script_Line = -2;
  return Fct_File_Read_Line(command, path);
}

void Popup(const char* caption, const char* text) {
  Fct_Progress_Clear(3);
  if (Main_Drop_Popup != nullptr)
    (void)Main_Drop_Popup(input_texts::Error_Caption, caption, text);
  else
    (void)PopUp_Message(input_texts::Error_Caption, caption, text, 0, 0);
  Fct_Progress_Clear(1);
}

// stat follows links, so a link to a folder counts as a folder. A path that cannot be examined
// gives false, and a dropped one is then handled as a file.
bool Is_Folder(const char* path) {
  struct stat s;
  return ::stat(path, &s) == 0 && S_ISDIR(s.st_mode);
}

// An extension variable's text, "" when not registered.
const char* Extension_Var(const char* name) {
  // The variable holds a char*, so its address is a char**: one test covers an unregistered name,
  // the other a registered one without text.
  auto** text = static_cast<char**>(Model_Variable_Address(name));
  return text != nullptr && *text != nullptr ? *text : "";
}

// Three characters, any case; an empty setting matches nothing.
bool Same_Extension(const char* ext, const char* var_name) {
  const char* want = Extension_Var(var_name);
  // Only the start is compared: a setting of "obj" accepts "OBJ" and "objx" but not "ob", which
  // ends too soon.
  return want[0] != '\0' && ::strncasecmp(ext, want, 3) == 0;
}

void Read_Dropped_File(const char* path) {
  char ext[Generic_Name_Max];
  (void)Get_Generic_Name(path, nullptr, nullptr, ext);
  const char* e = ext[0] == '.' ? ext + 1 : ext;
  if (Same_Extension(e, var_names::FILE_EXTENSION_SCRIPT)) {
    (void)Main_Read_Script(path);
  } else if (Same_Extension(e, var_names::FILE_EXTENSION_MOVIE) || Same_Extension(e, var_names::FILE_EXTENSION_OBJ) ||
             Same_Extension(e, var_names::FILE_EXTENSION_STL)) {
    (void)Main_Read_Geom(path);
  } else if (Same_Extension(e, var_names::FILE_EXTENSION_AUTOCAD) ||
             Same_Extension(e, var_names::FILE_EXTENSION_VRML)) {
    Popup(input_texts::Unsupported_Input_Format,
          input_texts::Geometry_Not_Read_Back);
  } else {
    (void)Main_Read_Image(path);
  }
}

void Read_Walked_File(const char* path) {
  char ext[Generic_Name_Max];
  (void)Get_Generic_Name(path, nullptr, nullptr, ext);
  // Here the dot and the case count, and the extension variables are not consulted; an ending not
  // listed goes to the image reader.
  if (std::strcmp(ext, ".scp") == 0) {
    (void)Main_Read_Script(path);
  } else if (std::strcmp(ext, ".mov") == 0 || std::strcmp(ext, ".stl") == 0) {
    (void)Main_Read_Geom(path);
  } else if (std::strcmp(ext, ".obj") == 0 || std::strcmp(ext, ".dxf") == 0 || std::strcmp(ext, ".wrl") == 0) {
    Popup(input_texts::Unknown_Format,
          input_texts::Geometry_Format_Unknown);
  } else {
    (void)Main_Read_Image(path);
  }
}

bool Walked(const Dir_Obin& e) {
  // Letting "." or ".." through would send the recursion back into the same folder or its parent
  // without end.
  return e.flag == 0 && std::strcmp(e.name, ".") != 0 && std::strcmp(e.name, "..") != 0;
}

int Files_Before() { return 3 * static_cast<int>(Main_Var_Integer(var_names::DB_2D_FILE_NB, 0)); }

}  // namespace

int Main_Read_Image(const char* path) { return Read_Line("Main_Read_Image", "Read: image", path); }
int Main_Read_Geom(const char* path) { return Read_Line("Main_Read_Geom", "Read: geom", path); }
int Main_Read_Script(const char* path) { return Read_Line("Main_Read_Script", "Read: script", path); }

// Uses the same filters as Main_Scan_Dir, so that the total matches the files the walk will visit.
int Main_Scan_Count(const char* folder) {
  if (folder == nullptr) return 0;
  int count = 0;
  if (Dir_Obin* dirs = Scan_Dir(folder)) {
    for (Dir_Obin* e = dirs; e->path != nullptr; ++e)
      if (Walked(*e)) {
        Error_Fct(hwnd, Level_Trace_1, input_texts::Main_Scan_Count_Sub_Directory, e->path);
        count += Main_Scan_Count(e->path);
      }
    // Freed only after the loop, since the recursive calls still read e->path from this list.
    Scan_Free(dirs);
  }
  if (Dir_Obin* files = Scan_File(folder, "*.*")) {
    for (Dir_Obin* e = files; e->path != nullptr; ++e)
      if (e->flag == 0) {
        Error_Fct(hwnd, Level_Trace_1, input_texts::Main_Scan_Count_File, e->path);
        ++count;
      }
    Scan_Free(files);
  }
  return count;
}

void Main_Scan_Dir(const char* folder) {
  if (folder == nullptr || !Is_Folder(folder)) return;
  if (Dir_Obin* dirs = Scan_Dir(folder)) {
    for (Dir_Obin* e = dirs; e->path != nullptr; ++e)
      if (Walked(*e)) {
        Error_Fct(hwnd, Level_Trace_1, input_texts::Main_Scan_Dir_Sub_Directory, e->path);
        Main_Scan_Dir(e->path);
      }
    Scan_Free(dirs);
  }
  if (Dir_Obin* files = Scan_File(folder, "*.*")) {
    for (Dir_Obin* e = files; e->path != nullptr; ++e)
      if (e->flag == 0) {
        Error_Fct(hwnd, Level_Trace_1, input_texts::Main_Scan_Dir_File, e->path);
        Read_Walked_File(e->path);
      }
    Scan_Free(files);
  }
}

void Main_DragAndDrop(Win_Drop* drop) {
  Error_Fct(hwnd, Level_Trace_1, "%s", "in Main_DragAndDrop()");
  (void)Fct_Redraw(REDRAW_DELAY, nullptr, nullptr, nullptr);
  (void)Fct_Update(UPDATE_DELAY, nullptr, nullptr, nullptr);
  Set_Curs_Wait(hwnd);
  const int n = Win_Drop_Count(drop);
  // With 5 in DB_2D_FILE_NB and 2 dropped items, this passes 3 * 5 + 4 * 2 = 23.
  Fct_Progress_Start(Files_Before() + 4 * n);
  for (int i = 0; i < n; ++i) {
    const std::string path = Win_Drop_Path(drop, i);
    if (path.empty()) continue;
    // The terminator needs one place, so 770 characters is the longest path taken; a longer one is
    // reported and skipped, and the rest of the drop goes on.
    if (path.size() >= std::size_t(Main_Drop_Path_Room)) {
      Error_Fct(hwnd, Level_Warning, input_texts::Drag_Drop_Path_Too_Long_Characters,
                static_cast<int>(path.size()));
      continue;
    }
    Error_Fct(hwnd, Level_Report, input_texts::Drag_Drop, path.c_str());
    if (Is_Folder(path.c_str())) {
      // The first estimate counted the folder as one item, so the strip is started again with the
      // number of files inside it.
      Fct_Progress_Start(Files_Before() + 4 * Main_Scan_Count(path.c_str()));
      Main_Scan_Dir(path.c_str());
    } else {
      Read_Dropped_File(path.c_str());
    }
  }
  // No path is fetched from the drop after this. The holds are then released in reverse order,
  // update before redraw, so the redraw comes after the model is up to date.
  Win_Drop_Finish(drop);
  Reset_Curs_Wait(hwnd);
  (void)Fct_Update(UPDATE_RELEASE, nullptr, nullptr, nullptr);
  (void)Fct_Redraw(REDRAW_RELEASE, nullptr, nullptr, nullptr);
  Fct_Progress_Stop();
}
