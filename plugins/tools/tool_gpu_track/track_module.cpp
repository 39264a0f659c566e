// The slice tracking tool ("Slice Tracking", no panel): "Scout: select",
// bound to the "." key, takes the point under the mouse (in a 3D window the
// first labelled voxel along the ray through it, in a 2D window the voxel
// under it in the frame's slice) and makes every 2D window that shows a
// slice of the GPU volume show the slice of its own orientation through it.
#include <cstdint>
#include <typeinfo>

#include "core/model/class_ids.h"
#include "core/model/frame_2d.h"
#include "core/model/geometry_types.h"
#include "core/model/iterators.h"
#include "core/model/tree_2d.h"
#include "core/model/window_record.h"
#include "core/services/script_engine.h"
#include "core/view/vorlan_window.h"
#include "core/view/window_changes.h"
#include "gpu/dispatch/edit_track.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/system_pointer_names.h"
#include "plugin_api/names/system_viewport_names.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/module_words.h"
#include "plugins/tools/common/tool_frame.h"
#include "plugins/tools/tool_gpu_track/track_texts.h"
#include "support/utilcore/messages.h"

VORLAN_PLUGIN_ENTRY int Cuda_Slice_Adjust(int x, int y, int z);

namespace {

tool_frame::Bound<Vorlan_Window*> v_window_ovr(var_names::WINDOW_OVR);
tool_frame::Bound<Vorlan_2D*> v_frame_ovr(var_names::FRAME_OVR);
tool_frame::Bound<Point_2D> v_mouse_frm(var_names::MOUSE_FRM);
tool_frame::Bound<Point_2D> v_mouse_wnd(var_names::MOUSE_WND);
tool_frame::Bound<Vorlan_2D**> v_frame_cur(var_names::FRAME_CUR);

Vorlan_2D_Frame* Gpu_Frame(Vorlan_2D* node) {
  auto* frame = dynamic_cast<Vorlan_2D_Frame*>(node);
  return frame != nullptr && frame->Cuda_Frame != 0 ? frame : nullptr;
}

void Select() {
  Vorlan_Window** over = v_window_ovr.Get();
  Vorlan_Window* window = over != nullptr ? *over : nullptr;
  if (window == nullptr || Window_Is_Code(window)) return;
  if ((window->Class_A_Get() & WINDOW_MODE_3D) != 0) {
    const Point_2D* mouse = v_mouse_wnd.Get();
    int hit[3];
    if (mouse != nullptr && Cuda_Cursor_Voxel(window, mouse->x, mouse->y, hit) == 1) {
      Error_Fct(hwnd, Level_Trace_3, track_texts::Trace_Hit, hit[0], hit[1], hit[2]);
      (void)Cuda_Slice_Adjust(hit[0], hit[1], hit[2]);
    }
    return;
  }
  Vorlan_2D** frame_over = v_frame_ovr.Get();
  const Point_2D* mouse = v_mouse_frm.Get();
  if (frame_over == nullptr || *frame_over == nullptr || mouse == nullptr) return;
  auto* frame = dynamic_cast<Vorlan_2D_Frame*>(*frame_over);
  if (frame == nullptr) return;
  const float u = mouse->x, v = mouse->y, s = float(frame->Slice);
  switch (frame->Cuda_Orient) {
    case 0: (void)Cuda_Slice_Adjust(int(u), int(v), int(s)); break;
    case 1: (void)Cuda_Slice_Adjust(int(u), int(s), int(v)); break;
    case 2: (void)Cuda_Slice_Adjust(int(s), int(v), int(u)); break;
    default: break;
  }
}

}  // namespace

// [gui thread] Every 2D window that shows a slice frame of the GPU volume
// turns to the slice of its orientation through voxel (x, y, z); an index
// past the slices wraps around (Child_Get_Pt). 1.
VORLAN_PLUGIN_ENTRY int Cuda_Slice_Adjust(int x, int y, int z) {
  const std::uint16_t slot = Iterator_Init(track_texts::Iterator_Name, nullptr);
  if (slot == 0) return 1;
  Vorlan_2D*** shown = v_frame_cur.Get();
  while (Vorlan_Window* window = Iterator_Window(slot, 0)) {
    if (Window_Is_Code(window) || (window->Class_A_Get() & WINDOW_MODE_3D) != 0) continue;
    if (shown == nullptr || *shown == nullptr) break;
    Vorlan_2D* old = (*shown)[Window_Slot(window)];
    Vorlan_2D_Frame* frame = Gpu_Frame(old);
    if (frame == nullptr || frame->Parent_Get_Pt() == nullptr) continue;
    if (frame->Cuda_Orient < 0 || frame->Cuda_Orient > 2) continue;
    const int index = frame->Cuda_Orient == 0 ? z : frame->Cuda_Orient == 1 ? y : x;
    Vorlan_2D* target = frame->Parent_Get_Pt()->Child_Get_Pt(index);
    if (target != nullptr && target != old) Fct_Change_Child(window, target, old);
  }
  Iterator_End(slot);
  return 1;
}

VORLAN_MODULE_TEXT_ENTRIES(track_texts)
VORLAN_MODULE_SORT_ENTRY(track_texts)
VORLAN_PLUGIN_ENTRY const char* Script_Register() { return track_texts::Word; }

VORLAN_PLUGIN_ENTRY int Init() {
  (void)Script_Read_Text(track_texts::Key_Line);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  Error_Fct(hwnd, Level_Trace_3, track_texts::Trace_Parse, nb_arg);
  if (module_words::Is_Help(nb_arg, args)) {
    module_words::Help(track_texts::Help_Lines);
    return 0;
  }
  if (!module_words::Sub_Is(args[0], "se", 2)) return 0;
  // A wrong count stays handled, as scripts expect, but is flagged.
  if (!tool_frame::Count_Is(track_texts::Usage, nb_arg, 1)) return 1;
  Select();
  return 1;
}
