// The texts of the file module: version, names and help lines.
#pragma once

#include "support/utilcore/messages.h"

namespace paths_texts {

inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";
inline constexpr char Name[] = "file";
inline constexpr char Word[] = "File";
inline constexpr char Trace_Parse[] = "System File: Script_Parse(nb_arg=%d)";

inline constexpr char Usage_Dim[] = STYLE_BLUE "File:" STYLE_OBLIQUE " t_file" STYLE_NORMAL " dim" STYLE_OBLIQUE STYLE_BLACK " x y z";
inline constexpr char Usage_D_H[] = STYLE_BLUE "File:" STYLE_OBLIQUE " t_file" STYLE_NORMAL " d_h" STYLE_OBLIQUE STYLE_BLACK " x y z";
inline constexpr char Usage_D_V[] = STYLE_BLUE "File:" STYLE_OBLIQUE " t_file" STYLE_NORMAL " d_v" STYLE_OBLIQUE STYLE_BLACK " x y z";
inline constexpr char Usage_Org[] = STYLE_BLUE "File:" STYLE_OBLIQUE " t_file" STYLE_NORMAL " org" STYLE_OBLIQUE STYLE_BLACK " x y z [t]";
inline constexpr char Usage_Rescale[] = STYLE_BLUE "File:" STYLE_OBLIQUE " t_file" STYLE_NORMAL " rescale" STYLE_OBLIQUE STYLE_BLACK " slope intercept";

inline constexpr const char* Help[] = {
    STYLE_BOLD STYLE_WHITE "------ File commands -------------",
    Usage_Dim, Usage_D_H, Usage_D_V, Usage_Org, Usage_Rescale,
};

// Shown (cut to 59 characters) when a value is not a finite number.
inline constexpr char Bad_Value[] = "not a number: %.40s";

}  // namespace paths_texts
