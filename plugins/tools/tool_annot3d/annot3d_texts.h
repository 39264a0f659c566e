// Every text the 3D overlay tool writes, in one place.
#pragma once

#include "support/utilcore/messages.h"

namespace annot3d_texts {

// Name, Version and Word are separate strings: the spaced title is not the word that starts a
// script line.
inline constexpr char Name[] = "3D Overlay";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";
inline constexpr char Word[] = "Overlay";
// Complete script lines with escaped inner quotes. The part after map is itself an overlay command
// in the form Usage_Item shows.
inline constexpr const char* Key_Lines[] = {
    "key: \"SHIFT_F9\"   map \"overlay: global toggle\"",
    "key: \"SHIFT_F10\"  map \"overlay: local toggle\"",
    "key: \"SHIFT_F11\"  map \"overlay: box toggle\"",
    "key: \"SHIFT_F12\"  map \"overlay: slice toggle\"",
};

inline constexpr char Trace_Parse[] = "Tool 3D Overlay: Script_Parse(nb_arg=%d)";
inline constexpr char Trace_Draw[] = "Tool 3D Overlay: Draw(flag:%llx)";
// Padded to sixteen hex digits, unlike Trace_Draw; both conversions need an unsigned long long
// argument.
inline constexpr char Trace_Update[] = "Tool 3D Overlay: Ctrl_Update(flag:%016llx)";
inline constexpr char Trace_Variable[] = "Variable_Update_Overlay";
inline constexpr char Trace_Iterator[] = "3D Overlay: Overlay_Draw_Slices";
inline constexpr char Gl_Source[] = "overlay_draw";
inline constexpr char Gl_Step[] = "Overlay axis";

inline constexpr char Title[] = "------- 3D Overlay -------";
// Same order as Anchors, so one index serves both: entry 1 is captioned "Reslice" and anchored at
// "local".
inline constexpr const char* Captions[4] = {"Global", "Reslice", "Original", "Slices"};
inline constexpr const char* Anchors[4] = {"global", "local", "box", "slices"};
inline constexpr char Help_Topic[] = "tool_annot3d";

// Works by joining adjacent literals, so the argument must be a string literal, not a variable.
#define ANNOT3D_CMD(text) STYLE_BLUE text STYLE_BLACK
inline constexpr const char* Help[] = {
    STYLE_BOLD "------ Overlay 3D -------------" STYLE_NORMAL,
    ANNOT3D_CMD("Overlay:") " 3D " STYLE_OBLIQUE "bit_field" STYLE_NORMAL,
    ANNOT3D_CMD("Overlay:") " (global|local|box|slices) (on|off|toggle)",
};
inline constexpr char Usage_3D[] = ANNOT3D_CMD("Overlay:") " 3D " STYLE_OBLIQUE "bit_field" STYLE_NORMAL;
inline constexpr char Usage_Item[] = ANNOT3D_CMD("Overlay:") " (global|local|box|slices) (on|off|toggle)";
#undef ANNOT3D_CMD

// Takes one unsigned value and prints at least two hex digits without a 0x prefix: 5 becomes
// "overlay: 3D 05".
inline constexpr char Save[] =
    "; --- Define the default 3D overlays ---\n; overlay: 3D bit_field (default=0x05)\noverlay: 3D %02X\n\n";

}  // namespace annot3d_texts
