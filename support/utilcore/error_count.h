// How many errors the calling thread has reported: a step that must not pass
// for a success after an error reads it before and after.
#pragma once

#include <cstdint>

// [any thread] Messages of level Level_Error asked of Error_Fct on the calling
// thread so far, filtered ones included.
uint32_t Error_Fct_Errors();

// [any thread] Marks the error just reported on the calling thread as one
// that names what a read left out (a frame, a part of a header) while the
// rest of what it read is sound, so the read may stand. A reader calls it
// right after such a message, where its format says the read goes on.
void Error_Fct_Error_Stands();
// [any thread] The errors of the calling thread so far less those marked
// as standing: a read that sees this count grow does not succeed.
uint32_t Error_Fct_Failing_Errors();
// [any thread] Takes `count` errors of the calling thread out of that count
// (never below 0): a step that tried one way, reported its errors and then
// succeeded another way (a fallback decoder) is not failed by them. The
// messages themselves stay said.
void Error_Fct_Errors_Withdraw(uint32_t count);
