// Every text the variable module writes, in one place.
#pragma once

namespace vars_texts {

inline constexpr char Name[] = "variable";
inline constexpr char Word[] = "Variable";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";

inline constexpr char Trace_Parse[] = "System Variable: Script_Parse(nb_arg=%d)";
inline constexpr char Trace_Listed[] = "var:[%d] %s";

inline constexpr const char* Help[] = {
    "\xF1\x03" "------ Variable commands -------------",
    "\x01" "Variable: list [user|system|array|readonly|char|short|int...]",
    "\x01" "Variable: print" "\xF2\x02" " var_name",
};

inline constexpr char Usage_List[] = "\x01" "Variable: list";
inline constexpr char Usage_Print[] = "\x01" "Variable: print" "\xF2\x02" " var_name";

inline constexpr char Listed_Read_Only[] = "[%d]\x03\xF1\t %s\xF0\x02 = \x04%s";
inline constexpr char Listed[] = "[%d]\x03\xF1\t %s\xF0\x02 = \x01%s";
inline constexpr char Undefined[] = "undefined";
inline constexpr char Elided[] = " ... ";
inline constexpr char Printed_Undefined[] = "%s = undefined";
inline constexpr char Printed[] = "%s = %s";
inline constexpr char No_Memory[] = "line %-4d of %s \nmemory error in strdup (var=%s)";

}  // namespace vars_texts
