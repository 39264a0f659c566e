// Identity, class and life-cycle entry points of the selector level.
#include <cstdint>

#include "platform/os/os_export.h"
#include "plugins/class2d/class_picker2d/selector_choices.h"
#include "plugins/class2d/class_picker2d/selector_node.h"
#include "plugins/class2d/class_picker2d/selector_panel.h"
#include "plugins/class2d/class_picker2d/selector_texts.h"
#include "plugins/class2d/common/class_level.h"
#include "plugins/class2d/common/level_texts.h"
#include "plugins/common/module_entries.h"
#include "support/utilcore/messages.h"
#include "widgets/texts.h"

VORLAN_MODULE_TEXT_ENTRIES(selector)
VORLAN_MODULE_SORT_ENTRY(selector)

VORLAN_PLUGIN_ENTRY const char* Class_Register(int* class_id) {
  if (class_id != nullptr) *class_id = CLASS_2D_SELECTOR;
  return selector::Class_Name;
}

// [gui thread] What the level of instance `instance` groups by, written into
// the text widget. 1 shown (or nothing to write to); -1 for an instance
// beyond the eighth.
VORLAN_PLUGIN_ENTRY int Class_Status(Texts* texts, int instance) {
  if (texts == nullptr) return 1;
  if (instance < 0 || instance >= selector::Choice_Nb) return level_texts::Status_Too_Many(texts, selector::Choice_Nb);
  const selector::Choice c = selector::Choice_Get(instance);
  texts->Write("%s", selector::Status_Title);
  texts->Write(selector::Status_Pair, c.group, c.element);
  if (const char* name = selector::Choice_Dictionary_Name(c)) texts->Write(selector::Status_Name, name);
  return 1;
}

// [gui thread] The level's step of the tree build for one slice.
VORLAN_PLUGIN_ENTRY int Class_2D_Insert(Vorlan_2D* parent, Vorlan_2D_File* file, std::uint16_t level, int bunch,
                                        int slice) {
  if (!selector::Choices_Ready()) {
    Error_Fct(hwnd, Level_Warning, "%s", selector::Msg_Not_Ready);
    return 0;
  }
  return class_level::Insert<Vorlan_2D_Selector>(selector::Trace_Class, parent, file, level, bunch, slice);
}

VORLAN_PLUGIN_ENTRY int Init() {
  selector::Node_Warnings_Reset();
  return selector::Choices_Init();
}

VORLAN_PLUGIN_ENTRY int Exit() {
  selector::Panel_Free();
  selector::Choices_Exit();
  return 1;
}
