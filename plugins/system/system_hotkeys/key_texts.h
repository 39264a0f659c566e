// Every text the key bindings module writes, in one place.
#pragma once

#include "support/utilcore/messages.h"

namespace key_texts {

// Supplies compile-time text for key bindings: module identity, trace and message formats, help
// lines and two variable names. The STYLE_ macros are joined to the neighbouring literals at
// compile time, so they must expand to string literals. The printf-style formats fix what a caller
// passes, such as one int for Trace_Parse.
inline constexpr char Name[] = "key";
inline constexpr char Word[] = "Key";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";
inline constexpr char Sort[] = "01 Key";

inline constexpr char Trace_Init[] = "System Key: Init";
inline constexpr char Trace_Exit[] = "System Key: Exit";
inline constexpr char Trace_Parse[] = "System Key: Script_Parse(nb_arg=%d)";
inline constexpr char Trace_Var_Get[] = "System Key: Variable_Get(%s)";
inline constexpr char Trace_Add[] = "in Keyboard_Add_Script()";

// The commas separate help lines; dropping one would silently merge two neighbouring literals into
// a single entry.
inline constexpr const char* Help[] = {
    STYLE_BOLD STYLE_WHITE "------ Key Mapping commands -------------",
    STYLE_BLUE "Key: list",
    STYLE_BLUE "Key: " STYLE_BLACK "name " STYLE_BLUE "map   " STYLE_BLACK "script_command",
};
inline constexpr char Usage_List[] = STYLE_BLUE "Key: list";
inline constexpr char Usage_Map[] = STYLE_BLUE "Key:\t" STYLE_BLACK "name " STYLE_BLUE "map " STYLE_BLACK "script_text";

inline constexpr char List_Line[] = "Key: \"" STYLE_BLUE "%s" STYLE_BLACK "\" mapped to \"" STYLE_BLUE "%s" STYLE_BLACK "\"";
inline constexpr char Map_Echo[] = "Key: %s %s %s";
inline constexpr char Unknown_Key[] = STYLE_WARNING " Unrecognized key: " STYLE_BLUE "%s";
// Takes three strings in this order: key, old mapping, new mapping.
inline constexpr char Remap[] =
    STYLE_WARNING " Remapping key [" STYLE_BLUE "%s" STYLE_BLACK "] from " STYLE_BLUE "%s" STYLE_BLACK " to " STYLE_BLUE "%s";

inline constexpr char Var_Names[] = "Key_Name_Pt";
inline constexpr char Var_Codes[] = "Key_Code_Pt";

}  // namespace key_texts
