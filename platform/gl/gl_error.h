// Why the last OpenGL-layer call of this thread failed.
//
// The layer sits below the message layer, so it reports failures by its
// results (0 or NULL) and keeps the reason here for the caller to pass on.
#pragma once

// [any thread] The reason for the calling thread's last failed call of the
// layer, or "" when none failed yet. The text belongs to the layer and stays
// valid until the next call of the layer on the same thread; the caller
// frees nothing.
const char* Gl_Error_Text();
