// Texts of the messages of the host's input folder, in one place.
#pragma once

#include "support/utilcore/messages.h"

namespace input_texts {

// drop_files.cpp
inline constexpr char In_Name[] = "in %s(name=%s)";
inline constexpr char Error_Caption[] = "ERROR!";
inline constexpr char Unsupported_Input_Format[] = "Unsupported input Format";
// Adjacent literals join into one string, so the only line breaks the user sees are the two \n;
// the breaks in the source add none.
inline constexpr char Geometry_Not_Read_Back[] =
    "Sorry, vorlanworks can not read this\ngeometry.  We can only read back 3D\n"
    "geometries in STL OBJ or MOVIE.BYU format";
inline constexpr char Unknown_Format[] = "Unknown Format";
inline constexpr char Geometry_Format_Unknown[] =
    "Sorry, vorlanworks can not read this geometry\n3D geometry must be in STL or MOVIE.BYU format";
// The four scan lines differ in the scan they name and in directory or file. Each takes exactly
// one string argument.
inline constexpr char Main_Scan_Count_Sub_Directory[] = "Main_Scan_Count: sub-directory:%s";
inline constexpr char Main_Scan_Count_File[] = "Main_Scan_Count: file:%s";
inline constexpr char Main_Scan_Dir_Sub_Directory[] = "Main_Scan_Dir: sub-directory:%s";
inline constexpr char Main_Scan_Dir_File[] = "Main_Scan_Dir: file:%s";
// STYLE_WARNING is joined to the text by literal concatenation, so it has to stay a macro that
// expands to a string literal. The %d needs an int: cast a size_t length first.
inline constexpr char Drag_Drop_Path_Too_Long_Characters[] = STYLE_WARNING " Drag&Drop: path too long (%d characters)";
inline constexpr char Drag_Drop[] = "Drag&Drop: " STYLE_BLUE "%s";

// input_focus.cpp
inline constexpr char WARNING_Fct_Has_Failed[] = STYLE_BOLD STYLE_RED "WARNING:" STYLE_BLACK " Fct \"%s\" has failed";
inline constexpr char File_Line[] = "file:%s line:%d";
inline constexpr char Could_Not_Set_The_Window_S[] = STYLE_ERROR " could not set the window's focus (SetFocus())";
// Takes two strings, the first one shown in blue.
inline constexpr char Key_Runs[] = "Key \"" STYLE_BLUE "%s" STYLE_BLACK "\": %s";

}  // namespace input_texts
