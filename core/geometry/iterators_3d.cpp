// The iterator walk over the 3D tree.
#include "core/geometry/iterators_3d.h"

#include "core/geometry/database_3d.h"
#include "core/geometry/tree_3d.h"

Vorlan_3D* Iterator_Class_3D(std::uint16_t slot, std::uint32_t class_id, const Vorlan_Window* window,
                             std::uint8_t filter) {
  Iterator_Stack s;
  if (!Iterator_Stack_Get(slot, ITERATOR_3D, &s)) return nullptr;
  if (*s.depth == 0 && s.objects[0] == nullptr) {
    // The slot was opened without a 3D start: the walk begins at the root.
    Vorlan_3D* root = Model_3D_Store().root;
    if (root == nullptr) return nullptr;
    s.objects[0] = root;
  }
  auto skip = [&](Vorlan_3D* c) {
    static constexpr std::uint64_t bits[3] = {FLAG_SELECTED, FLAG_VISIBLE, FLAG_CURRENT};
    for (int k = 0; k < 3; ++k) {
      if ((filter & (1u << k)) != 0 && c->Flag_Get_Bit(FLAG_MODE_SELF, window, bits[k]) == 0) return true;
    }
    return false;
  };
  auto check = [&](Vorlan_3D* c) { VORLAN_CHECK(c, Vorlan_Family::Object_3D, s.name); };
  return Iterator_Walk<Vorlan_3D>(s, class_id, skip, check);
}
