// The sculpting mode's controller step: the shared handler (vr_touch) on
// this mode's session, request word, pending stage bits and change handler.
#pragma once

#include "plugins/modes/common/mode_frame.h"

class Vorlan_Window;

namespace sculpt {

// [gui thread] The frame's Touch step (the steps table's `touch` row).
int Touch(Vorlan_Window* window, double display_time, mode_frame::Workers& request);

}  // namespace sculpt
