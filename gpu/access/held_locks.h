// The locks another thread may wait for without end, or for long: above all
// the GUI thread, which takes them to draw and to run the lines it is given.
// The GPU lock is one; the layers above add theirs (the dispatch mutex, the
// core's "Critical_Region", the undo mutex).
//
// A thread that holds one of them must not wait for the GUI thread or for
// the person at the workstation (a box, a question, a call carried to the
// GUI thread): the GUI thread may be waiting for that very lock, and
// neither would ever go on. Held_Lock_Any is how such a wait asks first.
// The fatal path cannot give its holds back in order (the scopes that took
// them never end), so it leaves them all at once before it asks anything.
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

// [any thread] The name of a lock the calling thread holds ("GPU" for the
// GPU lock, asked first), or NULL when it holds none of them.
const char* Held_Lock_Any();

// [any thread, the fatal path only] Leaves every hold the calling thread
// has of the added kinds and of the GPU lock, so that the threads waiting
// for them (the GUI thread, which must show the fatal message) go on. The
// scopes that took them are not told: the program ends before they would
// end. Answers the holds left; `label` names the caller in the GPU lock's
// traces.
int Held_Locks_Leave_All(const char* label);
