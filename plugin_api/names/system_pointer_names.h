// Names of the variables the module in plugins/system/system_pointer
// registers. A part that reads one by name takes it from here, so each name is
// spelt once; the text stays the name scripts and state files use.
#pragma once

namespace var_names {

inline constexpr char DRAG_FLAG[] = "$DRAG_FLAG";
inline constexpr char DRAG_WND[] = "$DRAG_WND";
inline constexpr char FCT_REDRAW[] = "$FCT_REDRAW";
inline constexpr char FLAG_REDRAW[] = "$FLAG_REDRAW";
inline constexpr char FLAG_UPDATE[] = "$FLAG_UPDATE";
inline constexpr char FRAME_CUR[] = "$FRAME_CUR";
inline constexpr char FRAME_LIST[] = "$FRAME_LIST";
inline constexpr char FRAME_OVR[] = "$FRAME_OVR";
inline constexpr char FRAME_TOTAL[] = "$FRAME_TOTAL";
inline constexpr char MOUSE_FRM[] = "$MOUSE_FRM";
inline constexpr char MOUSE_INF[] = "$MOUSE_INF";
inline constexpr char MOUSE_WND[] = "$MOUSE_WND";

}  // namespace var_names
