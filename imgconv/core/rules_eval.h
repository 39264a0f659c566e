// Evaluation of the conversion rules against one image record: conditions,
// actions, arithmetic expressions and the texts of values.
//
// Nothing here keeps state between calls except the calling thread's value
// slots and text ring (rules_vars.h), so several threads may evaluate rules
// at once, each on its own record.
#pragma once

#include <string>

#include "imgconv/core/rules.h"

// Longest message or joined text an action builds (longer ones are cut).
inline constexpr std::size_t Rules_Message_Max = 1023;

// [any thread] 0 when the condition is false; -1 when an ERROR action ran;
// else 1 plus the results of the nested rules.
[[nodiscard]] int Rules_Apply_Rule(Message_Owner window, const Rule* rule, Kest_Image* image);

// [any thread] The value of the condition; non-zero is true.
[[nodiscard]] int Rules_Condition_Eval(Message_Owner window, const Rule_Cond* node,
                                       Kest_Image* image);

// [any thread] Runs one action: 1 done (also after a reported problem), 0
// after an argument mismatch of SWAP or a memory failure, -1 after ERROR
// (also while Rule_Messages_Done keeps the message silent).
[[nodiscard]] int Rules_Action_Exec(Message_Owner window, const Rule_Action* action, Kest_Image* image);

// [any thread] Two numbers under a condition operator: a comparison (0 or
// 1), an arithmetic or bitwise result truncated to an integer, or 0 after a
// syntax warning (an operator that does not apply, a division or remainder
// by 0).
[[nodiscard]] int Rules_Compare_Num(Message_Owner window, int line, const char* op, float a,
                                    float b);

// [any thread] The value of an arithmetic expression over `argc` tokens,
// grouped to the right without precedence; *kind receives the largest value
// kind among its operands (may be NULL). 0 after a syntax warning.
[[nodiscard]] double Rules_Expr_Eval(Message_Owner window, int line, int argc, char* const* argv,
                                     Kest_Image* image, int* kind);

// [any thread] The text of a typed value (plain form, or DICOM form when
// `dicom_form` is non-zero); NULL for an unset text or a kind without text.
// The text is the variable's own or lies in the calling thread's ring of 128
// texts; never freed by the caller.
[[nodiscard]] const char* Rules_Value_Text(int kind, const void* value, int dicom_form);

// [any thread] The warning "Syntax error in rule file, line:%d".
void Rules_Syntax_Error(Message_Owner window, int line);
