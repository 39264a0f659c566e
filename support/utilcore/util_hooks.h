// Hooks through which the libraries reach the program around them, and the
// GPU launch setting they share. Every hook is NULL until the host (or the
// core) installs one, and callers call a hook only when it is not NULL.
#pragma once

#include <cstdint>

// Starts a progress run of `steps` steps.
using Util_Progress_Start_Fct = void (*)(int steps);
// Advances the progress run by `steps` steps.
using Util_Progress_Inc_Fct = void (*)(int steps);
// Moves the back-and-forth bar of work whose length is unknown by `step`
// (0 only keeps it alive).
using Util_Progress_PingPong_Fct = void (*)(float step);
// The emergency save after a fatal GPU error; the program ends after it.
using Util_Cuda_Crash_Fct = void (*)();

// Installed on the GUI thread at start-up, before workers run; called from
// any thread (the hooks installed must accept that).
extern Util_Progress_Start_Fct Util_Progress_Start;
extern Util_Progress_Inc_Fct Util_Progress_Inc;
extern Util_Progress_PingPong_Fct Util_Progress_PingPong;
extern Util_Cuda_Crash_Fct Util_Cuda_Crash;

// Threads per block of the chunked GPU launches; 64 unless changed.
extern uint16_t Cuda_Thread_Block;
