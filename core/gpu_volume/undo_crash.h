// The emergency save after a fatal GPU error: offers the user a last save
// of the GPU group's data (the state script and the group's grey-level and
// label volumes, from the device when its lock can be had and it can still
// be read, else from their host copies, written by the writer of saved data,
// named by the one rule of saved_set.h and replaced whole as every save is,
// so a crash during this save leaves the set that was there) before the
// program ends. A volume the load would refuse (saved_set.h's rule) is
// written beside the set, never over it, and the user is told where.
#pragma once

// The crash hook the host stores in Util_Cuda_Crash right after its main
// window exists. [any thread: the one that hit the device failure] Gives up
// the calling thread's holds of every lock the GUI thread may wait for
// (gpu/access/held_locks.h: the fatal path has already left them), asks the
// question on the GUI thread (through the pop-up layer), then saves inside
// "Critical_Region", having waited a bounded time for the GPU lock to read
// the device's volumes. What the save reports at the error level is queued
// for the GUI thread, which shows it before the program ends
// (Cuda_Fatal_End).
void Undo_Cuda_Crash();

// The question: 0 "Try to save", 1 "Do not save", -1 closed. The default
// asks PopUp_Querry, which carries it to the GUI thread. Tests replace it.
using Undo_Cuda_Crash_Ask_Fct = int (*)(const char* title, const char* caption, const char* text,
                                        const char* const* choices, short width, short height);
extern Undo_Cuda_Crash_Ask_Fct Undo_Cuda_Crash_Ask;

// Tells where the data went when they could not be saved under the set's
// own names (the load would refuse them there): PopUp_Message, carried to
// the GUI thread, asked with no lock held. Tests replace it.
using Undo_Cuda_Crash_Tell_Fct = int (*)(const char* title, const char* caption, const char* text, short width,
                                         short height);
extern Undo_Cuda_Crash_Tell_Fct Undo_Cuda_Crash_Tell;

// The writer of saved data, bound by name at each crash save and released
// after it: library `Undo_Cuda_Crash_Library` (default "libdatawriter.so",
// searched beside the program first), entry `Undo_Cuda_Crash_Entry` (the
// writer's Data_Write_Volume: the save writes the GPU group's grey-level
// and label volumes as the ordinary save does).
extern const char* Undo_Cuda_Crash_Library;
extern const char* Undo_Cuda_Crash_Entry;

// How long the save waits for the GPU lock before it takes the host copies
// instead of the device's volumes (milliseconds; tests shorten it).
extern unsigned Undo_Cuda_Crash_Device_Wait_Ms;
