// Every text the volume rendering tool writes, in one place.
#pragma once

#include "support/utilcore/messages.h"

namespace volume_texts {

// Holds the tool's names, labels and messages as constants; several are printf formats, so a
// changed conversion needs a matching change in the arguments at its call.
inline constexpr char Name[] = "Volume Rendering";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";
inline constexpr char Sort[] = "Cuda Volume";

// The ll length needs an unsigned long long, hence the cast in Draw; bit 56 prints as
// 100000000000000.
inline constexpr char Trace_Draw[] = "Tool Cuda Volume: Draw(flag:%llx)";
inline constexpr char Trace_Open[] = STYLE_BOLD " --- Entering Volume Rendering Mode ---";
inline constexpr char Trace_Help[] = "Tool Cuda Volume: Ima_Help";

inline constexpr char Title[] = "------- Volume Rendering -------";
inline constexpr char Export[] = "Export image to file";
inline constexpr char Size_Caption[] = " Size (X*Y): ";
inline constexpr char Surface[] = "Surf";
inline constexpr char Volume[] = "Volume";
inline constexpr char Transparency[] = "Transparency";
inline constexpr char Value_Format[] = "%.1f";

inline constexpr char Help_Topic[] = "tool_gpu_volume";
inline constexpr char Anchor_Size[] = "size";
inline constexpr char Anchor_Export[] = "export";

inline constexpr char Save_Title[] = "Save Image File";
inline constexpr char Default_Extension[] = "tif";

inline constexpr char Source[] = "ray_work";
// Takes an int, two strings and two ints. The export passes the pixel count and 4 bytes, so a
// picture of 100 by 50 prints dim=5000x4.
inline constexpr char Memory_Malloc[] = "line %-4d of %s \nmemory error in malloc (var=%s, dim=%dx%d)";
// The export used to stop or fail without a word.
inline constexpr char Nothing_Rendered[] = "Export image: the volume rendering gave no picture (no GPU data?), nothing saved";
// The path comes first, then the reason that Save left in its error string.
inline constexpr char Save_Failed[] = "Export image: %s could not be saved (%s)";
inline constexpr char Saved[] = "Export image: %s saved (%dx%d)";

}  // namespace volume_texts
