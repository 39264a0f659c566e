// Every text the regional module writes, in one place.
#pragma once

#include "support/utilcore/messages.h"

namespace locale_texts {

inline constexpr char Name[] = "Regional";
inline constexpr char Word[] = "Regional";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";

inline constexpr char Trace_Init[] = "System Regional: Init";
inline constexpr char Trace_Exit[] = "System Regional: Exit";
inline constexpr char Trace_Parse[] = "System Regional: Script_Parse(nb_arg=%d)";
inline constexpr char Trace_Var_Get[] = "System Regional: Variable_Get(%s)";
// Expects the line number as an int, then the file and the variable name, in the order Set_Filler
// passes them.
inline constexpr char No_Memory[] = "line %-4d of %s \nmemory error in strdup (var=%s)";

inline constexpr const char* Help[] = {
    STYLE_BOLD STYLE_WHITE "------ Regional -------------",
    STYLE_BLUE "Regional:" STYLE_BLUE " fraction" STYLE_BLACK " (.|,) ",
    STYLE_BLUE "Regional:" STYLE_BLUE " separator" STYLE_BLACK " (tab|,)",
    STYLE_BLUE "Regional:" STYLE_BLUE " filler" STYLE_BLACK " value",
};

inline constexpr char Usage_Fraction[] = STYLE_BLUE "Regional:" STYLE_BLUE " fraction" STYLE_BLACK " value";
inline constexpr char Usage_Separator[] = STYLE_BLUE "Regional:" STYLE_BLUE " separator" STYLE_BLACK " value";
inline constexpr char Usage_Filler[] = STYLE_BLUE "Regional:" STYLE_BLUE " filler" STYLE_BLACK " value";

// What a value that could not be written back into a script line is reported as.
inline constexpr char Bad_Character[] = "printable character, not '\"'";
inline constexpr char Bad_Filler[] = "text without '\"' or control characters";

// Save_Block accepts arrays of exactly three lines: two remarks written as they are, then the
// format. A comma is saved as regional: fraction ",", and Value_Of removes the quotes again on
// reading.
inline constexpr const char* Save_Fraction[] = {
    "; --- character used to define fractions in a floating point ---\n",
    "; regional: fraction (\".\"|\",\") (default=\".\")\n",
    "regional: fraction \"%c\"\n\n",
};
// %c is enough because a tab is the start value and so is never written; the other characters a
// script line accepts are printable as they stand.
inline constexpr const char* Save_Separator[] = {
    "; --- character used between cells in a DB file ---\n",
    "; regional: separator (\"tab\"|\",\") (default=\"tab\")\n",
    "regional: separator \"%c\"\n\n",
};
// The quotes keep a filler with blanks in one argument, and Quotable has already refused texts
// that contain a quote.
inline constexpr const char* Save_Filler[] = {
    "; --- string used when a value is non existant ---\n",
    "; regional: filler (\" \"|\"0\"|\"---\") (default=\" \" (space))\n",
    "regional: filler \"%s\"\n\n",
};

}  // namespace locale_texts
