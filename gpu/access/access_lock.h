// The GPU lock: one process-wide recursive lock over the device, with its
// nesting count and owner, and the bytes that switch time-sliced launches.
//
// Every GPU step holds the lock for its device work: Access_Cuda_Data_Init
// with the step's name, Access_Cuda_Loop_End / _Loop_Init with the phase
// label around the pauses between chunks, Access_Cuda_Data_End on every way
// out. The labels are only used in the error line of the two ends.
#pragma once

#include <atomic>
#include <cstdint>

// 0 launches every grid whole; non-zero cuts long grids into timed chunks.
// Written by the headset modes when they open and close; read without the lock.
extern std::atomic<uint8_t> Delay_Loop;
// Limits of the chunk exponents: lowered only above Delay_Min, raised only
// below Delay_Max. Read, never written, by the program.
extern std::atomic<uint8_t> Delay_Min;
extern std::atomic<uint8_t> Delay_Max;

// [gui thread] Once at start-up, before any GPU user runs.
void Access_Cuda_Create();
// [gui thread] Once at the end, when no GPU user is left.
void Access_Cuda_Cleanup();

// [any thread] Waits for and enters the lock (again, for its owner) and adds
// one to the nesting count. The label is not read.
void Access_Cuda_Data_Init(const char* label);
void Access_Cuda_Loop_Init(const char* label);
// [any thread] Access_Cuda_Data_Init that gives up after `ms` milliseconds:
// 1 entered, 0 not (nothing held). For the fatal path, which must end the
// program even when another thread never lets the device go.
int Access_Cuda_Data_Init_Within(const char* label, unsigned ms);

// [any thread] Leaves one level. A thread that does not hold the lock is
// refused: the error line (level 11) names the label, or "---" for NULL,
// and neither the lock nor the count changes.
void Access_Cuda_Data_End(const char* label);
void Access_Cuda_Loop_End(const char* label);

// [any thread, the fatal path only] Leaves every level the calling thread
// holds, so that a thread that is about to end the program does not keep
// the thread that must ask the user waiting; answers the levels left. The
// holds on that thread's stack are not told: the program ends before they
// would end.
int Access_Cuda_Leave_All(const char* label);

// [any thread] The nesting count; meaningful to the owner only.
int Access_Cuda_Count();
// [any thread] 1 when the calling thread holds the lock.
int Access_Cuda_Owned();
// [any thread] The threads blocked now taking the lock: the pauses between
// time slices give the lock away for their time only when one waits (a
// hint; a thread arriving just after waits for the next pause).
int Access_Cuda_Waiting();
