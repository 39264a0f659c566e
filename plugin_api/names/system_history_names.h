// Names of the variables the module in plugins/system/system_history
// registers. A part that reads one by name takes it from here, so each name is
// spelt once; the text stays the name scripts and state files use.
#pragma once

namespace var_names {

inline constexpr char UNDO_MAX[] = "$UNDO_MAX";
inline constexpr char UNDO_NB[] = "$UNDO_NB";
inline constexpr char UNDO_SIZE[] = "$UNDO_SIZE";
inline constexpr char UNDO_TAG[] = "$UNDO_TAG";

}  // namespace var_names
