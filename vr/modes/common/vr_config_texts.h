// The texts of the VR page and of the desktop configuration window, in one
// place: captions, button names, value formats, the window's names and its
// trace lines.
#pragma once

#include <cstdint>

#include "support/utilcore/messages.h"

namespace vr_config_texts {

// The VR page.
inline constexpr char Page_VR[] = "VR";
// The captions carry their own colon, while the slider names further down have none.
inline constexpr char Hud[] = "Debugging HUD:";
inline constexpr char Backface[] = "Hide back faces:";
inline constexpr char Room[] = "Display Room:";
inline constexpr char Hand_Model[] = "Hand model:";
inline constexpr char Brush_Mode[] = "Brush mode:";
inline constexpr char Brush_Shape[] = "Brush shape:";
inline constexpr char Handedness[] = "Dominant hand:";
inline constexpr char Grouping[] = "Voxel grouping:";
// In these name tables the position is the meaning, so reordering entries changes what a value
// reads as. Here index 0 is "Off" and each later index equals the digit shown.
inline constexpr const char* Hud_Names[] = {"Off", "1", "2", "3", "4", "5"};
inline constexpr const char* No_Yes[] = {"No", "Yes"};
inline constexpr const char* Hand_Model_Names[] = {"None", "Cube", "Touch"};
inline constexpr const char* Brush_Mode_Names[] = {"Mask -", "Mask +", "Grey -", "Grey +", "Proj."};
// Same order as the brush's shape values, which start at 1: the disk is shape 2 and its name is at
// index 1.
inline constexpr const char* Brush_Shape_Names[] = {"Sphere", "Disk", "Tube"};
// Right comes first because a `$VR_HANDEDNESS` of 0 means the right hand and any other value the
// left.
inline constexpr const char* Hand_Names[] = {"Right", "Left"};
inline constexpr const char* Grouping_Names[] = {"None", "2x2x2", "3x3x3", "4x4x4"};
inline constexpr char Speed[] = "GLI Edition Speed";
inline constexpr char Haptic[] = "Haptic Feedback";
inline constexpr char Threshold[] = "Threshold";
inline constexpr char Filter[] = "Filter Radius";
// The widths are minimums that pad with blanks on the left, and the value is rounded for display
// only: 7 under "%3.0f" gives two blanks and "7", and 2.5 under "%4.1f" gives one blank and "2.5".
inline constexpr char Speed_Format[] = "%3.1f";
inline constexpr char Haptic_Format[] = "%3.0f";
inline constexpr char Threshold_Format[] = "%3.0f";
inline constexpr char Filter_Format[] = "%4.1f";
inline constexpr char Hud_Property[] = "PerfHudMode";
inline constexpr char Handedness_Line[] = "VR: handedness %s";
inline constexpr char Font_Face[] = "Arial";
inline constexpr char Font_Weight[] = "bold";

// The configuration window.
inline constexpr char Class[] = "Edit_Config";
// The prefixes end in a blank because the trace formats put their leading %s right against the
// text, as in "VR Edit Config: Dialog_Draw()".
inline constexpr char Trace_Prefix[] = "VR Edit Config: ";
inline constexpr char Mode_Prefix[] = "Mode Edit VR: ";
inline constexpr char Caption[] = "VR Config Window";
inline constexpr char Title[] = "---- Edit VR Configuration ----";
inline constexpr char Page_Light[] = "Light";
// Tab colours, red in the low byte.
inline constexpr std::uint32_t Tab_Colours[] = {0x009696AA, 0x00AA9696};
// Takes two strings in this order: the prefix, then the tab's name.
inline constexpr char Tab_Missing[] = "%sthe \"%s\" tab is not built yet";
inline constexpr char Trace_Draw[] = "%sDialog_Draw()";
// The arguments must follow the format's order and types: the prefix, an unsigned value, then two
// ints. %04X pads to four hex digits, so 1 is logged as 0001.
inline constexpr char Trace_Click[] = "%sDialog_Click(up_down:%04X pos:%dx%d)";
inline constexpr char Trace_Key[] = "%sDialog_Key(key:%04X pos:%dx%d)";
inline constexpr char Trace_Motion[] = "%sDialog_Motion(up_down:%04X pos:%dx%d)";
inline constexpr char Trace_Scroll[] = "%sDialog_Scroll(val=%d)";
// The "Config" button's steps (the mode's panel opens the window).
inline constexpr char Trace_Size[] = "%sCtrl_Click(%dx%d)";
inline constexpr char Trace_Create[] = "%sCtrl_Click(CreateWindowEx)";
inline constexpr char Trace_Enable[] = "%sCtrl_Click(EnableWindow)";
// Unlike the formats above it has no prefix slot; its first %s is the file name.
inline constexpr char Trace_File_Line[] = "file:%s line:%d";
inline constexpr char Unit_Ctrl[] = "edit_vr_ctrl";
// The pieces are joined by the compiler as adjacent literals, so the STYLE_ names must stay macros
// for string literals; a constexpr variable in their place would not compile. The second colour
// ends the yellow after the first word.
inline constexpr char No_Window[] = STYLE_BOLD STYLE_YELLOW "WARINIG:" STYLE_BLACK " Unable to create VR config Window";

}  // namespace vr_config_texts
