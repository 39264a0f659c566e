// The texts of the selection module: version, names, traces and help lines.
#pragma once

#include "support/utilcore/messages.h"

namespace select_texts {

inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";
inline constexpr char Name[] = "select";
inline constexpr char Word[] = "Select";
inline constexpr char Trace_Parse[] = "System Select: Script_Parse(nb_arg=%d)";
inline constexpr char Trace_Variable[] = "System Select: Variable_Get(%s)";
// Update_A hands this to Iterator_Init as the label of its walk over the selected frames.
inline constexpr char Iterator_Name[] = "System Select: Update_A";

// Has to stand before Help, which lists it as one of its lines. The STYLE_ macros must stay string
// literals, since the pieces are joined at compile time.
inline constexpr char Usage_Set[] = STYLE_BLUE "Select:" STYLE_OBLIQUE " t_frame" STYLE_NORMAL " Set (on|off|toggle)";

inline constexpr const char* Help[] = {
    STYLE_BOLD STYLE_WHITE "------ Selection commands -------------",
    Usage_Set,
    STYLE_WHITE "Note: ",
    STYLE_BLUE "- " STYLE_BLACK "\"t_frame\"" STYLE_BLUE " is a template for the frame names",
};

}  // namespace select_texts
