// The iterator walk over the 1D tree.
#include "core/model/iterators.h"
#include "core/model/model_variables.h"
#include "core/model/tree_1d.h"
#include "plugin_api/names/system_curve_names.h"

namespace {

Model_Variable db_1d_root(var_names::DB_1D_ROOT_PT);

}  // namespace

Vorlan* Iterator_Root_1D() {
  auto** root = db_1d_root.As<Vorlan_1D*>();
  // A NULL slot address and a NULL root both give NULL; a stack whose entry 0 is NULL ends the
  // walk at once.
  return root != nullptr && *root != nullptr ? static_cast<Vorlan*>(*root) : nullptr;
}

Vorlan_1D* Iterator_Class_1D(std::uint16_t slot, std::uint32_t class_id, const Vorlan_Window* window,
                             std::uint8_t filter) {
  Iterator_Stack s;
  if (!Iterator_Stack_Get(slot, ITERATOR_1D, &s)) return nullptr;
  // The order is a rule: bits[k] answers to filter bit 1 << k. Filter 0x05 tests k = 0 and k = 2,
  // so a child needs both FLAG_SELECTED and FLAG_CURRENT, and the first one missing skips it.
  static constexpr std::uint64_t bits[3] = {FLAG_SELECTED, FLAG_VISIBLE, FLAG_CURRENT};
  auto skip = [&](Vorlan_1D* c) {
    for (int k = 0; k < 3; ++k) {
      if ((filter & (1u << k)) != 0 &&
          c->Flag_Get_Bit(FLAG_MODE_SELF, const_cast<Vorlan_Window*>(window), bits[k]) == 0) {
        return true;
      }
    }
    return false;
  };
  auto check = [&](Vorlan_1D* c) { VORLAN_CHECK(c, Vorlan_Family::Object_1D, s.name); };
  return Iterator_Walk<Vorlan_1D>(s, class_id, skip, check);
}
