/*
 * Builds a fresh host record on each call, so the shared handler gets the current session handle,
 * and returns its result unchanged.
 */
#include "vr/modes/sculpt/sculpt_touch.h"

#include "vr/modes/common/vr_touch.h"
#include "vr/modes/sculpt/sculpt_state.h"

namespace sculpt {

int Touch(Vorlan_Window* window, double display_time, mode_frame::Workers& request) {
  vr_touch::Host host;
  host.session = S.session;
  host.request = &request;
  host.pending = &Pending_Dispatch;
  host.ctrl_update = &Ctrl_Update;
  return vr_touch::VR_Touch(host, window, display_time);
}

}  // namespace sculpt
