// The load module's build of a new group's 3D volume, on a worker thread so
// that the windows answer while it runs (a 300-slice series takes seconds).
//
// Requests are counted: the GUI thread adds one per new group, the worker
// runs one pipeline dispatch for all those it finds and marks them done, so
// a request made during a build gives one more build after it. The group is
// evaluated on the GUI thread (it rewrites the first record's matrix): at
// once when no build runs, otherwise carried there by the worker before its
// next dispatch.
//
// Lines wait: every statement a script line runs waits (Script_Wait) until
// the builds asked for are done, so a line after a read sees the volume as
// it did when the build ran on the GUI thread, and no read replaces the
// group under a running build. The waiting thread keeps the windows painted
// (input waits, queued, for the main loop) and runs the calls the worker
// carries to the GUI thread (the questions
// about saved files, the saved script, the group, the surface's geometry);
// the lines of such a carried call do not wait for the build that is
// waiting for them.
//
// Frees wait too: the build reads the group's frames, their records and the
// list of files, so the 2D tree's wipe and rebuild wait for it whoever asks
// for them (Database_2D_Wait_Install): a panel's click or a setting's
// callback as well as a line. A file closes through Fct_File_Delete, which
// waits as a line does.
#pragma once

namespace load_build {

// [gui thread] Installs Wait as the script lines' wait (Script_Wait_Install)
// and Wait_Before_Free as the 2D database's (Database_2D_Wait_Install); the
// module's update passes call it, from the first on.
void Install();
// [gui thread] Asks for a build of the current group, starting the worker
// when it is not running (a thread that cannot start is reported by the
// worker kit; the build then runs here, as before).
void Request();
// [any thread] Builds asked for and not yet done.
bool Busy();
// [script thread] Waits until Busy() is false (see above); at once on the
// worker itself, inside a call it carried, and while the calling thread
// holds "Critical_Region" or the GPU lock (the worker needs them; traced).
// On the GUI thread, new data still waiting for the main loop's update
// pass (a line typed right after a read) has that pass run first, so the
// build it asks for is waited for too.
void Wait();
// [gui thread] Before the 2D tree is wiped or rebuilt: waits as Wait does,
// without running the update pass still waiting (the tree it would build
// for is about to go), and at once where Wait returns at once.
void Wait_Before_Free();
// [gui thread] At the module's Exit: waits for the build and joins the
// worker.
void Stop();

}  // namespace load_build
