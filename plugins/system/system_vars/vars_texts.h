// Every text the variable module writes, in one place.
#pragma once

#include "support/utilcore/messages.h"

namespace vars_texts {

inline constexpr char Name[] = "variable";
// The word that Script_Register returns for this module.
inline constexpr char Word[] = "Variable";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";

// Takes one int, the argument count.
inline constexpr char Trace_Parse[] = "System Variable: Script_Parse(nb_arg=%d)";
// Takes the table position plus one, then the name.
inline constexpr char Trace_Listed[] = "var:[%d] %s";

inline constexpr const char* Help[] = {
    STYLE_BOLD STYLE_WHITE "------ Variable commands -------------",
    STYLE_BLUE "Variable: list [user|system|array|readonly|char|short|int...]",
    STYLE_BLUE "Variable: print" STYLE_OBLIQUE STYLE_BLACK " var_name",
};

inline constexpr char Usage_List[] = STYLE_BLUE "Variable: list";
inline constexpr char Usage_Print[] = STYLE_BLUE "Variable: print" STYLE_OBLIQUE STYLE_BLACK " var_name";

// Takes the number, the name and the value text, in that order. Listed below must keep the same
// order, since one call chooses between the two; they differ in the colour of the value.
inline constexpr char Listed_Read_Only[] = "[%d]" STYLE_WHITE STYLE_BOLD "\t %s" STYLE_NORMAL STYLE_BLACK " = " STYLE_RED "%s";
inline constexpr char Listed[] = "[%d]" STYLE_WHITE STYLE_BOLD "\t %s" STYLE_NORMAL STYLE_BLACK " = " STYLE_BLUE "%s";
// Also stands in for an empty or null element inside a list of values.
inline constexpr char Undefined[] = "undefined";
// In a listing of 20 values this follows the eighth, and the last one comes after it.
inline constexpr char Elided[] = " ... ";
inline constexpr char Printed_Undefined[] = "%s = undefined";
inline constexpr char Printed[] = "%s = %s";
// Takes __LINE__ as an int, then the file and the variable label as strings.
inline constexpr char No_Memory[] = "line %-4d of %s \nmemory error in strdup (var=%s)";

}  // namespace vars_texts
