// Every text the key bindings module writes, in one place.
#pragma once

namespace key_texts {

inline constexpr char Name[] = "key";
inline constexpr char Word[] = "Key";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";
inline constexpr char Sort[] = "01 Key";

inline constexpr char Trace_Init[] = "System Key: Init";
inline constexpr char Trace_Exit[] = "System Key: Exit";
inline constexpr char Trace_Parse[] = "System Key: Script_Parse(nb_arg=%d)";
inline constexpr char Trace_Var_Get[] = "System Key: Variable_Get(%s)";
inline constexpr char Trace_Add[] = "in Keyboard_Add_Script()";

inline constexpr const char* Help[] = {
    "\xF1\x03" "------ Key Mapping commands -------------",
    "\x01" "Key: list",
    "\x01" "Key: " "\x02" "name " "\x01" "map   " "\x02" "script_command",
};
inline constexpr char Usage_List[] = "\x01" "Key: list";
inline constexpr char Usage_Map[] = "\x01" "Key:\t" "\x02" "name " "\x01" "map " "\x02" "script_text";

inline constexpr char List_Line[] = "Key: \"" "\x01" "%s" "\x02" "\" mapped to \"" "\x01" "%s" "\x02" "\"";
inline constexpr char Map_Echo[] = "Key: %s %s %s";
inline constexpr char Unknown_Key[] = "\xF1\x05" "WARNING:" "\x02" " Unrecognized key: " "\x01" "%s";
inline constexpr char Remap[] =
    "\xF1\x05" "WARNING:" "\x02" " Remapping key [" "\x01" "%s" "\x02" "] from " "\x01" "%s" "\x02" " to " "\x01" "%s";

inline constexpr char Var_Names[] = "Key_Name_Pt";
inline constexpr char Var_Codes[] = "Key_Code_Pt";

}  // namespace key_texts
