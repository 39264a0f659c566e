// The system report that opens a trace: identity, computer, operating
// system and processors.
#pragma once

// [gui thread] Deletes the trace file (and its numbered parts) so the trace
// starts afresh, then traces the report at level 11. `flag` is kept for
// callers; the host always passes 1.
void Main_System_Info(int flag);
