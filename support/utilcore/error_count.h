// How many errors the calling thread has reported: a step that must not pass
// for a success after an error reads it before and after.
#pragma once

#include <cstdint>

// [any thread] Messages of level Level_Error asked of Error_Fct on the calling
// thread so far, filtered ones included.
uint32_t Error_Fct_Errors();
