// Names of the variables the module in plugins/tools/tool_annot2d registers. A
// part that reads one by name takes it from here, so each name is spelt once;
// the text stays the name scripts and state files use.
#pragma once

namespace var_names {

inline constexpr char OVERLAY_2D[] = "$OVERLAY_2D";

}  // namespace var_names
