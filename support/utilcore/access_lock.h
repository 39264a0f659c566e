// One short process-wide lock, for tables that several threads look up
// briefly (per-thread slot tables of the readers). Recursive: a thread that
// holds it may take it again, and gives back each hold with its own Stop.
#pragma once

// [any thread] Waits for the lock and takes it (again, for its holder).
void Mutex_Access_Start();
// [any thread] Gives one hold back. Does nothing for a thread not holding it.
void Mutex_Access_Stop();
