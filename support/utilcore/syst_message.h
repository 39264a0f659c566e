// Window messages named in traces.
//
// Message numbers are those of the classic window-message set (WM_PAINT is
// 0x000F, WM_USER 0x0400), which the window layer keeps for its own
// messages, so a trace reads the same whatever produced the message.
#pragma once

#include "platform/os/os_handle.h"

// [any thread] The name of a window message ("WM_PAINT"), or NULL when the
// number has none of its own (private ranges included). Constant text.
const char* Syst_Message_Name(unsigned message);

// [any thread] Traces one window message at `level` through Error_Fct as
// "<label>: <name> (0x<number>) window:<handle>"; messages from WM_USER on are
// named "WM_USER+<n>", those from WM_APP on "WM_APP+<n>", the rest without a
// name "message". A NULL label is shown as empty. Filtered like any trace.
void SystMessage_Stool(int level, const char* label, Win_Handle window, unsigned message);
