// The autosave thread: every minute it checks $TAG_AUTOSAVE (minutes, low 16
// bits); once that many minutes have passed it writes the state script to
// the scratch folder as "autosave.scp", and when the volume holds unsaved
// work it keeps it with "write: tag 3" (the recovery copy beside the set).
//
// The thread only keeps time. The state script, the look at the open files
// and the "write: tag 3" line run on the GUI thread (carried there, the
// thread waits), the first two inside "Critical_Region", so modules and the
// file list are never read while the GUI thread changes them. Shutdown stops
// and joins the thread before any module exits or any plug-in is unloaded.
#pragma once

#include <atomic>

// Waits `ms` milliseconds of the autosave clock; answers false as soon as
// `stop` is set (the thread then ends). Replaced by tests to make minutes
// pass at once.
using Autosave_Wait_Fct = bool (*)(unsigned ms, const std::atomic<bool>& stop);

// Non-zero when there is work for "write: tag 3" to keep. By default
// Main_Autosave_Unsaved_Volume: the GPU volume's unsaved mark
// (core/gpu_volume/unsaved_mark.h), which every edit of its labels or grey
// levels raises, whatever road made it; that is what the write module saves.
// Replaceable (tests); NULL counts as "no change".
using Autosave_Labels_Fct = int (*)();
extern Autosave_Labels_Fct Main_Autosave_Labels_Changed;
// [any thread] 1 while the GPU volume is marked unsaved, else 0.
int Main_Autosave_Unsaved_Volume();

// [gui thread] Replaces the clock (NULL: the real one). Before the start.
void Main_Autosave_Wait_Set(Autosave_Wait_Fct wait);

// [gui thread] Starts the thread (start-up step 34). 1 on success; 0 when it
// is running already or the system refuses (the reason is reported).
[[nodiscard]] int Main_Autosave_Start();

// [gui thread] Asks the thread to stop and joins it, running the work it
// carries to the GUI thread meanwhile. Harmless when it is not running.
void Main_Autosave_Stop();

// [autosave thread] The thread's body; ends when asked to stop or when the
// window layer is gone.
void Main_TAG_Autosave();
