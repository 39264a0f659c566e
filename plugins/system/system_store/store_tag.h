// The save of the GPU group's data set ("Write: TAG"): the state script and
// the grey-level and label volumes, written on a worker thread by the one
// replacement rule of core/gpu_volume/saved_set.h.
//
// One save runs at a time. The autosave (mode 3) skips while one runs and
// writes a separate recovery copy (<base>.autosave.*), so it never replaces
// the set the user saved; a save asked for (mode 0) while one runs is
// refused; the quit and close questions (modes 1 and 2) wait for a running
// save, ask, and after "Save and ..." wait for their own save to end,
// however long it takes, pumping the window's messages with a progress
// window open, and answer 0 (the program stays open) when it failed.
#pragma once

namespace store_tag {

// Modes of Start.
enum : int { Mode_Now = 0, Mode_Quit = 1, Mode_Close = 2, Mode_Autosave = 3 };

// [gui thread, or the autosave's carried call] 1 when the save started (or,
// modes 1 and 2, ended well), nothing needed saving or the user chose to go
// on without saving; -1 when the user cancelled; 0 without a GPU group,
// when the save did not start or (modes 1 and 2) failed.
int Start(int mode);

// [gui thread] Waits for a running save; answers 1 when the last save
// succeeded, 0 when it failed, -1 when none ever ran.
int Wait();

// [gui thread, Exit] Waits for a running save and joins its thread.
void Shutdown();

}  // namespace store_tag
