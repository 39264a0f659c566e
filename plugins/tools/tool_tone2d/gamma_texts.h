// Every text the gamma tool writes, in one place.
#pragma once

#include "support/utilcore/messages.h"

namespace gamma_texts {

inline constexpr char Name[] = "2D Gamma";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";
inline constexpr char Word[] = "Gamma";

inline constexpr char Trace_Init[] = "Tool Gamma: Init";
inline constexpr char Trace_Exit[] = "Tool Gamma: Exit";
inline constexpr char Trace_Parse[] = "Tool Gamma: Script_Parse(nb_arg=%d)";
inline constexpr char Trace_Variable[] = "Variable_Update_Gamma";
inline constexpr char Trace_Update[] = "Tool Gamma: Ctrl_Update(flag:%016llx)";
inline constexpr char Memory[] = "line %-4d of %s \nmemory error in calloc (var=%s, dim=%dx%d)";
inline constexpr char Memory_Source[] = "gamma";
inline constexpr char Table_Colour[] = "Gamma_Pt";
inline constexpr char Table_Alpha[] = "Gamma_Alpha";

// The panel: title, valuator and its number format, help topic and anchors.
inline constexpr char Title[] = "---- Gamma Correction ----";
inline constexpr char Valuator[] = "Gamma";
inline constexpr char Format[] = "%.1f";
inline constexpr char Help_Topic[] = "tool_tone2d";
inline constexpr char Anchor_Picture[] = "ima";
inline constexpr char Anchor_Valuator[] = "slider";

inline constexpr const char* Help[] = {
    STYLE_BOLD "------ Gamma commands -------------" STYLE_NORMAL,
    STYLE_BLUE "Gamma: set" STYLE_BLACK STYLE_OBLIQUE " value" STYLE_NORMAL,
};
inline constexpr char Usage_Set[] = STYLE_BLUE "Gamma: set" STYLE_BLACK STYLE_OBLIQUE " value" STYLE_NORMAL;

// The state script's lines (the comment's range is the one scripts have
// always carried, wider than the values kept).
inline constexpr char Save[] =
    "; --- Define the Gamma correction ---\n; Gamma: set value (0.0 < value < 10.0, default=1.0)\nGamma: set "
    "%.2f\n\n";

}  // namespace gamma_texts
