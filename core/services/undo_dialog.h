// The "Undo Overflow" dialog, the question the host's Model_Ui asks when the
// undo records outgrow their memory.
#pragma once

// [any thread] 1 Abort, 0 Continue (and 0 at once after "Always continue").
// A worker's question is carried to the GUI thread and waits for the answer;
// Abort when the dialog cannot be shown.
int Undo_Overflow_Dialog();
