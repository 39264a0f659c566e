// The state of a running header read, the target record of a parser and the
// walk of a sequence's items.
#include "imgconv/dicom/nema_parsers.h"

namespace {

// The state of the read running on this thread, or NULL outside any read.
// Per thread, not a cache: set and reset by Nema_Parse_Scope.
thread_local NEMA_Parse_State* Current = nullptr;

NEMA_Parse_State& Idle_State() {
  // Per thread, not a cache: what a call outside every read sees.
  thread_local NEMA_Parse_State idle;
  return idle;
}

}  // namespace

NEMA_Parse_State* NEMA_Parse_State_Get() { return Current != nullptr ? Current : &Idle_State(); }

Nema_Parse_Scope::Nema_Parse_Scope() : previous_(Current) { Current = &state_; }

Nema_Parse_Scope::~Nema_Parse_Scope() { Current = previous_; }

Kest_Image* NEMA_Target_Record(const DICOM_Root* root, Kest_Image** list, int* frame) {
  if (frame != nullptr) *frame = 0;
  if (list == nullptr || list[0] == nullptr) return nullptr;
  if (root == nullptr || DICOM_Attribute_Sequence_Querry(root) != 2) return list[0];
  uint16_t group = 0, element = 0;
  if (DICOM_Attribute_Sequence_Get(root, 0, &group, &element) == 0 || group != 0x5200 ||
      element != 0x9230)
    return list[0];
  const int k = DICOM_Attribute_Item_Querry(root, 1);
  if (k <= 0) return list[0];
  // The per-frame parser grows the list before it parses an item; an item
  // beyond the records (a parser that did not grow it) stays on the first.
  for (int i = 1; i <= k; ++i)
    if (list[i] == nullptr) return list[0];
  if (frame != nullptr) *frame = k;
  return list[k];
}

Kest_Image** NEMA_Parse_Items(Message_Owner window, DICOM_Root* root, DICOM_List* sq,
                              Kest_Image** list) {
  if (root == nullptr || sq == nullptr) return list;
  DICOM_Attribute_Sequence_Start(root, sq->group, sq->element, 0, 0);
  for (uint32_t i = 0; i < sq->nb_items && sq->items != nullptr; ++i) {
    if (sq->items[i] == nullptr) break;
    DICOM_Attribute_Item_Start(root, 0);
    list = DICOM_Attribute_Parse(window, root, sq->items[i], list);
    DICOM_Attribute_Item_Stop(root);
    if (list == nullptr) break;
    NEMA_Parse_State_Get()->list = list;
  }
  DICOM_Attribute_Sequence_Stop(root, 0);
  return list;
}
