// Window resolution of the flag-word operations.
#include "core/model/flag_words.h"

int Flag_Slots_Resolve(const Vorlan_Window* window, Flag_Slot out[WINDOW_SLOTS]) {
  const auto code = reinterpret_cast<std::uintptr_t>(window);
  if (window == nullptr) {
    // NULL list entries are passed over without leaving a gap in out; with no windows the answer
    // is 0 and the callers' loops touch nothing.
    const int n = Window_List_Count();
    int k = 0;
    for (int i = 0; i < n; ++i) {
      const Vorlan_Window* w = Window_List_Get(i);
      if (w == nullptr) continue;
      out[k++] = Flag_Slot{Window_Slot(w), false};
    }
    return k;
  }
  if (code == WINDOW_CODE_CURRENT) {
    const Vorlan_Window* current = Window_List_Current();
    if (current != nullptr) {
      out[0] = Flag_Slot{Window_Slot(current), false};
      return 1;
    }
  } else if (Window_Is_Code(window) && code != WINDOW_CODE_NONE) {
    // Codes other than 4 and 8 name no window: read as no window.
  } else if (!Window_Is_Code(window)) {
    out[0] = Flag_Slot{Window_Slot(window), false};
    return 1;
  }
  // WINDOW_CODE_CURRENT without a current window ends here too, treated like WINDOW_CODE_NONE:
  // slot 0, with the filters looking at every slot.
  out[0] = Flag_Slot{0, true};
  return 1;
}
