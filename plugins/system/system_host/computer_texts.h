// Every text the computer module writes, in one place.
#pragma once

namespace computer_texts {

inline constexpr char Name[] = "Computer";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";

inline constexpr char Trace_Init[] = "System Computer: Init";
inline constexpr char Trace_Exit[] = "System Computer: Exit";
inline constexpr char Trace_Var_Get[] = "System Computer: Variable_Get(%s)";

inline constexpr char Info_Title[] = "---- Computer Info: ----";
inline constexpr char Info_Name[] = "Computer Name:  %s";
inline constexpr char Info_System[] = "System:         %s";
inline constexpr char Info_Release[] = "                version %s";
inline constexpr char Info_Processor[] = "Processor:      %u x %u (OEM ID: %u)";

// The report of a name the system would not give.
inline constexpr char Where[] = "File:%s Line:%d";
inline constexpr char Source[] = "computer";
inline constexpr char Name_Failed[] = "in GetComputerName()";
inline constexpr char Name_Var[] = "Computer_Name";

}  // namespace computer_texts
