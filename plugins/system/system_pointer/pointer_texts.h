// Texts of the mouse module: identity and trace lines.
#pragma once

namespace pointer_texts {

inline constexpr char Name[] = "first";
inline constexpr char Sort[] = "00 First";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";

// The first three values print as eight hex digits, so 255 shows as 000000FF; each must be passed
// as an unsigned int, which means narrowing anything pointer-wide.
inline constexpr char Trace_Click[] = "System First: Ima_Click( wnd:%08X, window:%08X up_down:%08X, %dx%d )";
inline constexpr char Trace_Motion[] = "System First: Ima_Motion( wnd:%08X, window:%08X flags:%08X, %dx%d )";
inline constexpr char Trace_Key[] = "System First: Ima_Key( wnd:%08X, window:%08X key:%08X, %dx%d )";
// Clicks are printed signed, so one step backwards reads -1 and not FFFFFFFF.
inline constexpr char Trace_Scroll[] = "System First: Ima_Scroll( wnd:%08X, window:%08X clicks:%d, %dx%d )";
inline constexpr char Trace_Gesture[] = "System First: Ima_Gesture( wnd:%08X, window:%08X kind:%d )";
inline constexpr char Trace_2D[] = "System First 2D: %s";
inline constexpr char Trace_3D[] = "System First 3D: %s";
inline constexpr char Trace_All[] = "System Mouse: First_Adjust_Frame_Cur (MODE_ALL)";
inline constexpr char Trace_One[] = "System Mouse: First_Adjust_Frame_Cur (MODE_ONE)";
// Passed as the argument of "%s" by both Frame_Cur_Create and Frame_List_Build.
inline constexpr char No_Memory[] = "System First: not enough memory for the frame list";

}  // namespace pointer_texts
