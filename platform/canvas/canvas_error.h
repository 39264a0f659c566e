// Why the last canvas call of this thread failed.
//
// The canvas sits below the message layer, so it reports failures by its
// results (0 or NULL) and keeps the reason here for the caller to pass on.
#pragma once

// [any thread] The reason for the calling thread's last failed canvas call,
// or "" when none failed yet. The text belongs to the canvas layer and stays
// valid until the next canvas call of the same thread; the caller frees
// nothing.
const char* Canvas_Error_Text();
