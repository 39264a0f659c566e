/*
 * Forwards the frame's room steps to the shared room box and busy panels, looking up the session
 * window's draw handle afresh for each step that needs one.
 */
#include "vr/modes/sculpt/sculpt_room.h"

#include "core/model/window_record.h"
#include "vr/modes/common/vr_busy_panels.h"
#include "vr/modes/common/vr_room.h"
#include "vr/modes/sculpt/sculpt_state.h"

namespace sculpt {

namespace {

Win_Handle Session_Handle() {
  const Window_Record* record = Window_Record_Of(S.window);
  // Without a window record the steps still run, with a null handle.
  return record != nullptr ? record->Draw_Handle : nullptr;
}

}  // namespace

int Box_Draw() { return VR_Draw_Box(Session_Handle()); }
int Loading_Layout() { return VR_Loading_Panel().Layout(Session_Handle()); }
int Processing_Layout() { return VR_Processing_Panel().Layout(Session_Handle()); }
int Loading_Draw() { return VR_Loading_Panel().Draw(); }
int Processing_Draw() { return VR_Processing_Panel().Draw(); }

}  // namespace sculpt
