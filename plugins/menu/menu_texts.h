// Every text the File menu entries write, in one place.
#pragma once

#include "plugin_api/names/system_load_names.h"
#include "support/utilcore/messages.h"

namespace menu_texts {

inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";

// Captions (what Register answers), sort keys and the names in the traces.
struct Entry_Texts {
  const char* caption;
  const char* sort;
  const char* trace_name;
};
inline constexpr Entry_Texts Browse = {"Quilo Browser", "101", "Quilo_Browser"};
inline constexpr Entry_Texts Open = {"File Open", "102", "File_Open"};
inline constexpr Entry_Texts Snapshot = {"Save Data Files", "200", "Save_CUDA"};
inline constexpr Entry_Texts Gli_Save = {"Save GLI Files", "201", "Save_GLI"};
inline constexpr Entry_Texts Export_Mesh = {"Save Geometry", "203", "Geom_Save"};
inline constexpr Entry_Texts Settings = {"Config", "400", "Config"};
inline constexpr Entry_Texts Exit = {"Quit", "499", "Quit"};

// The file browser could not be opened.
inline constexpr char Browse_Failed[] = "The file browser window could not be opened.";

inline constexpr char Trace_Create[] = "Menu %s: Ctrl_Create(wind=%08x,dim=%dx%d)";
inline constexpr char Trace_Open[] = "Menu %s: Ctrl_Open()";

// File open.
inline constexpr char Open_Title[] = "Read Image Files";
inline constexpr char Filter_Dicom[] = "DICOM Files";
inline constexpr char Filter_All[] = "All Files";
inline constexpr char Trace_Read[] = "read:%d images";

// Save data files; save the changed frames as images.
inline constexpr char Save_Line[] = "write: tag";
inline constexpr char Gli_Save_Line[] = "write: gli";

// A window or a step that this build does not have yet: said, never skipped
// silently.
inline constexpr char Not_Built[] =
    STYLE_WARNING " " STYLE_BLUE "%s" STYLE_BLACK " is not part of this build yet.";
inline constexpr char Config_Window[] = "The configuration window";

// Save geometry.
inline constexpr char Geom_Sampled_Title[] = "WARNING!";
inline constexpr char Geom_Sampled_Caption[] = "Volume is sub-sampled.";
inline constexpr char Geom_Sampled_Text[] =
    "You are presently using a sub-sample of the dataset.\n(You can change that with the ROI interface or the "
    "\"F5\" key.)\n\nDo you really which to save the sub-sampled geomtry?";
inline constexpr const char* Geom_Sampled_Choices[] = {"Save sub-sampled", "Do not save", nullptr};
inline constexpr char Geom_Not_Saving[] = "\t Not saving";
inline constexpr char Geom_Save_Title[] = "Save Geom File";
inline constexpr char Geom_Default_Extension[] = "mov";
// The save dialog's filters in their order, with the format word and the
// extension variable of each.
struct Geom_Filter {
  const char* description;
  const char* extension_variable;
  const char* format;
};
inline constexpr Geom_Filter Geom_Filters[6] = {
    {"Movie BYU", var_names::FILE_EXTENSION_MOVIE, "mov"},  {"Autocad DXF", var_names::FILE_EXTENSION_AUTOCAD, "dxf"},
    {"Wavefront OBJ", var_names::FILE_EXTENSION_OBJ, "obj"}, {"VRML", var_names::FILE_EXTENSION_VRML, "wrl"},
    {"STL ASCII", var_names::FILE_EXTENSION_STL, "stl_ascii"}, {"STL BINARY", var_names::FILE_EXTENSION_STL, "stl"},
};

// The "Geom" word.
inline constexpr char Geom_Word[] = "Geom";
inline constexpr char Geom_Trace_Var_Get[] = "Menu Geom_Save: Variable_Get(%s)";
inline constexpr const char* Geom_Help[] = {
    STYLE_BOLD STYLE_WHITE "------ Geom-------------",
    STYLE_BLUE "Geom:" STYLE_BLUE " Center " STYLE_BLACK "value",
};
inline constexpr char Geom_Usage_Center[] = STYLE_BLUE "Geom:" STYLE_BLUE " Center " STYLE_BLACK "value";
inline constexpr char Geom_Bad_Value[] = "decimal number";

}  // namespace menu_texts
