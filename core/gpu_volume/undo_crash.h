// The emergency save after a fatal GPU error: offers the user a last save
// of the GPU group's data (the state script and the group's grey-level and
// label volumes, from the device when its lock can be had and it can still
// be read, else from their host copies, written by the writer of saved data,
// named by the one rule of saved_set.h and replaced whole as every save is,
// so a crash during this save leaves the set that was there) before the
// program ends. A volume the load would refuse (saved_set.h's rule) is
// written beside the set, never over it, and the user is told where. When
// the images' folder takes nothing (read-only, full), the set goes to a
// folder of its own under the user folder (crash_save/<time>/, the same file
// names), and the user is told where. So does a save nobody could be asked
// for (Win_Nobody_Answers) when a set is on disk under its names: replacing
// it needs a person's leave. A save that failed, went elsewhere or
// said anything at the warning or error level is told in one box before the
// end: the text window, where its lines go, ends with the program.
#pragma once

// The crash hook the host stores in Util_Cuda_Crash right after its main
// window exists. [any thread: the one that hit the device failure] Gives up
// the calling thread's holds of every lock the GUI thread may wait for
// (gpu/access/held_locks.h: the fatal path has already left them), asks the
// question on the GUI thread (through the pop-up layer; not asked, and the
// data saved, when nobody can answer: Win_Nobody_Answers), then saves
// inside "Critical_Region", having waited a bounded time for the GPU lock
// to read the device's volumes (taken first; the region is entered with it
// only when free at once, else the lock is given back to whoever holds the
// region and both are tried again). What the save says is kept back while it
// runs, then goes to the log (its errors as warnings when a box tells
// them), and the box (Undo_Cuda_Crash_Tell) tells what went wrong and
// where the data are, with no lock held; its text is also written to the
// error log.
void Undo_Cuda_Crash();

// The question: 0 "Try to save", 1 "Do not save", -1 closed. The default
// asks PopUp_Querry, which carries it to the GUI thread. Tests replace it.
using Undo_Cuda_Crash_Ask_Fct = int (*)(const char* title, const char* caption, const char* text,
                                        const char* const* choices, short width, short height);
extern Undo_Cuda_Crash_Ask_Fct Undo_Cuda_Crash_Ask;

// Tells that the save failed, or went elsewhere than the set's own names
// (beside the set: the load would refuse them there; the user folder: the
// images' folder took nothing), or what it warned of: PopUp_Message,
// carried to the GUI thread, asked with no lock held. Tests replace it.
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
