// Names of the variables the module in plugins/tools/tool_xform3d registers. A
// part that reads one by name takes it from here, so each name is spelt once;
// the text stays the name scripts and state files use.
#pragma once

namespace var_names {

inline constexpr char TRANSFO_DST[] = "$TRANSFO_DST";
inline constexpr char TRANSFO_FEEDBACK[] = "$TRANSFO_FEEDBACK";
inline constexpr char TRANSFO_INTERFACE[] = "$TRANSFO_INTERFACE";
inline constexpr char TRANSFO_POS[] = "$TRANSFO_POS";
inline constexpr char TRANSFO_ROT[] = "$TRANSFO_ROT";

}  // namespace var_names
