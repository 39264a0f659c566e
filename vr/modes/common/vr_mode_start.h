// What both headset modes do alike when their session opens: the two
// workers started on the mode's request word, and the window the session
// draws into; and when the runtime ends it: leaving the headset.
#pragma once

#include <cstdint>

#include "core/model/pipeline_words.h"
#include "platform/window/win_types.h"
#include "plugins/modes/common/mode_frame.h"
#include "vr/modes/common/vr_session.h"

class Vorlan_Window;

namespace vr_mode {

// [gui thread] Starts the edit and then the refresh worker on `request`. A
// NULL body is left out (the word runs either way, so the bits the frame
// raises wait for it); a worker that cannot start is reported as "Unable to
// start Edit_Thread_Edit" (or "Edit_Thread_Refresh") and the other still
// runs. From then until Stop_Workers an undo or redo from the desktop is
// refused while strokes of the headset are still to be brushed
// (Undo_Hold_Install).
void Start_Workers(mode_frame::Workers& request, mode_frame::Workers::Body edit, mode_frame::Workers::Body refresh);

// [gui thread] The session closes or the mode unloads: the stroke the
// trigger still holds ends at its last place, the page workers and then
// the two workers on `request` are joined (the edit worker brushes the
// places still queued before it goes, and has their box refreshed), then
// what waited for those strokes (an undo pressed just before) is done.
// Answers the stages those actions left for a refresh worker that no
// longer runs, taken with `take_pending` (0 when none ran): the caller
// dispatches them.
Dispatch_Word Stop_Workers(mode_frame::Workers& request, std::uint32_t (*take_pending)());

// [gui thread] The window the session draws into: the current one, else
// the first; and its drawing handle (NULL when none).
Vorlan_Window* Session_Window();
Win_Handle Draw_Handle_Of(Vorlan_Window* window);

// [gui thread, after the frame's pass] When the runtime ended or lost the
// open session `s`: says why in one warning, closes the mode (`close`, its
// Ctrl_Close: workers, frame resources, session), ends the host's headset
// loop (redraw bit 59) and has the 3D windows drawn again. The mode stays
// chosen, closed, until it is chosen again. Nothing otherwise.
void Leave_When_Ended(const vr_session::Session& s, int (*close)());

}  // namespace vr_mode
