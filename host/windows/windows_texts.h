// Texts of the messages of the host's windows folder, in one place.
#pragma once

#include "support/utilcore/messages.h"

namespace windows_texts {

// general_windows.cpp
inline constexpr char Line_Of_Memory_Error_In_Calloc[] = "line %-4d of %s \nmemory error in calloc (var=%s, dim=%dx%d)";
// inline gives the whole program one copy of each text, although the header can be included from
// many source files. Texts with % fields are formats, and the arguments must match them in number,
// type and order.
inline constexpr char Create_General_Windows[] = "--> =========== Create General Windows =============";
inline constexpr char Create_Window_Ima_IMA_Window[] = "--> Create Window_Ima \"IMA\" window";
inline constexpr char Create_Window_Mode_MODE_Window[] = "--> Create Window_Mode \"MODE\" window";
inline constexpr char Vorlan_5_Mode_Controls[] = "Vorlan-5 Mode Controls";
inline constexpr char Create_Window_Tool_TOOL_Window[] = "--> Create Window_Tool \"TOOL\" window";
inline constexpr char Vorlan_5_Tool_Controls[] = "Vorlan-5 Tool Controls";
inline constexpr char Create_Window_Text_TEXT_Window[] = "--> Create Window_Text \"TEXT\" window";
inline constexpr char Vorlan_5_Text_Feedback[] = "Vorlan-5 Text Feedback";
inline constexpr char Create_Window_Progress_PROG_Window[] = "--> Create Window_Progress \"PROG\" window";
inline constexpr char Create_Window_Menu_MENU_Window[] = "--> Create Window_Menu \"MENU\" window";
// The drop-downs carry the same class name as the menu bar, so the index, 0 to 3 for
// Main_Windows.submenu, is what tells them apart in the trace.
inline constexpr char Create_Window_Submenu_MENU_Window[] = "--> Create Window_Submenu[%d] \"MENU\" window";
inline constexpr char Window_Creation_Done[] = "--> =========== Window Creation Done =============";
inline constexpr char Create_Tool_Windows[] = "--> =========== Create Tool Windows =============";
// Takes the number first, then the name; the mode window's text below has the same order.
inline constexpr char Create_Tool_Window[] = "--> Create Tool Window #%d (%s)";
inline constexpr char Create_Mode_Windows[] = "--> =========== Create Mode[%d] Windows =============";
inline constexpr char Create_Mode_Window[] = "--> Create Mode Window #%d (%s)";
inline constexpr char Can_Not_Close_Mode_Window[] = "Sorry, you can not close the mode window!";
inline constexpr char Can_Not_Close_Tool_Window[] = "Sorry, you can not close the tool window!";
inline constexpr char Creating_Interface_Windows_In_Main_Initialisation[] =
    "--------------- Creating Interface windows (in Main_Initialisation_C)";

// menu_bar.cpp
inline constexpr char WndProc_Menu_Msg_0x[] = "WndProc_Menu(msg=0x%04X)";
// %08x expects an unsigned int, so a pointer-sized window handle has to be narrowed before it is
// passed.
inline constexpr char In_Main_Menu_Resize_Wind_0x[] = "in Main_Menu_Resize(wind=0x%08x,dim=%dx%d)";
// In the order of Main_Windows.submenu, so one index serves both: 2 is the Tools caption and the
// Tools drop-down. Reordering one means reordering the other.
inline constexpr const char* Menu_Bar_Names[] = {"File", "Undo/Redo", "Tools", "Modes"};

// menu_file.cpp: the captions of the menu's groups
inline constexpr char File_Open_Files[] = "Open Files";
inline constexpr char File_Save_Files[] = "Save Files";
inline constexpr char File_Geom[] = "Geom";
inline constexpr char File_Others[] = "Others";
// Takes the module's name, then its key. The STYLE_ macros are joined to the text by the compiler,
// which works only while they are string literals.
inline constexpr char Menu_Module_Sort_Key_Is_Not[] =
    STYLE_WARNING " Menu module %s: sort key \"%s\" is not in 100-499, not listed!";
// The arguments are line, source name, variable and two dimensions: 12, "a.cpp", "tab", 4, 8 ends
// in "(var=tab, dim=4x8)". The %-4d pads the line number on the right to four places.
inline constexpr char Line_Of_Memory_Error_In_Realloc[] =
    "line %-4d of %s \nmemory error in realloc (var=%s, dim=%dx%d)";
// Has no variable or dimension fields, unlike the calloc and realloc texts: Main_Tool_Layout
// passes just __LINE__ and a name.
inline constexpr char Line_Of_Memory_Error_In_New[] = "line %-4d of %s \nmemory error in new";
inline constexpr char In_Sub_Menu_File_Help[] = "in Sub_Menu_File_Help()";

// menu_modes.cpp: the captions of the groups (the last three unused)
inline constexpr const char* Mode_Group_Titles[] = {"Mode 1D", "Class 1D", "Mode 2D", "Class 2D", "Mode Geom",
                                                    "Mode VR", "Class 3D", "", "", ""};
inline constexpr char Module_Mode_Is_Undefined_In_Fct[] =
    STYLE_WARNING " Module %s Mode is undefined (in Fct_Ctrl_Register())!";
inline constexpr char In_Sub_Menu_Mode_Help[] = "in Sub_Menu_Mode_Help()";
inline constexpr char Unable_To_Find_Module[] = STYLE_WARNING " Unable to find Module %s!";
inline constexpr char Headset_Mode_Left_Out[] = "Main: a state script starts no headset session: %s is not opened";
inline constexpr char Main_Mode_Usage[] =
    STYLE_BLUE "Main: [t_window] mode " STYLE_OBLIQUE STYLE_BLACK "mode_name [id]";

// menu_tools.cpp: the captions of the groups
inline constexpr char Tools_All_Modes[] = "All Modes";
inline constexpr char Tools_2D[] = "Tool 2D";
inline constexpr char Tools_TAG[] = "Tool TAG";
inline constexpr char Tools_3D[] = "Tool 3D";
inline constexpr char Tools_Geom[] = "Tool Geom";
inline constexpr char Line_Of_Memory_Error_In_Strdup[] = "line %-4d of %s \nmemory error in strdup (var=%s)";
// Reads as one message together with the next two texts, in this order. The limit of 63 is written
// out in the last one, so it has to be kept in step by hand.
inline constexpr char To_Many_Tools[] = STYLE_WARNING " To many tools!";
inline constexpr char Vorlanworks_Can_Not_Support_More[] = STYLE_BOLD "\t  Vorlanworks can not support more";
inline constexpr char Than_63_Tools_At_The_Same[] = STYLE_BOLD "\t  than 63 tools at the same time.";
// Takes the tool's name, the name of the full group and the number of tools it holds, in that
// order.
inline constexpr char Tool_Is_Not_Listed_Holds_Tools[] =
    STYLE_WARNING " Tool %s is not listed: \"%s\" holds %d tools already!";
inline constexpr char In_Sub_Menu_Tool_Help[] = "in Sub_Menu_Tool_Help()";

// menu_undo.cpp
inline constexpr char In_Sub_Menu_Undo_Help[] = "in Sub_Menu_Undo_Help()";

// text_window.cpp
inline constexpr char Msg_0x[] = "%s(msg=0x%04X)";
// As the name in Msg_0x, with message 5, this gives "WndProc_Text(msg=0x0005)".
inline constexpr char WndProc_Text[] = "WndProc_Text";
inline constexpr char Can_Not_Close_Text_Window[] = "Sorry, you can not close the text window!";
inline constexpr char WndProc_Progress[] = "WndProc_Progress";

// window_placement.cpp
inline constexpr char In_Main_Tool_Place[] = "in Main_Tool_Place()";
// One message split into lines, which Main_Tool_Place sends one at a time as separate warnings. It
// loops over the whole array, so lines can be added or removed here without touching it, and it
// passes each through "%s", so a percent sign in a line would be printed as it stands.
inline constexpr const char* Tool_Not_Shown[] = {
    STYLE_WARNING " Unable to display tool!",
    STYLE_BOLD "\t increase window size, screen",
    STYLE_BOLD "\t resolution or decrease interface",
    STYLE_BOLD "\t size in the config menu.",
};

}  // namespace windows_texts
