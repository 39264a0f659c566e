// Every text the histogram tool writes, in one place.
#pragma once

#include "support/utilcore/messages.h"

namespace histogram_texts {

// Holds the histogram tool's names, help, usage lines and message formats as constants; the
// formats must match the arguments passed in the module.
inline constexpr char Name[] = "2D Histogram";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";
inline constexpr char Word[] = "Histogram";
inline constexpr char Title[] = "------- Histogram -------";
inline constexpr char Help_Topic[] = "tool_2d_histogram";

inline constexpr char Trace_Init[] = "Tool Histogram: Init";
inline constexpr char Trace_Exit[] = "Tool Histogram: Exit";
inline constexpr char Trace_Parse[] = "Tool Histogram: Script_Parse(nb_arg=%d)";
// Pads to 16 hex digits, so the whole 64-bit word shows and bits can be compared by column between
// trace lines.
inline constexpr char Trace_Update[] = "Tool Histogram: Ctrl_Update(flag:%016llx)";
inline constexpr char Trace_Click[] = "Tool Histogram: Ctrl_Click(up_down:%04X pos:%dx%d)";

// Joins the colour codes to the text by literal concatenation, so the argument must be a string
// literal. It is undefined again after its last use below.
#define HISTOGRAM_CMD(text) STYLE_BLUE text STYLE_BLACK
// One string for each printed line, passed whole to module_words::Help.
inline constexpr const char* Help[] = {
    STYLE_BOLD "------ Histogram --------" STYLE_NORMAL,
    HISTOGRAM_CMD("Histogram:") " Scale value (0.001 to 1)",
    HISTOGRAM_CMD("Histogram:") " Write \"file\"",
    HISTOGRAM_CMD("Histogram:") " Fit",
    HISTOGRAM_CMD("Histogram:") " Blow",
};
// The usage lines repeat the wording of the Help entries, so a change of syntax has to be made in
// both places.
inline constexpr char Usage_Scale[] = HISTOGRAM_CMD("Histogram:") " Scale value (0.001 to 1)";
inline constexpr char Usage_Write[] = HISTOGRAM_CMD("Histogram:") " Write \"file\"";
inline constexpr char Usage_Fit[] = HISTOGRAM_CMD("Histogram:") " Fit";
inline constexpr char Usage_Blow[] = HISTOGRAM_CMD("Histogram:") " Blow";
#undef HISTOGRAM_CMD
// Receives the argument as typed, not the parsed number, so text that is no number can be shown
// too.
inline constexpr char Bad_Scale[] =
    STYLE_BOLD STYLE_YELLOW "WARNING:" STYLE_NORMAL STYLE_BLACK " Histogram scale \"%s\" is not a number from 0.001 to 1";

// The state script's line.
inline constexpr char Save_Scale[] =
    "; --- Define the top of the histogram panel's plot ---\n; Histogram: Scale value (0.001 to 1, default=1)\n"
    "Histogram: scale %g\n\n";

}  // namespace histogram_texts
