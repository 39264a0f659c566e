// The host's message sink: where every Error_Fct line of every library and
// plug-in ends, by level (box, text window, console, trace, audit and error
// log files, the ring of worker threads).
//
// Threads: the sink runs on the caller's thread. Boxes and text-window writes
// happen only on the GUI thread: a worker's ERROR box is queued and shown by
// the GUI thread (the worker does not wait), its WARNING, REPORT and OVER
// lines go through the ring like THREAD lines, and a worker's query is
// carried to the GUI thread and waits for the answer. The GUI thread shows
// what is queued when it drains the ring (WM_USER+1 of the main window).
#pragma once

#include "platform/os/os_handle.h"

// The text window (built elsewhere) receives styled lines through these;
// each may be NULL, and the lines are then only in the other destinations.
struct Log_Text_Hooks {
  void (*write)(const char* text) = nullptr;  // [gui thread] a new line
  void (*over)(const char* text) = nullptr;   // [gui thread] replaces the last line
};
// [gui thread] The text table of the running Host_Runtime (empty without
// one).
const Log_Text_Hooks& Main_Log_Text_Hooks();

// [any thread] Installed as User_Error_Fct. Answers 1; for a query 1 for
// Yes and 0 otherwise.
int Main_Log_Sink(Win_Handle window, int level, const char* text);

// [gui thread] WM_USER+1: shows the queued boxes and writes every ready ring
// line to the text window. The boxes stay queued while the GUI thread
// holds a lock another thread may wait for (gpu/access/held_locks.h).
void Main_Log_Drain();

// [any thread] A message box on the GUI thread: shown at once there, queued
// from a worker (answer IDOK then). Without a window layer the plain text
// goes to standard error. Answers the box's answer. A box runs a modal
// loop: the GUI thread queues it too while it holds a lock another thread
// may wait for (the next drain outside it shows it), and a query asked by
// a thread holding one is not asked (No).
int Main_Show_Box(Win_Handle owner, const char* text, const char* caption, unsigned flags);

// [any thread] Queues the box for the next drain, never shows it at once:
// for a caller inside a lock of the log itself.
void Main_Queue_Box(Win_Handle owner, const char* text, const char* caption, unsigned flags);

// [any thread] The console is standard output; every console line is flushed
// at once. 1 when standard output is usable.
int Main_Console_Open();

// [gui thread] A new run: the error-log header is written again before the
// next ERRLOG line and queued boxes are dropped (tests).
void Main_Log_Sink_Reset();
