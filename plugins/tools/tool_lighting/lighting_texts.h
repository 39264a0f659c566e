// Every text the 3D light tool writes, in one place.
#pragma once

#include "support/utilcore/messages.h"

namespace lighting_texts {

inline constexpr char Name[] = "3D Light";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";
inline constexpr char Word[] = "Light";
inline constexpr char Source[] = "light";

inline constexpr char Trace_Init[] = "Tool Light: Init";
inline constexpr char Trace_Exit[] = "Tool Light: Exit";
inline constexpr char Trace_Draw[] = "Tool 3D Light: Draw(flag:%llx)";
inline constexpr char Trace_Parse[] = "Tool 3D Light: Script_Parse(nb_arg=%d)";
// Used directly as the format in lighting_panel::Update, which casts the word to unsigned long
// long to fit %llx. The 016 pads with zeros to sixteen digits, so 0x4002 prints as
// 0000000000004002.
inline constexpr char Trace_Update[] = "Tool 3D Light: Ctrl_Update(flag:%016llx)";

// The panel.
inline constexpr char Title[] = "------- 3D Light Control -------";
inline constexpr char On[] = "On";
inline constexpr char Off[] = "Off";
// Indexed by valuator number, in the order Axis_Of picks a direction's component: 0 is x, 1 is y,
// 2 is z. Reordering the names alone would mislabel the valuators.
inline constexpr const char* Axes[3] = {"X", "Y", "Z"};
inline constexpr char Help_Topic[] = "tool_lighting";
// Ctrl_Help passes one of these with Help_Topic according to the widget under the pointer, and a
// null anchor when there is none. The two buttons share one anchor, as do the three valuators.
inline constexpr char Anchor_List[] = "list";
inline constexpr char Anchor_Preview[] = "ima";
inline constexpr char Anchor_On_Off[] = "on_off";
inline constexpr char Anchor_Position[] = "pos";
inline constexpr char Anchor_Color[] = "color";
// A label rather than a path: Draw_Preview gives it to the trace line and to OGL_ERRORS to say
// where an OpenGL error was noticed.
inline constexpr char Preview_Source[] = "light_ctrl_draw";
inline constexpr char Preview_No_Context[] = "Error: in ZGL_CONTEXT_RGB( box_image )";

inline constexpr char Usage_Dir[] = STYLE_BLUE "Light: " STYLE_BLACK STYLE_OBLIQUE "t_light" STYLE_BLUE " dir " STYLE_BLACK STYLE_OBLIQUE "x y z";
inline constexpr char Usage_Color[] =
    STYLE_BLUE "Light: " STYLE_BLACK STYLE_OBLIQUE "t_light" STYLE_BLUE " color " STYLE_BLACK STYLE_OBLIQUE "R G B";
inline constexpr char Usage_On[] = STYLE_BLUE "Light: " STYLE_BLACK STYLE_OBLIQUE "t_light" STYLE_BLUE " on";
inline constexpr char Usage_Off[] = STYLE_BLUE "Light: " STYLE_BLACK STYLE_OBLIQUE "t_light" STYLE_BLUE " off";

// Usage_Off and Usage_On stand here as the same constants, so a change to either also changes the
// help. The color and dir lines are written out again because they add the range of their values.
inline constexpr const char* Help_Lines[] = {
    STYLE_BOLD STYLE_WHITE "------ light commands -------------",
    STYLE_BLUE "Light: " STYLE_BLACK STYLE_OBLIQUE "t_light" STYLE_BLUE " color " STYLE_BLACK STYLE_OBLIQUE
               "R G B" STYLE_WHITE "(0<RGB<256)",
    STYLE_BLUE "Light: " STYLE_BLACK STYLE_OBLIQUE "t_light" STYLE_BLUE " dir " STYLE_BLACK STYLE_OBLIQUE
               "x y z" STYLE_WHITE "(-1<xyz<1)",
    Usage_Off,
    Usage_On,
    STYLE_BLUE "Note:",
    STYLE_BLUE "- the name templates \"t_name\"",
    STYLE_BLUE "  can use the wildcards \"*\", \"?\", \"[abc]\" and \"[a-c]\"",
    STYLE_BLUE "  to match one or multiple light names",
    STYLE_BLUE "  lights are named: ambient, 1, 2, 3 and 4",
};

// Adjacent literals join into one string, so each of these headings is two lines, both starting
// with a semicolon and ending in a newline.
inline constexpr char Save_States[] = "; --- The Lights are on or off ? ---\n; ligth: id (on|off)\n";
inline constexpr char Save_Colors[] = "; --- The Lights colors ---\n; ligth: id color r g b\n";
inline constexpr char Save_Dirs[] = "; --- The Lights direction ---\n; ligth: id dir x y z\n";

inline constexpr char Nb_Clamped[] = "$LIGHT_NB %u is more than the %d lights there are room for: %d kept";

inline constexpr char Memory_New[] = "line %-4d of %s \nmemory error in new";
inline constexpr char Memory_Strdup[] = "line %-4d of %s \nmemory error in strdup (var=%s)";

}  // namespace lighting_texts
