// Every text the 2D colour scheme tool writes, in one place.
#pragma once

namespace palette_texts {

// Keeps the 2D colour scheme tool's captions, trace formats and help names as constant arrays.
// Strings with percent signs are printf formats, so a change to one must be matched by the
// arguments at its call.
inline constexpr char Name[] = "2D Color Scheme";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";
inline constexpr char Title[] = "------- Color Scheme -------";
inline constexpr char Black[] = "Black";
inline constexpr char White[] = "White";
inline constexpr char Trace_Update[] = "Tool Color_Scheme: Ctrl_Update(flag:%016llx)";
inline constexpr char Trace_Strip[] = "in Tool_Color_Draw_Image()";
inline constexpr char Walk[] = "Tool 2D Color_Scheme: Color_Min_Max";
// Takes an int, two strings and two more ints, in that order.
inline constexpr char Memory[] = "line %-4d of %s \nmemory error in malloc (var=%s, dim=%dx%d)";
inline constexpr char Memory_Source[] = "color_ctrl_work";
inline constexpr char Memory_Var[] = "box->Graph_Normal";
inline constexpr char Help_Topic[] = "tool_palette2d";
inline constexpr char Anchor_Scheme[] = "scheme";
inline constexpr char Anchor_Colormap[] = "colormap";
inline constexpr char Anchor_Sliders[] = "sliders";

}  // namespace palette_texts
