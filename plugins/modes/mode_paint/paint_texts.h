// Every text the sculpt mode writes, in one place: identity, traces, key
// bindings and the "Sculpt:" help and usage lines.
#pragma once

#include "support/utilcore/messages.h"

namespace paint_texts {

// Supplies the sculpt mode's strings as inline constants, so several source files can include them
// and share one copy of each. The trace and valuator texts are printf patterns, whose conversions
// must agree in number and type with the arguments passed. The help and usage lines are joined at
// compile time from literals and two style macros that end with this header.
inline constexpr char Name[] = "Edit";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";
inline constexpr char Sort[] = "Mode Geom, 090";
// The key bindings and help lines below spell this word out again, so a change here has to be made
// there too.
inline constexpr char Word[] = "Sculpt";
inline constexpr char Title[] = "------- Edit -------";
inline constexpr char Help_Topic[] = "mode_edit";

inline constexpr char Trace_Enter[] = " " STYLE_BOLD "--- Entering Edit Mode ---" STYLE_NORMAL;
// The word is 64 bits wide, so the argument must be an unsigned long long.
inline constexpr char Trace_Update[] = "Mode Edit: Ctrl_Update(flag:%016llx)";
// %08X prints 32 bits, so the handle and the pointer must be narrowed to unsigned before they are
// passed.
inline constexpr char Trace_Click[] = "Mode Edit: Ima_Click( wnd:%08X, window:%08X up_down:%08X, %dx%d )";
inline constexpr char Trace_Help[] = "Mode Edit: Ima_Help(key:%04X pos:%dx%d)";
inline constexpr char Trace_Parse[] = "Mode Cuda Edit: Script_Parse(nb_arg=%d)";
inline constexpr char Trace_Variable[] = "Mode Edit: Variable_Get(%s)";
inline constexpr char Trace_Draw[] = "Mode Cuda Edit: Draw(flag:%llx)";
inline constexpr char Trace_Ctrl_Click[] = "Mode Edit: Ctrl_Click()";
inline constexpr char Trace_Ctrl_Scroll[] = "Mode Edit: Ctrl_Scroll(val=%d)";

// The panel: the brush mode buttons from left to right with their modes,
// the valuators and the help anchors (the preview row is the mode frame's).
inline constexpr const char* Mode_Buttons[] = {"Mask -", "Mask +", "Grey -", "Grey +"};
inline constexpr char Size[] = "Brush Size";
// One decimal is enough to show the smallest radius key step, 0.1.
inline constexpr char Size_Format[] = "%.1f";
inline constexpr char Pressure[] = "Brush Pressure";
inline constexpr char Pressure_Format[] = "%.3f";
inline constexpr char Anchor_Mode[] = "mode";
inline constexpr char Anchor_Size[] = "size";
inline constexpr char Anchor_Pressure[] = "pressure";
inline constexpr char Anchor_Preview[] = "preview";

// Lower case steps by 0.1 and upper case by 1.0: from radius 12.0, "e" gives 11.9 and "E" gives
// 11.0. There is no null entry at the end, so a reader needs the array's own length.
inline constexpr const char* Keys[] = {
    "key: \"q\"  map \"Sculpt: pressure dec 0.1\"", "key: \"Q\"  map \"Sculpt: pressure dec 1.0\"",
    "key: \"w\"  map \"Sculpt: pressure inc 0.1\"", "key: \"W\"  map \"Sculpt: pressure inc 1.0\"",
    "key: \"e\"  map \"Sculpt: radius dec 0.1\"",   "key: \"E\"  map \"Sculpt: radius dec 1.0\"",
    "key: \"r\"  map \"Sculpt: radius inc 0.1\"",   "key: \"R\"  map \"Sculpt: radius inc 1.0\""};

// Works by literal concatenation, so the argument must be a string literal. It leaves oblique
// black switched on for the placeholder that follows.
#define PAINT_CMD(text) STYLE_BLUE text STYLE_BLACK STYLE_OBLIQUE
// Ends the oblique style; with an empty text it serves only as that reset.
#define PAINT_REMARK(text) STYLE_NORMAL STYLE_WHITE text

inline constexpr char Help_Radius[] = PAINT_CMD("Sculpt: radius value ") "val" PAINT_REMARK(" (val=in voxels)");
inline constexpr char Help_Pressure[] = PAINT_CMD("Sculpt: pressure value ") "val" PAINT_REMARK(" (val=0.1 to 1.0)");
inline constexpr char Help_Mode[] = PAINT_CMD("Sculpt: mode     ") "(remove|fill|+|-)" PAINT_REMARK("");
inline constexpr char Help_Shape[] = PAINT_CMD("Sculpt: shape    ") "(sphere|disk|cylinder)" PAINT_REMARK("");
inline constexpr char Help_Gli[] = PAINT_CMD("Sculpt: gli_factor ") "val";

// The lines stand in display order, without an end marker.
inline constexpr const char* Help[] = {
    STYLE_BOLD STYLE_WHITE "------ Sculpt commands -------------",
    Help_Radius,
    PAINT_CMD("Sculpt: radius inc   ") "val",
    PAINT_CMD("Sculpt: radius dec   ") "val",
    Help_Pressure,
    PAINT_CMD("Sculpt: pressure inc   ") "val",
    PAINT_CMD("Sculpt: pressure dec   ") "val",
    Help_Mode,
    Help_Shape,
    Help_Gli,
};

// The usage texts of the argument-count check.
inline constexpr char Usage_Shape[] = PAINT_CMD("Sculpt: mode     ") "(sphere|disk|cylinder)" PAINT_REMARK("");
inline constexpr char Usage_Radius[] = PAINT_CMD("Sculpt: radius (value|inc|dec) ") "val";
inline constexpr char Usage_Pressure[] = PAINT_CMD("Sculpt: pressure (value|inc|dec) ") "val";

#undef PAINT_CMD
#undef PAINT_REMARK

}  // namespace paint_texts
