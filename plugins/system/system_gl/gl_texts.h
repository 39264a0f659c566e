// Every text the OpenGL module writes, in one place.
#pragma once

namespace gl_texts {

inline constexpr char Name[] = "OpenGL";
inline constexpr char Word[] = "OpenGL";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";

inline constexpr char Trace_Parse[] = "System OpenGL: Script_Parse(nb_arg=%d)";
inline constexpr char Trace_Var_Get[] = "System OGL: Variable_Get(%s)";

inline constexpr const char* Help[] = {
    "\xF1\x03" "------ OpenGL -------------",
    "\x01" "OpenGL: " "\x01" "context " "\x02" "value",
    "\x01" "OpenGL: " "\x01" "flag    " "\x02" "bit_field",
    "\x01" "OpenGL: " "\x01" "speed   " "\x02" "value",
};

inline constexpr char Usage_Flag[] = "\x01" "OpenGL: " "\x01" "flag " "\x02" "bit_field";
inline constexpr char Usage_Speed[] = "\x01" "OpenGL: " "\x01" "speed " "\x02" "value";
inline constexpr char Usage_Context[] = "\x01" "OpenGL: " "\x01" "context " "\x02" "value";

// What an argument that is not a number is reported as.
inline constexpr char Bad_Hex[] = "hexadecimal bit field";
inline constexpr char Bad_Number[] = "unsigned number";

}  // namespace gl_texts
