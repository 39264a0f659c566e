/*
 * Defines the process-wide hook pointers, initially NULL, and the shared GPU block size.
 */
#include "support/utilcore/util_hooks.h"

Util_Progress_Start_Fct Util_Progress_Start = nullptr;
Util_Progress_Inc_Fct Util_Progress_Inc = nullptr;
Util_Progress_PingPong_Fct Util_Progress_PingPong = nullptr;
Util_Cuda_Crash_Fct Util_Cuda_Crash = nullptr;

uint16_t Cuda_Thread_Block = 64;
