// The texts of the module in plugins/modes/mode_filelist.
#pragma once

namespace filelist_texts {

inline constexpr char Name[] = "DB File Management";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";
inline constexpr char Sort[] = "Mode 2D, 010";

}  // namespace filelist_texts
