// Every text the memory tool writes: names, traces, reports, the "Memory:"
// help and usage lines and the question before the meshes go.
#pragma once

#include "support/utilcore/messages.h"

namespace memstat_texts {

inline constexpr char Name[] = "Memory Manager";
inline constexpr char Sort[] = "0D Memory Manager";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";
inline constexpr char Word[] = "Memory";
inline constexpr char Title[] = "------- Memory Manager -------";
inline constexpr char Help_Topic[] = "tool_memstat";
inline constexpr char Help_Bar[] = "bar";

inline constexpr char Trace_Exit[] = "Tool Memory: Exit";
// The size arrives as ready-made text for %s, not as a number, so the caller formats the unit.
inline constexpr char Trace_Available[] = "Memory Manager (64 bit) -> %s Tot Available";
inline constexpr char Trace_Ram[] = "Memory Manager (64 bit) -> %s Tot RAM";
// %016llx wants an unsigned long long: the 64-bit word prints as sixteen hex digits with leading
// zeros, so 0x200 shows as 0000000000000200.
inline constexpr char Trace_Update[] = "Tool Memory: Ctrl_Update(flag:%016llx)";
inline constexpr char Trace_Parse[] = "Tool 0D Memory: Script_Parse(nb_arg=%d)";
inline constexpr char Trace_Click[] = "Tool Memory: Ctrl_Click(up_down:%04X pos:%dx%d)";
inline constexpr char Trace_Scroll[] = "Tool Memory: Ctrl_Scroll(val=%d)";
// Two strings, in this order: what was cleared, then the amount freed.
inline constexpr char Trace_Freed[] = "Tool 0D Memory: clear %s (%s freed)";
inline constexpr char Iteration[] = "Tool 0D Memory: Memory_Cleanup_Geom";
inline constexpr char Mutex_Name[] = "Memory_Compute_DB";
inline constexpr char Region_Name[] = "Memory_Tree_Walk";

// The STYLE_ words join the text as adjacent string literals, so they have to stay literal macros.
// Blue marks the value, and black is set again for the words after it.
inline constexpr char Report_Access[] = "We can access " STYLE_BLUE "%s" STYLE_BLACK " of RAM memory";
inline constexpr char Report_Open[] =
    "Available RAM: " STYLE_BLUE "%s" STYLE_BLACK " CPU, " STYLE_BLUE "%s" STYLE_BLACK " GPU";
inline constexpr char Warn_Status[] = STYLE_WARNING " Failed in GlobalMemoryStatusEx()";
inline constexpr char Warn_Errno[] = STYLE_BOLD "\t %s";

inline constexpr char Box_Host[] = "CPU   (%s)";
inline constexpr char Box_Device[] = "GPU   (%s)";

// The array takes its length from its entries, so a new line needs no count changed. The heading
// ends its own bold and white before the next line.
inline constexpr const char* Help[] = {
    STYLE_BOLD STYLE_WHITE "------ Memory command -------------" STYLE_NORMAL STYLE_BLACK,
    STYLE_BLUE "Memory: clear (*|images|undo|geom)" STYLE_BLACK,
};
// The same wording as the last Help line, but a separate literal: a new clear target has to be
// added to both.
inline constexpr char Usage_Clear[] = STYLE_BLUE "Memory: clear (*|images|undo|geom)" STYLE_BLACK;

// Every surface and mesh goes, and no undo brings them back: asked first.
inline constexpr char Ask_Geometry[] = "Delete every 3D surface and mesh from memory? This cannot be undone.";
inline constexpr char Kept_Geometry[] = "Memory: the 3D surfaces and meshes were kept";

}  // namespace memstat_texts
