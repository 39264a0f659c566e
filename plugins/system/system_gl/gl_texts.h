// Every text the OpenGL module writes, in one place.
#pragma once

#include "support/utilcore/messages.h"

namespace gl_texts {

inline constexpr char Name[] = "OpenGL";
inline constexpr char Word[] = "OpenGL";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";

inline constexpr char Trace_Parse[] = "System OpenGL: Script_Parse(nb_arg=%d)";
inline constexpr char Trace_Var_Get[] = "System OGL: Variable_Get(%s)";

inline constexpr const char* Help[] = {
    STYLE_BOLD STYLE_WHITE "------ OpenGL -------------",
    STYLE_BLUE "OpenGL: " STYLE_BLUE "context " STYLE_BLACK "value",
    STYLE_BLUE "OpenGL: " STYLE_BLUE "flag    " STYLE_BLACK "bit_field",
    STYLE_BLUE "OpenGL: " STYLE_BLUE "speed   " STYLE_BLACK "value",
};

inline constexpr char Usage_Flag[] = STYLE_BLUE "OpenGL: " STYLE_BLUE "flag " STYLE_BLACK "bit_field";
inline constexpr char Usage_Speed[] = STYLE_BLUE "OpenGL: " STYLE_BLUE "speed " STYLE_BLACK "value";
inline constexpr char Usage_Context[] = STYLE_BLUE "OpenGL: " STYLE_BLUE "context " STYLE_BLACK "value";

// What an argument that is not a number is reported as.
inline constexpr char Bad_Hex[] = "hexadecimal bit field";
inline constexpr char Bad_Number[] = "unsigned number";

}  // namespace gl_texts
