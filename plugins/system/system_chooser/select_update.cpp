// The update of the selection module: after the grey levels of frames
// changed, or the selection of the current window did, the grey-level range
// of the frames selected there.
#include <cstdint>

#include "core/model/change_words.h"
#include "core/model/class_ids.h"
#include "core/model/frame_2d.h"
#include "core/model/iterators.h"
#include "core/view/vorlan_window.h"
#include "core/services/script_vars.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/system_palette_names.h"
#include "plugin_api/names/system_viewport_names.h"
#include "plugins/system/system_chooser/select_range.h"
#include "plugins/system/system_chooser/select_state.h"
#include "plugins/system/system_chooser/select_texts.h"

namespace {

constexpr std::uint8_t Filter_Selected = 0x01;

// A module float by name; NULL when it is not registered or not a float.
float* Float_Variable(const char* name) {
  Var_Type type = 0;
  void* storage = Fct_Variable_Get(name, nullptr, &type, nullptr, 1);
  return storage != nullptr && (type & Var_Float) != 0 ? static_cast<float*>(storage) : nullptr;
}

}  // namespace

VORLAN_PLUGIN_ENTRY std::uint64_t Update_Register() { return (UPDATE_DATA_GLI | UPDATE_SELECTION); }

// [gui thread] 1, also when nothing needed computing; 0 only when there is no
// $WINDOW_CUR to look at.
VORLAN_PLUGIN_ENTRY int Update_A(std::uint64_t word) {
  if ((word & UPDATE_DATA_GLI) == 0 && (word & UPDATE_SELECTION_2D) != UPDATE_SELECTION_2D) return 1;
  void* current = Fct_Variable_Get(var_names::WINDOW_CUR, nullptr, nullptr, nullptr, 1);
  if (current == nullptr) return 0;
  const Vorlan_Window* window = *static_cast<Vorlan_Window**>(current);

  select_range::Grey_Span span;
  const std::uint16_t slot = Iterator_Init(select_texts::Iterator_Name, nullptr);
  if (slot == 0) return 1;  // reported by the iterator; the last range stays
  while (Vorlan_2D* node = Iterator_Class_2D(slot, CLASS_2D_FRAME, window, Filter_Selected)) {
    const auto* frame = dynamic_cast<const Vorlan_2D_Frame*>(node);
    if (frame != nullptr) span.Add(frame->GLI_Min, frame->GLI_Max, frame->Disp_Min, frame->Disp_Max);
  }
  Iterator_End(slot);

  select_state::Frame_Nb = span.count > 0xFFFF ? 0xFFFF : std::uint16_t(span.count);
  const select_range::Grey_Range range = select_range::Range_Of(span);
  select_state::GLI_Min = range.min;
  select_state::GLI_Max = range.max;
  if (range.scheme) {
    // Written directly: their change callback would broadcast again.
    if (float* black = Float_Variable(var_names::COLOR_VAL_MIN)) *black = range.black;
    if (float* white = Float_Variable(var_names::COLOR_VAL_MAX)) *white = range.white;
  }
  return 1;
}
