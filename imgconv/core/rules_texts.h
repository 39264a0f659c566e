// Fixed texts shared by the rules reader, listing and evaluation.
#pragma once

#include "support/utilcore/messages.h"

// Four blanks, a bold yellow "WARNING:" and black text after it.
#define RULES_WARNING "    " STYLE_BOLD STYLE_YELLOW "WARNING:" STYLE_NORMAL STYLE_BLACK " "
// The same in red for ERROR messages of the rules.
#define RULES_ERROR "    " STYLE_BOLD STYLE_RED "ERROR:" STYLE_NORMAL STYLE_BLACK " "

// Trace levels of the rules.
inline constexpr int Rules_Trace_Read = Level_Trace_2;
inline constexpr int Rules_Trace_Lines = Level_Trace_1;
inline constexpr int Rules_Trace_Apply = Level_Trace_3;

// Deepest nesting of rules in a file (rules governing rules). Deeper files
// stop with a parsing error instead of exhausting the stack.
inline constexpr int Rules_Depth_Max = 256;
