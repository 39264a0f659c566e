// Every text the debug views tool writes: names, traces, reports, the
// "Debug:" help and usage lines and its key bindings.
#pragma once

#include "support/utilcore/messages.h"

namespace diag_texts {

inline constexpr char Name[] = "Debug";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";
// Script_Register hands out this word; the key lines write it in small letters.
inline constexpr char Word[] = "Debug";

inline constexpr char Trace_Init[] = "Tool Debug: Init";
inline constexpr char Trace_Exit[] = "Tool Debug: Exit";
inline constexpr char Trace_Parse[] = "Tool 2D Debug: Script_Parse(nb_arg=%d)";
// Filled with the lowest and highest amplitude that Grey_View found, in that order.
inline constexpr char Trace_Amplitude[] = "min: %.2f, max: %.2f";

// Used twice by Change_Callback: as the name of the frame walk and as the first argument of
// Slot_Beyond.
inline constexpr char Walk_GLI[] = "Tool 2D Debug: Change_GLI_Callback";
inline constexpr char Walk_TAG[] = "Tool 2D Debug: Change_TAG_Callback";
// Takes the display kind ("GLI" or "TAG") and then a view name. Report_Reset takes the kind alone,
// as a reset removes whichever view was set.
inline constexpr char Report_Set[] = "Degug: %s is now set to %s images";
inline constexpr char Report_Reset[] = "Degug: %s is now reset to normal images";
// The view name comes first and the frame's own name second.
inline constexpr char Report_No_Buffer[] = "No \"%s\" buffer for %s";
// Expects a string and two ints; the slot counts from 0, so a slot equal to the slot count is
// already beyond.
inline constexpr char Slot_Beyond[] = "%s: display slot %d is beyond the frame's %d slots";
// Names the access guard under which the label views copy the pending region.
inline constexpr char Morpho[] = "Class_Frame_Debug_Morpho";

// View names, as the reports say them.
inline constexpr char View_Filter[] = "filtered";
inline constexpr char View_Amplitude[] = "gradient amplitude";
inline constexpr char View_X[] = "gradient x";
inline constexpr char View_Y[] = "gradient y";
inline constexpr char View_Z[] = "gradient z";
inline constexpr char View_WS[] = "WaterShed";
// Each row holds seven characters and the terminator, so a longer name does not compile. The index
// is the step number minus one.
inline constexpr char View_Merge[4][8] = {"Merge 1", "Merge 2", "Merge 3", "Merge 4"};

// Adjacent literals are joined, so the argument must be a literal; the macro is undefined after
// the last usage line to keep it from including files.
#define DEBUG_CMD(text) STYLE_BLUE text STYLE_BLACK
inline constexpr const char* Help[] = {
    STYLE_BOLD "------ Debug -------------" STYLE_NORMAL,
    DEBUG_CMD("Debug:") " Database",
    DEBUG_CMD("Debug:") " filter (on|off|toggle)",
    DEBUG_CMD("Debug:") " gradient (amp|x|y|z) (on|off|toggle)",
    DEBUG_CMD("Debug:") " WS (on|off|toggle)",
    DEBUG_CMD("Debug:") " Merge) (1|2|3|4) (on|off|toggle)",
};
// The usage lines repeat the wording of Help one command at a time, so a syntax change has to be
// made in both places.
inline constexpr char Usage_Filter[] = DEBUG_CMD("Debug:") " filter (on|off|toggle)";
inline constexpr char Usage_Gradient[] = DEBUG_CMD("Debug:") " gradient (amp|x|y|z) (on|off|toggle)";
inline constexpr char Usage_WS[] = DEBUG_CMD("Debug:") " WS (on|off|toggle)";
inline constexpr char Usage_Merge[] = DEBUG_CMD("Debug:") " Merge) (1|2|3|4) (on|off|toggle)";
#undef DEBUG_CMD

// Init runs these one by one. They use toggle, so pressing the same key again removes the view.
inline constexpr const char* Key_Lines[] = {
    "key: \"ALT_D\"  map \"debug: Database\"",
    "key: \"ALT_1\"  map \"debug: filter toggle\"",
    "key: \"ALT_2\"  map \"debug: gradient amp toggle\"",
    "key: \"ALT_3\"  map \"debug: gradient x toggle\"",
    "key: \"ALT_4\"  map \"debug: gradient y toggle\"",
    "key: \"ALT_5\"  map \"debug: gradient z toggle\"",
    "key: \"ALT_6\"  map \"debug: WS toggle\"",
    "key: \"ALT_7\"  map \"debug: merge 1 toggle\"",
    "key: \"ALT_8\"  map \"debug: merge 2 toggle\"",
    "key: \"ALT_9\"  map \"debug: merge 3 toggle\"",
    "key: \"ALT_0\"  map \"debug: merge 4 toggle\"",
};

}  // namespace diag_texts
