// The texts of the selection module: version, names, traces and help lines.
#pragma once

namespace select_texts {

inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";
inline constexpr char Name[] = "select";
inline constexpr char Word[] = "Select";
inline constexpr char Trace_Parse[] = "System Select: Script_Parse(nb_arg=%d)";
inline constexpr char Trace_Variable[] = "System Select: Variable_Get(%s)";
inline constexpr char Iterator_Name[] = "System Select: Update_A";

inline constexpr char Usage_Set[] = "\x01Select:\xF2 t_frame\xF0 Set (on|off|toggle)";

inline constexpr const char* Help[] = {
    "\xF1\x03------ Selection commands -------------",
    Usage_Set,
    "\x03Note: ",
    "\x01- \x02\"t_frame\"\x01 is a template for the frame names",
};

}  // namespace select_texts
