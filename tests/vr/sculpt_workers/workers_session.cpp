// The mode's session record, which the frame's unit owns in the plug-in:
// the workers read the headset session from it to pulse the controller.
#include "vr/modes/sculpt/sculpt_state.h"

namespace sculpt {
Session S;
}  // namespace sculpt
