// How the headset modes report a failed runtime operation: the error line
// (its box followed by the runtime's text, when it gave one), the warning
// line and the runtime's own code and text, the same three lines wherever
// the operation was called.
#pragma once

namespace vr_report {

// [any thread] Reads the calling thread's last runtime error and writes the
// three lines for `operation` (the ovr_ name).
void Runtime_Failed(const char* operation);

}  // namespace vr_report
