// A run of "read: image" lines: the files File Open was given, or a script's
// consecutive read lines. The lines run one after another on the GUI thread
// and may take seconds together; between two of them the window is served
// (paints, moves, the progress strip) and the first picture of the series is
// drawn, through the function the host installs. The lines themselves are
// not changed: each reads, adds to the tree and broadcasts as it would alone.
//
// Only the outermost run serves: a File Open line runs through the script
// engine, which must not start a run of its own inside it. Nothing is served
// after the last file: the main loop takes over there, as after any command.
#pragma once

#include "core/services/read_clock.h"

// [gui thread] Called between two files of a run, `done` files read.
using Read_Run_Serve_Fct = void (*)(int done);

// [gui thread] The host installs its function at start-up and removes it
// (NULL) when it ends; without one a run serves nothing.
void Read_Run_Install(Read_Run_Serve_Fct serve);

// [gui thread] Held by whoever runs the lines, over all of them.
class Read_Run_Scope {
 public:
  Read_Run_Scope();
  ~Read_Run_Scope();
  Read_Run_Scope(const Read_Run_Scope&) = delete;
  Read_Run_Scope& operator=(const Read_Run_Scope&) = delete;

  // One more file of the run has been read (or refused): serves the window
  // when `more` files follow, unless an outer run is the one that serves.
  void File_Done(bool more);

 private:
  int done_ = 0;
  bool outer_ = false;
  // A run is one read: its first line starts the clock, not every line.
  Read_Clock_Scope clock_;
};

// [gui thread] Whether a run is going on (tests and the host).
[[nodiscard]] bool Read_Run_Active();
