/*
 * Thin forwards to the shared option and undo panels; only the undo layout also binds this mode's
 * pending stages and request.
 */
#include "vr/modes/sculpt/sculpt_boards.h"

#include "vr/modes/common/vr_option_panel.h"
#include "vr/modes/common/vr_undo_panel.h"
#include "vr/modes/sculpt/sculpt_state.h"

namespace sculpt {

int Option_Layout() { return VR_Option_Layout(S.window); }

int Undo_Layout() {
  VR_Undo_Bind(&Pending_Dispatch, &Request());
  return VR_Undo_Layout(S.window);
}

int Option_Draw() { return VR_Option_Draw(); }

int Undo_Draw() { return VR_Undo_Draw(); }

}  // namespace sculpt
