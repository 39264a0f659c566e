// What happens around and after the main loop: the close request of the main
// window, the two pieces of work start-up posts to itself (start-up script,
// crash journal), and the orderly shutdown.
#pragma once

#include "platform/window/win_types.h"

// What shutdown calls of other parts of the program; each may be NULL.
struct Host_Shutdown_Hooks {
  void (*release_menus)() = nullptr;       // Tools, Modes and File menus
  void (*release_windows)() = nullptr;     // config window, browser, panels, splash, GL resources
  int (*delete_gl_contexts)() = nullptr;   // 0 when a deletion failed
  void (*layout_again)() = nullptr;        // after the start-up script
  int (*read_script)(const char* path) = nullptr;  // the host's script reader for the journal
};
// [gui thread] The shutdown table of the running Host_Runtime (empty
// without one).
const Host_Shutdown_Hooks& Main_Shutdown_Hooks();

// [gui thread] The crash journal of this run: the user folder and the name
// from -p (default Prog_Name + "_crash.scp"). Set by start-up.
void Main_Crash_Journal_Set(const char* path);
const char* Main_Crash_Journal();

// [gui thread] The close request: runs "write: tag 1" (the write module asks
// about unsaved labels) and posts WM_QUIT (0) unless it answers 0. Without a
// module owning the "write" word there is nothing to ask and the program
// closes. Answers 1 when the quit was posted.
int Main_Close_Request();

// [gui thread] WM_USER+6: runs $STARTUP_SCRIPT when it has a value.
void Main_Startup_Script();
// [gui thread] WM_USER+5: offers to reopen the files of the crash journal.
void Main_Crash_Journal_Offer();

// [gui thread] Releases modules and libraries in order (Ctrl_Close of the
// current module, Ctrl_Destroy, Exit, then the libraries' clean-ups). 1, or
// 0 when an OpenGL context could not be deleted.
int Main_Free();

// [gui thread] After the main loop: stops the autosave thread, deletes the
// crash journal (kept when the display went away: the session was lost),
// Main_Free, unloads the plug-ins, destroys the main window, releases the
// GPU lock. The core's locks go with the Host_Runtime the run
// holds. Answers `exit_code`.
int Main_Shutdown(int exit_code);
