// Every text the pixel grid tool writes, in one place.
#pragma once

#include "support/utilcore/messages.h"

namespace grid_texts {

inline constexpr char Name[] = "2D Pixel Grid";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";
inline constexpr char Word[] = "Grid";
inline constexpr char Key_Line[] = "key: \"g\"  map \"Grid: on toggle\"";

inline constexpr char Trace_Init[] = "Tool Grid: Init";
inline constexpr char Trace_Exit[] = "Tool Grid: Exit";
inline constexpr char Trace_Parse[] = "Tool Grid: Script_Parse(nb_arg=%d)";
inline constexpr char Trace_Draw[] = "Tool Grid: Grid_Draw(flag:%016llx)";
inline constexpr char Trace_Variable[] = "Variable_Update_Grid";
inline constexpr char Trace_Update[] = "Tool Grid: Ctrl_Update(flag:%016llx)";
inline constexpr char Trace_Destroy[] = "Tool Grid: Ctrl_Destroy";
inline constexpr char Register_Routine[] = "Grid_Callback_Register";
inline constexpr char Reset_Routine[] = "Grid_Callback_Reset";

// The panel: its title, the switch's captions after a layout and after a
// refresh, the colour editor's caption and the help topic.
inline constexpr char Title[] = "------- Pixel Grid -------";
inline constexpr char Laid_On[] = "ON";
inline constexpr char Laid_Off[] = "OFF";
inline constexpr char Shown_On[] = "On";
inline constexpr char Shown_Off[] = "Off";
inline constexpr char Colour[] = "Grid Color";
inline constexpr char Help_Topic[] = "tool_2d_pixel_grid";

// Where OpenGL errors of the grid are said to come from.
inline constexpr char Gl_Source[] = "grid_draw";
inline constexpr char Gl_Transform[] = "Grid transform";
inline constexpr char Gl_Lines[] = "Grid lines";

#define GRID_CMD(text) STYLE_BLUE text STYLE_BLACK
inline constexpr const char* Help[] = {
    STYLE_BOLD "------ Grid -------------" STYLE_NORMAL,
    GRID_CMD("Grid:") " On (on|off|toggle)",
    GRID_CMD("Grid:") " Min value",
    GRID_CMD("Grid:") " Color r g b",
};
inline constexpr char Usage_On[] = GRID_CMD("Grid:") " On (on|off|toggle)";
inline constexpr char Usage_Min[] = GRID_CMD("Grid:") " Min value";
inline constexpr char Usage_Color[] = GRID_CMD("Grid:") " Color r g b";
#undef GRID_CMD

// The state script's lines.
inline constexpr char Save_On[] =
    "; --- Define the Pixel Grid Overlay ---\n; Grid: On (on|off), default=off)\nGrid: On %s\n\n";
inline constexpr char Save_Min[] =
    "; --- Define the Pixel Grid minimum scale ---\n; Grid: Min value, (default=5)\nGrid: min %d\n\n";
inline constexpr char Save_Color[] =
    "; --- Define the Pixel Grid color ---\n; Grid: Color r g b\nGrid: color %d %d %d\n\n";

}  // namespace grid_texts
