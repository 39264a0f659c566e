// Every text the macro module writes, in one place.
#pragma once

namespace aliases_texts {

inline constexpr char Name[] = "macro";
inline constexpr char Word[] = "Macro";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";

inline constexpr char Trace_Parse[] = "System Macro: Script_Parse(nb_arg=%d)";

}  // namespace aliases_texts
