// Texts of the messages of the host's draw folder, in one place.
#pragma once

#include "support/utilcore/messages.h"

namespace draw_texts {

// draw_2d.cpp
inline constexpr char Main_2D_Draw_Image[] = "->  Main_2D_Draw_Image(%s)";
inline constexpr char In_Main_2D_Draw_Image_Flag[] = "in  Main_2D_Draw_Image(flag:%04x %04x %04x %04x)";
inline constexpr char Out_Main_2D_Draw_Image[] = "out Main_2D_Draw_Image()";

// draw_3d.cpp
inline constexpr char In_Main_3D_Draw_Image_Flag[] = "in  Main_3D_Draw_Image(flag:%04x %04x %04x %04x)";
// Logged at the end of each 3D call that reaches the window loop, and takes no arguments.
inline constexpr char Main_3D_Draw_Image[] = "----- Main_3D_Draw_Image ----------- -------";

// splash.cpp
inline constexpr char Reading_File[] = "***** Reading %s file ********";
// Load sends this text and the next two together when a picture cannot be used: the failure, the
// folder, then the file name.
inline constexpr char Unable_To_Find_Splash_File[] = STYLE_ERROR " Unable to find splash file!";
inline constexpr char Dir[] = STYLE_BOLD "\t dir:" STYLE_BLUE "%s";
inline constexpr char File[] = STYLE_BOLD "\t file" STYLE_BLUE "%s";
// Main_Splash_Text also measures this line to choose the font size, whichever notice is shown, so
// a longer text here shrinks the whole splash.
inline constexpr char This_Program_Should_Not_Be_Used[] = "This program should not be used";
inline constexpr char For_Clinical_Applications[] = "for clinical applications.";
inline constexpr char This_Is_A_Research_Tool[] = "This is a research tool.";
inline constexpr char It_Should_Not_Be_Used_For[] = "It should not be used for";
inline constexpr char Clinical_Applications[] = "clinical applications.";
inline constexpr char Warning[] = STYLE_BOLD "WARNING:";
// The trailing space here and the leading one below separate the key name, since the three pieces
// are drawn end to end.
inline constexpr char Press[] = "Press ";
inline constexpr char For_Contextual_Help[] = " for contextual help.";

}  // namespace draw_texts
