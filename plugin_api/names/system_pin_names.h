// Names of the variables the module in plugins/system/system_pin registers. A
// part that reads one by name takes it from here, so each name is spelt once;
// the text stays the name scripts and state files use.
#pragma once

namespace var_names {

inline constexpr char MARKER_COLOR[] = "$MARKER_COLOR";
inline constexpr char MARKER_CUR[] = "$MARKER_CUR";
inline constexpr char MARKER_ENABLE[] = "$MARKER_ENABLE";
inline constexpr char MARKER_LABEL[] = "$MARKER_LABEL";
inline constexpr char MARKER_LIST[] = "$MARKER_LIST";
inline constexpr char MARKER_MAX[] = "$MARKER_MAX";
inline constexpr char MARKER_NB[] = "$MARKER_NB";
inline constexpr char MARKER_SELECT[] = "$MARKER_SELECT";
inline constexpr char MARKER_SIZE[] = "$MARKER_SIZE";

}  // namespace var_names
