// Fixed texts shared by the rules reader, listing and evaluation.
#pragma once

// Four blanks, a bold yellow "WARNING:" and black text after it.
#define RULES_WARNING "    \xF1\x05WARNING:\xF0\x02 "
// The same in red for ERROR messages of the rules.
#define RULES_ERROR "    \xF1\x04" "ERROR:\xF0\x02 "

// Trace levels of the rules.
inline constexpr int Rules_Trace_Read = 13;
inline constexpr int Rules_Trace_Lines = 12;
inline constexpr int Rules_Trace_Apply = 14;

// Deepest nesting of rules in a file (rules governing rules). Deeper files
// stop with a parsing error instead of exhausting the stack.
inline constexpr int Rules_Depth_Max = 256;
