// Every text the window layout module writes, in one place.
#pragma once

#include "support/utilcore/messages.h"

namespace viewport_texts {

inline constexpr char Name[] = "Windows";
inline constexpr char Sort[] = "0D Windows";
inline constexpr char Word[] = "Window";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";

inline constexpr char Trace_Init[] = "Tool Window: Init";
inline constexpr char Trace_Exit[] = "Tool Window: Exit";
inline constexpr char Space_Binding[] = "key: \"SPACE\" map \"window: 0 mode toggle\"";

// Source and variable named when the window array cannot be made.
inline constexpr char Source[] = "window_image";
// Windows_Create passes this and Source to Error_Memory when an allocation fails.
inline constexpr char Var_Window_Pt[] = "Window_Pt";

// Joins its parts by literal concatenation, so both arguments must be string literals. What
// follows the form is shown oblique and black, and args needs its own leading space when a form is
// given.
#define VIEWPORT_USAGE(form, args) STYLE_BLUE "Window: " form STYLE_OBLIQUE STYLE_BLACK args
inline constexpr char Usage_Main[] = VIEWPORT_USAGE("main", " pos_x pos_y dim_x dim_y");
inline constexpr char Usage_Text[] = VIEWPORT_USAGE("text", " pos_x pos_y dim_x");
inline constexpr char Usage_Tool[] = VIEWPORT_USAGE("tool", " pos_x pos_y dim_x");
inline constexpr char Usage_Mode_Window[] = VIEWPORT_USAGE("mode", " pos_x pos_y dim_x");
inline constexpr char Usage_Config[] = VIEWPORT_USAGE("config", " (split|floating|free)");
inline constexpr char Usage_Split[] = VIEWPORT_USAGE("split", " horiz vert");
// The form is empty here and in the lines below because these commands begin with the window id,
// which belongs to the argument part.
inline constexpr char Usage_Current[] = VIEWPORT_USAGE("", "t_window current");
inline constexpr char Usage_Mode[] = VIEWPORT_USAGE("", "t_window mode (one|all|3D|toggle)");
inline constexpr char Usage_Color[] = VIEWPORT_USAGE("", "t_window color r g b");
inline constexpr char Usage_State[] = VIEWPORT_USAGE("", "t_window state (on|off)");
inline constexpr char Usage_Pos[] = VIEWPORT_USAGE("", "t_window pos left top width height");
inline constexpr char Usage_Sliders[] = VIEWPORT_USAGE("", "t_window sliders horix vert");
#undef VIEWPORT_USAGE

inline constexpr char Help_Title[] = STYLE_BOLD STYLE_WHITE "------ window commands -------------";
// A format, not plain text: the %d takes the highest window id. Help_Note needs the same argument.
inline constexpr char Help_Current_Range[] = " (1<=id<=%d)";
inline constexpr char Help_Color_Range[] = "   (0<=rgb<=255)";
inline constexpr char Help_Note[] =
    STYLE_WHITE "Note: t_window is a window's id from 1 to %d, \"*\" for all windows or \"0\" for the current window";

// Split_Apply supplies the four integers in this order: area width and height, then the vertical
// and horizontal split after clamping.
inline constexpr char Trace_Setup[] = "in Tool Window: Window_Setup(dim=%dx%d,cent=%dx%d)";
// Takes one number, the slot plus 1. The Trace helper passes three further zeros, which this
// format does not use.
inline constexpr char Trace_Adjust[] = "in Tool Window: Window_Adjust_Dimensions(window:%d)";

}  // namespace viewport_texts
