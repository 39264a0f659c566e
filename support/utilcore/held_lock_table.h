// The locks another thread may wait for without end, or for long: above all
// the GUI thread, which takes them to draw and to run the lines it is given.
// The layers above add theirs here (the dispatch mutex, the core's
// "Critical_Region", the undo mutex); the GPU lock, which the table cannot
// name from down here, is added by gpu/access/held_locks.h, which is what
// the askers and the fatal path call.
//
// A thread that holds one of them must not wait for the GUI thread or for
// the person at the workstation (a box, a question, a call carried to the
// GUI thread): the GUI thread may be waiting for that very lock, and
// neither would ever go on. The fatal path cannot give its holds back in
// order (the scopes that took them never end), so it leaves them all at
// once before it asks anything.
#pragma once

// One kind of lock: whether the calling thread holds it, and how to leave
// every hold the calling thread has of it.
struct Held_Lock {
  const char* name;  // for traces: "Thread_Dispatch", "Critical_Region"
  int (*held)();     // [any thread] 1 when the calling thread holds it
  int (*leave)();    // [any thread, the fatal path only] answers the holds left
};

// [gui thread, start-up] Adds a kind of lock; a second add of the same
// `held` changes nothing. 0 when the table (eight kinds) is full or `held`
// or `leave` is NULL.
int Held_Lock_Add(const Held_Lock& lock);
// [gui thread, shutdown] Removes the kind added with `held`.
void Held_Lock_Remove(int (*held)());

// [any thread] The name of an added lock the calling thread holds, or NULL.
const char* Held_Lock_Table_Any();
// [any thread, the fatal path only] Leaves every hold the calling thread
// has of the added kinds; answers how many.
int Held_Lock_Table_Leave_All();
