// Every text the 3D transform tool writes, in one place: names, traces, the
// "Transform:" help and usage lines, messages and the lines it saves.
#pragma once

#include "support/utilcore/messages.h"

namespace xform_texts {

// Compile-time strings and a few small tables, with no state and no functions. Many are printf
// formats, so a caller's arguments must match the conversions in number, type and order. The
// coloured lines are built by local macros that join style codes and text as adjacent literals,
// and those macros are undefined once the usage lines are done. The saved lines use the same
// matrix syntax as the command's help, so a change to one calls for a change to the other.
inline constexpr char Name[] = "3D Transform";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";
inline constexpr char Word[] = "Transform";

inline constexpr char Trace_Init[] = "Tool Matrix: Init";
inline constexpr char Trace_Exit[] = "Tool Matrix: Exit";
// Three conversions are %08X and take 32-bit unsigned values, so a 64-bit handle or pointer cannot
// be passed as it stands.
inline constexpr char Trace_Click[] = "Tool Matrix: Ima_Click( wnd:%08X, window:%08X up_down:%08X, %dx%d )";
// The conversion expects unsigned long long. On 64-bit Linux std::uint64_t is unsigned long, so
// such an argument needs a cast.
inline constexpr char Trace_Update[] = "Tool 3D Matrix: Ctrl_Update(flag:%016llx)";
inline constexpr char Trace_Parse[] = "Tool 3D transform: Script_Parse(nb_arg=%d)";

// Where OpenGL errors of the modelview are said to come from.
inline constexpr char Gl_Source[] = "matrix_draw";
inline constexpr int Gl_Line = 130;
inline constexpr char Gl_Step[] = "Transfo";

// The panel.
inline constexpr char Title[] = "------- 3D Transformations -------";
// These labels are tied to their position in the table. Reordering them changes which text an
// index shows.
inline constexpr const char* Styles[] = {"Track Ball", "Classic", "Patient"};
inline constexpr const char* Operations[] = {"Rotation", "Translation", "Scaling"};
// The order runs against x, y, z: index i names component 2 - i, so 0 gives Z and 2 gives X.
inline constexpr const char* Axes[] = {"Z", "Y", "X"};  // valuator 0 (bottom) to 2 (top)
inline constexpr char Value_Format[] = "%.2f";
inline constexpr char Restore[] = "Restore";
inline constexpr char Center[] = "Center";
inline constexpr char Help_Topic[] = "tool_xform3d";
inline constexpr char Anchor_Mode[] = "mode";
inline constexpr char Anchor_Operation[] = "operation";
inline constexpr char Anchor_Values[] = "xyz";
inline constexpr char Anchor_Restore[] = "restore";
inline constexpr char Anchor_Center[] = "center";

// The command: help lines, then the usage of each sub-command.
#define XFORM_CMD(text) STYLE_BLUE text STYLE_BLACK
// The argument must be a string literal, since the compiler joins it with the style codes around
// it. A variable here would not compile.
#define XFORM_ARG(text) STYLE_OBLIQUE text STYLE_NORMAL
#define XFORM_DEG STYLE_WHITE " (in deg)" STYLE_BLACK
// There is no closing NULL, so a loop must take its end from the array's size. Macros side by side
// form one entry, as the FOV line does with three, and only the comma ends it. A forgotten comma
// would silently merge two help lines.
inline constexpr const char* Help[] = {
    STYLE_BOLD "------ Transform commands -------------" STYLE_NORMAL,
    XFORM_CMD("Transform: mode") XFORM_ARG(" (TRACK|CLASSIC|PATIENT)"),
    XFORM_CMD("Transform: t_window camera") XFORM_ARG(" pos_x pos_y pos_z"),
    XFORM_CMD("Transform: t_window center") XFORM_ARG(" x y z"),
    XFORM_CMD("Transform: t_window FOV") XFORM_ARG(" angle") XFORM_DEG,
    XFORM_CMD("Transform: t_window matrix") XFORM_ARG(" a11 a12 a13 a14 a21 ... a44"),
    XFORM_CMD("Transform: t_window pivot") XFORM_ARG(" angle x y z") XFORM_DEG,
    XFORM_CMD("Transform: t_window restore"),
    XFORM_CMD("Transform: t_window rot") XFORM_ARG(" x y z") XFORM_DEG,
    XFORM_CMD("Transform: t_window scale") XFORM_ARG(" val"),
    XFORM_CMD("Transform: t_window trans") XFORM_ARG(" x y z"),
    XFORM_CMD("Transform: t_window view") XFORM_ARG(" (ap|pa|head|feet|left|right)"),
    XFORM_CMD("Transform: t_window view") XFORM_ARG(" (sagittal|coronal)"),
    XFORM_CMD("Transform: t_window view") XFORM_ARG(" (front|back|up|down)"),
    XFORM_CMD("Transform: t_window stool"),
};
inline constexpr char Usage_Mode[] = XFORM_CMD("Transform: mode ") XFORM_ARG(" (OFF|TRACK|CLASSIC|PATIENT)");
inline constexpr char Usage_Camera[] = XFORM_CMD("Transform: t_window camera") XFORM_ARG(" pos_x pos_y pos_z");
inline constexpr char Usage_Center[] = XFORM_CMD("Transform: t_window center") XFORM_ARG(" x y z");
inline constexpr char Usage_Fov[] = XFORM_CMD("Transform: t_window FOV") XFORM_ARG(" angle");
inline constexpr char Usage_Matrix[] = XFORM_CMD("Transform: t_window matrix") XFORM_ARG(" a11 a12 ... a44");
inline constexpr char Usage_Pivot[] = XFORM_CMD("Transform: t_window pivot") XFORM_ARG(" angle x y z");
inline constexpr char Usage_Restore[] = XFORM_CMD("Transform: t_window restore");
inline constexpr char Usage_Rot[] = XFORM_CMD("Transform: t_window rot") XFORM_ARG(" x y z");
inline constexpr char Usage_Scale[] = XFORM_CMD("Transform: t_window scale") XFORM_ARG(" x");
inline constexpr char Usage_Trans[] = XFORM_CMD("Transform: t_window trans") XFORM_ARG(" x y z");
inline constexpr char Usage_View[] = XFORM_CMD("Transform: t_window view value");
inline constexpr char Usage_Stool[] = XFORM_CMD("Transform: t_window stool");
#undef XFORM_CMD
#undef XFORM_ARG
#undef XFORM_DEG

// Both bounds are worded as exclusive. The tangent of half the angle is 0 at 0 degrees and grows
// without limit towards 180.
inline constexpr char Fov_Range[] = "0.0 < FOV < 179";
inline constexpr char View_Unknown[] = "%s is not recognized";
inline constexpr char Not_A_Number[] = "%s is not a number";
inline constexpr char Scale_Range[] = "0.0 < scale";
// A vector of length zero cannot be normalised, so it gives no direction to look along.
inline constexpr char Camera_Zero[] = "the direction is zero";

inline constexpr char Stool_Window[] = STYLE_BOLD "--- Window: %d ---" STYLE_NORMAL;
// Takes four numbers. The width of 7 is a minimum that fits -999.99 to 9999.99; a longer value is
// printed whole and pushes its row out of line.
inline constexpr char Stool_Row[] = "\t%7.2f\t%7.2f\t%7.2f\t%7.2f";

// The state script's lines.
inline constexpr char Save_Head[] = "; --- Define the current 3D transformation matrix ---\n";
inline constexpr char Save_Syntax[] = "; transform: window_id matrix a11 a12 ... a44\n";
// Takes the window number as an int, then sixteen values in the order a11, a12 to a44. Four
// decimals are kept: 0.70710678 is saved as 0.7071, and 0.00004 as 0.0000, so a matrix read back
// is a rounded one.
inline constexpr char Save_Line[] =
    "transform: %d matrix %5.4f %5.4f %5.4f %5.4f  %5.4f %5.4f %5.4f %5.4f   %5.4f %5.4f %5.4f %5.4f  %5.4f %5.4f "
    "%5.4f %5.4f\n";

}  // namespace xform_texts
