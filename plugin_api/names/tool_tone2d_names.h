// Names of the variables the module in plugins/tools/tool_tone2d registers. A
// part that reads one by name takes it from here, so each name is spelt once;
// the text stays the name scripts and state files use.
#pragma once

namespace var_names {

inline constexpr char GAMMA_ALPHA[] = "$GAMMA_ALPHA";
inline constexpr char GAMMA_CUR[] = "$GAMMA_CUR";
inline constexpr char GAMMA_NB[] = "$GAMMA_NB";
inline constexpr char GAMMA_PT[] = "$GAMMA_PT";

}  // namespace var_names
