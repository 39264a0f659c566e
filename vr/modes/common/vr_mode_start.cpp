#include "vr/modes/common/vr_mode_start.h"

#include "core/model/broadcast.h"
#include "core/model/change_words.h"
#include "core/model/undo_ring.h"
#include "core/model/window_record.h"
#include "support/utilcore/messages.h"
#include "vr/modes/common/vr_after_strokes.h"
#include "vr/modes/common/vr_page_worker.h"
#include "vr/modes/common/vr_touch.h"

namespace vr_mode {

namespace {

constexpr char Undo_Held[] = "Undo: the headset's last strokes are still being applied; undo again in a moment";

// The desktop's undo and redo (Ctrl+Z, the menu, "undo:") while the edit
// worker has strokes of the headset still to brush: refused, not applied
// to the stroke before (the headset's own undo waits for them).
const char* Strokes_Hold() { return vr_scene::Strokes_Settled() ? nullptr : Undo_Held; }

}  // namespace

void Start_Workers(mode_frame::Workers& request, mode_frame::Workers::Body edit, mode_frame::Workers::Body refresh) {
  static const char* const names[] = {"Edit_Thread_Edit", "Edit_Thread_Refresh"};
  mode_frame::Workers::Body bodies[2];
  const char* started[2];
  int count = 0;
  for (int i = 0; i < 2; ++i) {
    mode_frame::Workers::Body body = i == 0 ? edit : refresh;
    if (body == nullptr) continue;
    bodies[count] = body;
    started[count++] = names[i];
  }
  (void)request.Start(started, bodies, count);
  Undo_Hold_Install(&Strokes_Hold);
}

Dispatch_Word Stop_Workers(mode_frame::Workers& request, std::uint32_t (*take_pending)()) {
  // A page's step waits for the strokes before it, so the stroke the
  // trigger holds must end before the steps are joined.
  vr_touch::Touch_End_Stroke();
  VR_Page_Workers_Join();
  request.Stop();
  Undo_Hold_Install(nullptr);
  Dispatch_Word left{};
  if (vr_scene::After_Strokes_Run() > 0 && take_pending != nullptr) left = Dispatch_Word(take_pending());
  vr_scene::After_Strokes_Clear();
  return left;
}

Vorlan_Window* Session_Window() {
  Vorlan_Window* w = Window_List_Current();
  return w != nullptr ? w : Window_List_Get(0);
}

Win_Handle Draw_Handle_Of(Vorlan_Window* window) {
  const Window_Record* r = Window_Record_Of(window);
  return r != nullptr ? r->Draw_Handle : nullptr;
}

void Leave_When_Ended(const vr_session::Session& s, int (*close)()) {
  if (s.session == nullptr || vr_session::Ended(s) == vr_session::Ended_No) return;
  Error_Fct(hwnd, Level_Warning, "%s", vr_session::Ended_Text(s));
  (void)close();
  // The loop ends, and the window the mirror held draws itself again.
  (void)Fct_Redraw(DRAW_3D_HEADSET_END | REDRAW_3D_WINDOWS, Broadcast_Target::Code(WINDOW_CODE_NONE), nullptr,
                   nullptr);
}

}  // namespace vr_mode
