/*
 * Finds frames by walking the 2D tree with iterators and writes the results into the shared
 * pointer state V. The searches test the pointer position in V.mouse_inf, which the event handlers
 * must refresh beforehand. What counts as the frame under the pointer depends on the window mode:
 * any visible frame when all are shown, only the current or first selected one when a single frame
 * is shown. Every iterator slot that was obtained is given back with Iterator_End, also after an
 * early hit.
 */
#include "plugins/system/system_pointer/pointer_frames.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/model/class_ids.h"
#include "core/model/flag_words.h"
#include "core/model/frame_2d.h"
#include "core/model/iterators.h"
#include "core/view/vorlan_window.h"
#include "core/model/tree_2d.h"
#include "core/services/script_vars.h"
#include "core/view/window_changes.h"
#include "plugin_api/names/system_viewport_names.h"
#include "plugins/system/system_pointer/pointer_state.h"
#include "plugins/system/system_pointer/pointer_texts.h"
#include "support/utilcore/messages.h"

namespace pointer_frames {

namespace {

using pointer_state::V;

constexpr float Zoom_Min = 0.05f;
constexpr float Zoom_Max = 40.0f;

bool Shown_In(Vorlan_2D* node, const Vorlan_Window* window) {
  return node->Flag_Get_Bit(FLAG_MODE_SELF, window, FLAG_VISIBLE) != 0;
}

// Picks the second index of a frame's Zoom table. Every mode other than WINDOW_MODE_ALL shares the
// entry of the single-frame mode.
int Mode_Index(const Vorlan_Window* window) {
  const int mode = window->Class_A_Get();
  return mode == WINDOW_MODE_ALL ? WINDOW_MODE_ALL : WINDOW_MODE_ONE;
}

float Clamp_Zoom(float z) {
  // Tested first because std::clamp lets NaN through: both of its comparisons are false for it.
  if (!std::isfinite(z)) return Zoom_Max;
  return std::clamp(z, Zoom_Min, Zoom_Max);
}

}  // namespace

// The class id rules out other nodes cheaply; the cast then confirms the type, so the result may
// still be null for a node that carries the id.
Vorlan_2D_Frame* As_Frame(Vorlan_2D* node) {
  if (node == nullptr || node->Class_A_Get() != CLASS_2D_FRAME) return nullptr;
  return dynamic_cast<Vorlan_2D_Frame*>(node);
}

bool Keep_Over(const Vorlan_Window* window) {
  Vorlan_2D* over = V.frame_ovr;
  // As_Frame comes first because it also rejects null, which the two calls after it could not
  // take.
  return As_Frame(over) != nullptr && Shown_In(over, window) && over->Inside_Pt(window, V.mouse_inf) != 0;
}

// V.mouse_frm is only rewritten for a real frame; with null it keeps its last value.
void Over_Set(Vorlan_Window* window, Vorlan_2D* frame) {
  V.frame_ovr = frame;
  if (Vorlan_2D_Frame* f = As_Frame(frame)) V.mouse_frm = f->Inf_2_Frm(window, V.mouse_inf);
}

Vorlan_2D* Find(const Vorlan_Window* window, const Point_2D& point, unsigned filter) {
  const std::uint16_t slot = Iterator_Init("System First: frame under the pointer", nullptr);
  // Slot 0 means no iterator was available, and then there is nothing to release either.
  if (slot == 0) return nullptr;
  Vorlan_2D* found = nullptr;
  while (Vorlan_2D* node = Iterator_Class_2D(slot, CLASS_2D_FRAME, window, std::uint8_t(filter))) {
    if (node->Inside_Pt(window, point) != 0) {
      found = node;
      // Leaves the loop instead of returning, so that the slot below is still released.
      break;
    }
  }
  Iterator_End(slot);
  return found;
}

// The limit applies to the product: a zoom of 30 times 2 gives 60 and is stored as 40. In
// single-frame mode the new zoom is copied to all frames under the same parent, so stepping
// through them keeps the scale.
void Zoom_Selected(Vorlan_Window* window, float factor) {
  const int slot_w = Window_Slot(window);
  const int mode = Mode_Index(window);
  const std::uint16_t slot = Iterator_Init("System First: pinch zoom", nullptr);
  if (slot == 0) return;
  while (Vorlan_2D* node = Iterator_Class_2D(slot, CLASS_2D_FRAME, window, FLAG_FILTER_SELECTED)) {
    Vorlan_2D_Frame* frame = As_Frame(node);
    if (frame == nullptr) continue;
    const float zoom = Clamp_Zoom(frame->Zoom[slot_w][mode] * factor);
    Vorlan_2D* parent = node->Parent_Get_Pt();
    if (mode == WINDOW_MODE_ONE && parent != nullptr) {
      for (int i = 0; i < parent->Child_Get_Nb(); ++i)
        if (Vorlan_2D_Frame* sibling = As_Frame(parent->Child_At(i))) sibling->Zoom[slot_w][mode] = zoom;
    } else {
      frame->Zoom[slot_w][mode] = zoom;
    }
  }
  Iterator_End(slot);
}

// Clears the old frame first, so it does not linger when no window lies under the pointer. In a
// mode other than the two tested, nothing is searched and the frame stays null.
void Adjust_Over() {
  V.frame_ovr = nullptr;
  auto* slot = static_cast<Vorlan_Window**>(Fct_Variable_Get(var_names::WINDOW_OVR, nullptr, nullptr, nullptr, 1));
  Vorlan_Window* window = slot != nullptr ? *slot : nullptr;
  if (window == nullptr) return;
  Vorlan_2D* found = nullptr;
  const int mode = window->Class_A_Get();
  if (mode == WINDOW_MODE_ALL) {
    if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, "%s", pointer_texts::Trace_All);
    found = Find(window, V.mouse_inf, FLAG_FILTER_VISIBLE);
  } else if (mode == WINDOW_MODE_ONE) {
    if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, "%s", pointer_texts::Trace_One);
    Vorlan_2D* cur = V.frame_cur != nullptr ? V.frame_cur[Window_Slot(window)] : nullptr;
    // A current frame decides alone: if the pointer is outside it, the selected frames are not
    // tried.
    if (cur != nullptr) {
      if (cur->Inside_Pt(window, V.mouse_inf) != 0) found = cur;
    } else {
      const std::uint16_t it = Iterator_Init("System First: frame under the pointer", nullptr);
      if (it != 0) {
        // Only the first selected frame is looked at, since this mode shows one frame.
        Vorlan_2D* first = Iterator_Class_2D(it, CLASS_2D_FRAME, window, FLAG_FILTER_SELECTED);
        if (first != nullptr && first->Inside_Pt(window, V.mouse_inf) != 0) found = first;
        Iterator_End(it);
      }
    }
  }
  Over_Set(window, found);
}

// Passes the number found to Frame_List_Build, whose result is the answer.
int Count() {
  Vorlan_Window* current = Window_List_Current();
  if (current == nullptr) return 0;
  std::uint32_t n = 0;
  const std::uint16_t slot = Iterator_Init("System First: frame count", nullptr);
  if (slot != 0) {
    while (Iterator_Class_2D(slot, CLASS_2D_FRAME, current, 0) != nullptr) ++n;
    Iterator_End(slot);
  }
  V.frame_total = n;
  // With no frames left, a window in single-frame mode has nothing to show, so each of them is
  // switched back to the mode that shows all.
  if (n == 0) {
    for (int i = 0; i < Window_List_Count(); ++i) {
      Vorlan_Window* w = Window_List_Get(i);
      if (w != nullptr && w->Class_A_Get() == WINDOW_MODE_ONE) Fct_Change_Mode(w, WINDOW_MODE_ALL);
    }
  }
  return pointer_state::Frame_List_Build(n);
}

}  // namespace pointer_frames
