#include "plugins/tools/common/frame_stencil.h"

#include "core/model/class_ids.h"
#include "core/model/iterators.h"
#include "core/model/vorlan_base.h"
#include "support/utilcore/messages.h"

namespace tool_frame {

int Stencil_All(const char* routine, std::uint16_t slot, Class_2D_Draw_Fct draw) {
  if (slot >= CALLBACK_STENCIL_SLOTS) {
    // The host hands out more counters than a frame has slots: writing there
    // would land in the next member of the frame.
    Error_Fct(hwnd, Level_Warning, "%s: stencil slot %d is beyond the frame's %d slots", routine, int(slot),
              CALLBACK_STENCIL_SLOTS);
    return 1;
  }
  const std::uint16_t walk = Iterator_Init(routine, nullptr);
  if (walk == 0) return 1;
  while (Vorlan_2D* node = Iterator_Class_2D(walk, CLASS_2D_FRAME, nullptr, 0)) {
    (void)VORLAN_CHECK_CLASS(node, Vorlan_Family::Frame, CLASS_2D_FRAME, routine);
    node->Draw_Stencil[slot] = draw;
  }
  Iterator_End(walk);
  return 1;
}

}  // namespace tool_frame
