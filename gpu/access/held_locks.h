// The locks a thread must not hold while it waits for the GUI thread or the
// person (support/utilcore/held_lock_table.h), with the GPU lock, which the
// table below cannot name, asked first. Held_Lock_Any is how such a wait
// asks first; the fatal path leaves them all with Held_Locks_Leave_All.
#pragma once

#include "support/utilcore/held_lock_table.h"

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
