// The camera's texts as the user reads them (console lines, page and tab
// captions, the folder questions).
#pragma once

#include "support/utilcore/messages.h"

namespace volume_camera_texts {

// Folder, base name, number and extension. The folder must bring its own trailing '/', as the
// format adds none: "/tmp/", "VR_Camera", 7 and ".jpg" give "/tmp/VR_Camera_007.jpg".
inline constexpr char File_Format[] = "%s%s_%03d%s";
inline constexpr char Default_Name[] = "VR_Camera";

// The STYLE_ macros are joined to the text as adjacent literals, so they must stay string
// literals. Of the three lines only the last takes an argument, the directory.
inline constexpr char No_Slot_1[] = STYLE_BOLD STYLE_RED "ERROR:" STYLE_BLACK " no more free slots !";
inline constexpr char No_Slot_2[] = STYLE_BOLD "\t please delete all unwanted";
inline constexpr char No_Slot_3[] = STYLE_BOLD "\t images in the directory " STYLE_BLUE "%s";
inline constexpr char Fbo_Warning[] = STYLE_BOLD STYLE_YELLOW "Warning:" STYLE_BLACK " Problems with camera frame buffer!";
// Arguments in order: line number (int), file, variable name, then the two dimensions as ints.
inline constexpr char Memory_Error[] = "line %-4d of %s \nmemory error in malloc (var=%s, dim=%dx%d)";
// Takes the picture's path first and the reason second; swapped strings would still compile.
inline constexpr char Save_Failed[] = STYLE_BOLD STYLE_RED "ERROR:" STYLE_BLACK " the picture " STYLE_BLUE
                                      "\"%s\"" STYLE_BLACK " was not saved: %s";
inline constexpr char Path_Refused[] = STYLE_BOLD STYLE_RED "ERROR:" STYLE_BLACK " no picture taken: %s";

// The in-headset page and the desktop tab.
inline constexpr char Page_Name[] = "Camera";
inline constexpr char File_Path[] = "File Path:";
// The folder and base name as in File_Format, with "xxx" standing where the number goes.
inline constexpr char Path_Label[] = "%s%s_xxx";
inline constexpr char File_Format_Box[] = "File format:";
inline constexpr char File_Resolution[] = "File resolution:";
inline constexpr char Display_Options[] = "Display options:";
inline constexpr char Show_Room[] = "Show Room";
inline constexpr char Show_Tools[] = "Show Tools";
inline constexpr char Zoom[] = "Camera Zoom (Field of View)";
// Rounds to whole degrees and pads to three characters, so 10 and 120 take the same number of
// characters.
inline constexpr char Zoom_Format[] = "%3.0f";
inline constexpr char Camera_Box[] = "Camera:";
inline constexpr char Disable[] = "Disable";
inline constexpr char On[] = "On";
inline constexpr char Enable[] = "Enable";

inline constexpr char Folder_Icon[] = "but_folder.tga";
inline constexpr char Folder_Title[] = "Select the directory for all camera files";
inline constexpr char Folder_Missing[] = "Directory \"%s\" does not exist!";
inline constexpr char Query_Title[] = "Querry";
inline constexpr char Query_Caption[] = "Invalid Directory";
inline constexpr char Query_Text[] =
    "Directory: \n" STYLE_BLUE "\"%s\"" STYLE_BLACK "\ndoes not exist!\nDo you wish to create it ?";
inline constexpr char Create_Title[] = "ERROR!";
inline constexpr char Create_Caption[] = "ERROR Creating Directory";
inline constexpr char Create_Text[] = "Unable to create: " STYLE_BLUE "\"%s\"" STYLE_BLACK "!";
// Shows at most the first 60 characters of the folder, which bounds the message however long the
// path is; the int is the limit.
inline constexpr char Folder_Too_Long[] = "the folder \"%.60s...\" is longer than %d characters";

}  // namespace volume_camera_texts
