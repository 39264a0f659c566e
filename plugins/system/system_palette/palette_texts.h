// Every text the colour scheme module writes, in one place.
#pragma once

#include "support/utilcore/messages.h"

namespace palette_texts {

inline constexpr char Name[] = "2D Color Scheme";
inline constexpr char Word[] = "Color";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";

inline constexpr char Trace_Init[] = "Tool Color_Scheme: Init";
inline constexpr char Trace_Parse[] = "Tool 2D Color_Scheme: Script_Parse(nb_arg=%d)";
inline constexpr char Trace_Var_Get[] = "Tool 2D Color Scheme: Variable_Get(%s)";
// Handed to grey_window::Give_Frames with the two window limits.
inline constexpr char Walk[] = "Tool 2D Color Scheme: Window_To_Frames";

// The STYLE_ macros join the neighbouring literals at compile time, so each row ending in a comma
// is one line of help.
inline constexpr const char* Help[] = {
    STYLE_BOLD STYLE_WHITE "------ Color commands -------------",
    STYLE_BLUE "Color: grey",
    STYLE_BLUE "Color: mixed [" STYLE_OBLIQUE STYLE_BLACK "value" STYLE_NORMAL "] " STYLE_WHITE "(0<value<1)",
    STYLE_BLUE "Color: tint  [" STYLE_OBLIQUE STYLE_BLACK "value" STYLE_NORMAL "] " STYLE_WHITE "(0<value<1)",
    STYLE_BLUE "Color: over",
    STYLE_BLUE "Color: tag",
    STYLE_BLUE "Color: black " STYLE_OBLIQUE STYLE_BLACK "value",
    STYLE_BLUE "Color: white " STYLE_OBLIQUE STYLE_BLACK "value",
    STYLE_BLUE "Color: clasic (on|off|toggle)",
};

// Clasic compares only two letters, so "of" is enough for off; another word leaves the flag alone
// but still redraws.
inline constexpr char Usage_Clasic[] = STYLE_BLUE "Color:\t clasic (on|off|toggle)";
// Only_Word shows this when anything follows the word, and the scheme then stays as it was.
inline constexpr char Usage_Grey[] = STYLE_BLUE "Color:\t grey";
// Mix shows this for both mixed and tint, whose optional value goes to $TAG_MIX.
inline constexpr char Usage_Mixed[] = STYLE_BLUE "Color:\t mixed [" STYLE_OBLIQUE "value" STYLE_NORMAL "]";
inline constexpr char Usage_Over[] = STYLE_BLUE "Color:\t over";
inline constexpr char Usage_Tag[] = STYLE_BLUE "Color:\t tag";
inline constexpr char Usage_Black[] = STYLE_BLUE "Color:\t black " STYLE_OBLIQUE "value";
inline constexpr char Usage_White[] = STYLE_BLUE "Color:\t white " STYLE_OBLIQUE "value";

// Takes the argument as typed: "1e50" overflows to infinity, is reported here and leaves the black
// or white point unchanged.
inline constexpr char Not_A_Number[] =
    STYLE_WARNING " Color: " STYLE_BLUE "%s" STYLE_BLACK " is not a finite grey level";

// The default keys of the label mixing variable.
inline constexpr char Key_Line[] = "key: \"%s\"%smap \"%s\"";

}  // namespace palette_texts
