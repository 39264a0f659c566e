// The frame selection tool's texts: each is exact data.
#pragma once

namespace pick_texts {

// Supplies the frame selection module's names, title, help topic and trace formats. The module
// hands this whole namespace to its entry macros, so look at those before renaming a constant.
inline constexpr char Name[] = "Frame Selection";
inline constexpr char Sort[] = "0D Selection";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";
inline constexpr char Title[] = "------- Frame Selection -------";
inline constexpr char Help_Topic[] = "tool_pick";

inline constexpr char Trace_Init[] = "Tool 0D-Select: Init";
inline constexpr char Trace_Exit[] = "Tool 0D-Select: Exit";
inline constexpr char Trace_Update[] = "Tool Select: Ctrl_Update(flag:%016llx)";
// Flags are passed as unsigned to suit %04X, followed by two ints.
inline constexpr char Trace_Click[] = "Tool 0D Select: Ctrl_Click(up_down:%04X pos:%dx%d)";
inline constexpr char Trace_Motion[] = "Tool 0D-Select: Ctrl_Motion(up_down:%04X pos:%dx%d)";
inline constexpr char Trace_Scroll[] = "Tool 0D-Select: Ctrl_Scroll(val=%d)";

}  // namespace pick_texts
