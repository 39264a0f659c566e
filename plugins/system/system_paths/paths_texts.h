// The texts of the file module: version, names and help lines.
#pragma once

namespace paths_texts {

inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";
inline constexpr char Name[] = "file";
inline constexpr char Word[] = "File";
inline constexpr char Trace_Parse[] = "System File: Script_Parse(nb_arg=%d)";

inline constexpr char Usage_Dim[] = "\x01" "File:\xF2 t_file\xF0 dim\xF2\x02 x y z";
inline constexpr char Usage_D_H[] = "\x01" "File:\xF2 t_file\xF0 d_h\xF2\x02 x y z";
inline constexpr char Usage_D_V[] = "\x01" "File:\xF2 t_file\xF0 d_v\xF2\x02 x y z";
inline constexpr char Usage_Org[] = "\x01" "File:\xF2 t_file\xF0 org\xF2\x02 x y z [t]";
inline constexpr char Usage_Rescale[] = "\x01" "File:\xF2 t_file\xF0 rescale\xF2\x02 slope intercept";

inline constexpr const char* Help[] = {
    "\xF1\x03------ File commands -------------",
    Usage_Dim, Usage_D_H, Usage_D_V, Usage_Org, Usage_Rescale,
};

// Shown (cut to 59 characters) when a value is not a finite number.
inline constexpr char Bad_Value[] = "not a number: %.40s";

}  // namespace paths_texts
