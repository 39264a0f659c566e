// Names of the variables the module in plugins/system/system_viewport
// registers. A part that reads one by name takes it from here, so each name is
// spelt once; the text stays the name scripts and state files use.
#pragma once

namespace var_names {

inline constexpr char WINDOW_CUR[] = "$WINDOW_CUR";
inline constexpr char WINDOW_IMA_DIM_X[] = "$WINDOW_IMA_DIM_X";
inline constexpr char WINDOW_IMA_DIM_Y[] = "$WINDOW_IMA_DIM_Y";
inline constexpr char WINDOW_LIST[] = "$WINDOW_LIST";
inline constexpr char WINDOW_MAIN_DIM_X[] = "$WINDOW_MAIN_DIM_X";
inline constexpr char WINDOW_MAIN_DIM_Y[] = "$WINDOW_MAIN_DIM_Y";
inline constexpr char WINDOW_MAIN_POS_X[] = "$WINDOW_MAIN_POS_X";
inline constexpr char WINDOW_MAIN_POS_Y[] = "$WINDOW_MAIN_POS_Y";
inline constexpr char WINDOW_MAX[] = "$WINDOW_MAX";
inline constexpr char WINDOW_MODE_DIM_X[] = "$WINDOW_MODE_DIM_X";
inline constexpr char WINDOW_MODE_DIM_Y[] = "$WINDOW_MODE_DIM_Y";
inline constexpr char WINDOW_MODE_POS_X[] = "$WINDOW_MODE_POS_X";
inline constexpr char WINDOW_MODE_POS_Y[] = "$WINDOW_MODE_POS_Y";
inline constexpr char WINDOW_NB[] = "$WINDOW_NB";
inline constexpr char WINDOW_OVR[] = "$WINDOW_OVR";
inline constexpr char WINDOW_PT[] = "$WINDOW_PT";
inline constexpr char WINDOW_SPLIT_HORIZ[] = "$WINDOW_SPLIT_HORIZ";
inline constexpr char WINDOW_SPLIT_MODE[] = "$WINDOW_SPLIT_MODE";
inline constexpr char WINDOW_SPLIT_VERT[] = "$WINDOW_SPLIT_VERT";
inline constexpr char WINDOW_TEXT_DIM_X[] = "$WINDOW_TEXT_DIM_X";
inline constexpr char WINDOW_TEXT_DIM_Y[] = "$WINDOW_TEXT_DIM_Y";
inline constexpr char WINDOW_TEXT_POS_X[] = "$WINDOW_TEXT_POS_X";
inline constexpr char WINDOW_TEXT_POS_Y[] = "$WINDOW_TEXT_POS_Y";
inline constexpr char WINDOW_TOOL_DIM_X[] = "$WINDOW_TOOL_DIM_X";
inline constexpr char WINDOW_TOOL_DIM_Y[] = "$WINDOW_TOOL_DIM_Y";
inline constexpr char WINDOW_TOOL_POS_X[] = "$WINDOW_TOOL_POS_X";
inline constexpr char WINDOW_TOOL_POS_Y[] = "$WINDOW_TOOL_POS_Y";

}  // namespace var_names
