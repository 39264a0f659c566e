// The trace dump of a 2D node and its subtree.
#include <cstdio>

#include "core/model/model_texts.h"
#include "core/model/shared_word.h"
#include "core/model/tree_2d.h"
#include "core/model/tree_common.h"
#include "support/utilcore/messages.h"

void Vorlan_2D::Stool(int level, int depth, std::uint8_t recurse) {
  if (VORLAN_CHECK(this, Vorlan_Family::Object_2D, "Vorlan_2D::Stool") == 0) return;
  char indent[TREE_INDENT_SIZE];
  Tree_Indent(indent, depth);
  Error_Fct(hwnd, level, model_texts::Class_Name_Nb_child, indent, Title_Get(), Name_Get(), Child_Get_Nb());
  if (Lock_Get() != 0) {
    Error_Fct(hwnd, level, model_texts::Structure_Is_Locked_Lock, indent, Lock_Get());
  }
  const Vorlan_Window* current = Window_List_Current();
  // With a current window its own flag word is read directly; without one the test goes through
  // Flag_Get_Bit with a null window.
  const bool visible = current != nullptr ? (Shared_Load(&flag_[Window_Slot(current)]) & FLAG_VISIBLE) != 0
                                          : Flag_Get_Bit(FLAG_MODE_SELF, nullptr, FLAG_VISIBLE) != 0;
  if (visible) {
    // The rectangle comes from the slot whose flag was just tested; slot 0 is used when there is
    // no current window.
    const Region_2D& r = inside_[current != nullptr ? Window_Slot(current) : 0];
    Error_Fct(hwnd, level, model_texts::Inside, indent, double(r.x_min), double(r.y_min),
              double(r.x_max), double(r.y_max));
  } else {
    Error_Fct(hwnd, level, model_texts::Not_Visible, indent);
  }
  // Id 0 lists every user buffer. The object mutex is taken and released inside this call, so it
  // is not held while the children are dumped.
  User_Stool(level, depth, 0);
  if (recurse == 0) return;
  // Depth first and virtual, so each derived kind prints itself. No lock is taken here, so the
  // child array must not change during the walk.
  for (int i = 0; i < child_nb_; ++i) child_pt_[i]->Stool(level, depth + 1, recurse);
}
