#include "vr/modes/common/vr_mode_start.h"

#include "core/model/window_record.h"

namespace vr_mode {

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
}

Vorlan_Window* Session_Window() {
  Vorlan_Window* w = Window_List_Current();
  return w != nullptr ? w : Window_List_Get(0);
}

Win_Handle Draw_Handle_Of(Vorlan_Window* window) {
  const Window_Record* r = Window_Record_Of(window);
  return r != nullptr ? r->Draw_Handle : nullptr;
}

}  // namespace vr_mode
