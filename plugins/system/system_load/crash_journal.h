// The crash journal: a script of "read:" lines that reopens every image file
// open in the 2D database, with its slice offsets. Rewritten whenever the
// list of open files changes; the host offers it after an abnormal end.
#pragma once

// [gui thread] Writes the journal at $DEFAULT_PIPE_NAME (mode 0600, through a
// temporary file beside it that is renamed into place). With no open file
// the journal is removed, so closed files are never replayed. 1 written,
// removed or nothing to do; 0 when the file cannot be written (reported).
int Crash_Journal_Write();
