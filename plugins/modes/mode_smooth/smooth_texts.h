// Every text the filter mode writes: identity, traces, key bindings, the
// "Filter:" help and usage lines and its blocks of the state script.
#pragma once

#include "support/utilcore/messages.h"

namespace smooth_texts {

// Supplies the wording that smooth_module.cpp hands on: Init feeds the key lines to the script
// reader, the trace formats go to Error_Fct, and the panel texts are gathered by position into one
// mode_slider::Texts. The formats fix the arguments their callers pass, so a changed conversion
// needs a matching change at the call.
inline constexpr char Name[] = "Filter";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";
inline constexpr char Sort[] = "Mode Geom, 040";
inline constexpr char Word[] = "Filter";
inline constexpr char Title[] = "------- Filtering -------";
inline constexpr char Slider[] = "Radius";
inline constexpr char Help_Topic[] = "mode_filter";
inline constexpr char Help_Anchor[] = "radius";

inline constexpr char Trace_Init[] = "Mode Cuda Filter: Init";
inline constexpr char Trace_Enter[] = " " STYLE_BOLD "--- Entering Filter Mode ---" STYLE_NORMAL;
inline constexpr char Trace_Update[] = "Mode Cuda Filter: Ctrl_Update(flag:%016llx)";
// The caller narrows both pointers to unsigned, so on a 64-bit build only their low 32 bits show
// here.
inline constexpr char Trace_Scroll[] = "Mode Cuda Filter: Ima_Scroll( wnd:%08X, window:%08X, count:%d )";
inline constexpr char Trace_Help[] = "Mode Cuda Filter: Ima_Help(key:%04X pos:%dx%d)";
inline constexpr char Trace_Parse[] = "Mode Cuda Filter: Script_Parse(nb_arg=%d)";
inline constexpr char Trace_Variable[] = "Mode Cuda Filter: Variable_Get(%s)";

// Small letters step by 0.1 and capitals by 1.0. The result is clamped by the command, so "F"
// turns a radius of 6.0 into 7.0 but 9.5 into 10.0.
inline constexpr const char* Keys[] = {
    "key: \"d\"  map \"Filter: dec 0.1\"", "key: \"D\"  map \"Filter: dec 1.0\"",
    "key: \"f\"  map \"Filter: inc 0.1\"", "key: \"F\"  map \"Filter: inc 1.0\""};

// Works by joining adjacent literals, so the argument must itself be a string literal, not a
// variable.
#define SMOOTH_CMD(text) STYLE_BLUE text STYLE_BLACK STYLE_OBLIQUE "val"

// The trailing blanks pad each command to the same width, which lines up the "val" column in the
// help.
inline constexpr char Usage_Lock[] = SMOOTH_CMD("Filter: lock  ") STYLE_NORMAL STYLE_WHITE " (val=lock|unlock|toggle)";
inline constexpr char Usage_Value[] = SMOOTH_CMD("Filter: value ");
inline constexpr char Usage_Inc[] = SMOOTH_CMD("Filter: inc   ");
inline constexpr char Usage_Dec[] = SMOOTH_CMD("Filter: dec   ");
inline constexpr const char* Help[] = {STYLE_BOLD STYLE_WHITE "------ Filter commands -------------", Usage_Lock,
                                       Usage_Value, Usage_Inc, Usage_Dec};

#undef SMOOTH_CMD

inline constexpr char Locked[] = STYLE_BOLD STYLE_YELLOW "Warning:" STYLE_NORMAL STYLE_BLACK " Filter slider is locked!";

// Two decimals are kept, so a radius read back from the script can differ from the live one by up
// to 0.005.
inline constexpr char Save_Value[] = "; --- Fix the Filter radius ---\n; Filter: value val \nFilter: value %.2f\n\n";
inline constexpr const char* Save_Lock[3] = {"; --- The Filter sliders can be locked ---",
                                             "; Filter: lock value (value=lock|unlock|toggle)", "Filter: lock lock"};

}  // namespace smooth_texts
