// Every text the marker table module writes, in one place.
#pragma once

#include "support/utilcore/messages.h"

namespace pin_texts {

// The word returned by Script_Register. The Save texts below start with it, so the two must stay
// in step for a saved script to reach this module again.
inline constexpr char Name[] = "Marker";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";

inline constexpr char Trace_Init[] = "System Marker: Init";
inline constexpr char Trace_Exit[] = "System Marker: Exit";
// Printed only when the trace level is above 3; the number is the argument count.
inline constexpr char Trace_Parse[] = "System Marker: Script_Parse(nb_arg=%d)";
inline constexpr char Trace_Var_Get[] = "System Marker: Variable_Get(%s)";

// Sources and variables named by the memory reports.
inline constexpr char Source[] = "marker";
// These names go into memory reports only and are never parsed.
inline constexpr char Var_Label[] = "Marker_Label[i]";
inline constexpr char Var_Label_List[] = "Marker_Label[list_pt[i]]";
inline constexpr char Var_Colours[] = "col";

// A marker's start name.
inline constexpr char Default_Label[] = "Ref-%-2d";

inline constexpr char Help_Title[] = STYLE_BOLD STYLE_WHITE "------ Marker -------------";
// This line and the next are format strings, filled with V.nb and V.max when help is shown. That
// is why they stand outside Help_Rest, whose lines are passed on as they are.
inline constexpr char Help_Current[] = STYLE_BLUE "Marker: " STYLE_BLUE "current " STYLE_BLACK "value (0<=value<=%d)";
inline constexpr char Help_Number[] = STYLE_BLUE "Marker: " STYLE_BLUE "number " STYLE_BLACK "value (16<=value<=%d)";
inline constexpr const char* Help_Rest[] = {
    STYLE_BLUE "Marker: " STYLE_BLUE "size " STYLE_BLACK "value",
    STYLE_BLUE "Marker: " STYLE_BLACK STYLE_OBLIQUE "t_marker" STYLE_NORMAL " " STYLE_BLUE "color" STYLE_BLACK STYLE_OBLIQUE " R G B" STYLE_NORMAL " " STYLE_WHITE
    "(0<=RGB<256)",
    STYLE_BLUE "Marker: " STYLE_BLACK STYLE_OBLIQUE "t_marker" STYLE_NORMAL " " STYLE_BLUE "delete",
    STYLE_BLUE "Marker: " STYLE_BLACK STYLE_OBLIQUE "t_marker" STYLE_NORMAL " " STYLE_BLUE "label" STYLE_BLACK STYLE_OBLIQUE " label_string",
};

// The usage lines are handed to Script_Arg_Check together with the expected argument count, so a
// change in a command's arguments has to be made in both places.
inline constexpr char Usage_Current[] = STYLE_BLUE "Marker: " STYLE_BLUE "current " STYLE_BLACK "value";
inline constexpr char Usage_Size[] = STYLE_BLUE "Marker: " STYLE_BLUE "size " STYLE_BLACK "value";
inline constexpr char Usage_Number[] = STYLE_BLUE "Marker: number " STYLE_BLACK "value";
inline constexpr char Usage_Color[] = STYLE_BLUE "Marker: " STYLE_BLACK STYLE_OBLIQUE "t_marker" STYLE_NORMAL " " STYLE_BLUE "color" STYLE_BLACK STYLE_OBLIQUE
    " R G B";
inline constexpr char Usage_Delete[] = STYLE_BLUE "Marker:" STYLE_BLACK STYLE_OBLIQUE " t_marker" STYLE_BLUE " delete";
inline constexpr char Usage_Label[] = STYLE_BLUE "Marker: " STYLE_BLACK STYLE_OBLIQUE "t_marker" STYLE_NORMAL " " STYLE_BLUE "label" STYLE_BLACK STYLE_OBLIQUE
    " label_string";

// Two decimals are kept, so a size of 7.126 comes back as 7.13.
inline constexpr char Save_Size[] = "Marker: size %.2f\n";
// The marker number serves as the template when the line is parsed again, and With_Template
// expects the name as the third argument; the quotes hold a name with blanks together.
inline constexpr char Save_Label[] = "Marker: %d label \"%s\"\n";
// Red, green, blue in the order With_Template reads them: marker 3 in pure red is saved as
// "Marker: 3 color 255 0 0".
inline constexpr char Save_Color[] = "Marker: %d color %d %d %d\n";

}  // namespace pin_texts
