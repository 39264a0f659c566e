// Names of the variables the module in plugins/system/system_gl registers. A
// part that reads one by name takes it from here, so each name is spelt once;
// the text stays the name scripts and state files use.
#pragma once

namespace var_names {

inline constexpr char OPENGL_CONTEXT[] = "$OPENGL_CONTEXT";
inline constexpr char OPENGL_FLAG[] = "$OPENGL_FLAG";
inline constexpr char OPENGL_SPEED[] = "$OPENGL_SPEED";
inline constexpr char OPENGL_STATE[] = "$OPENGL_STATE";
inline constexpr char OPENGL_TEXTURE_SIZE[] = "$OPENGL_TEXTURE_SIZE";

}  // namespace var_names
