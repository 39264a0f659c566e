// Group 5200: the shared and the per-frame functional groups of enhanced
// multi-frame files. The per-frame groups make one record per frame.
#include "imgconv/core/header_read.h"
#include "imgconv/dicom/nema_group_util.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/util_hooks.h"

namespace {

// One record per item of the per-frame sequence, each a copy of the first
// record as it stands, numbered by the file's frame counters; the item's
// values then land in that record (NEMA_Target_Record).
Kest_Image** Per_Frame(Message_Owner window, DICOM_Root* root, DICOM_List* e, Kest_Image** list) {
  DICOM_Attribute_Sequence_Start(root, 0x5200, 0x9230, 0, 0);
  const int frames = list[0]->res_z;
  list[0]->res_z = 1;
  list[0]->res_t = 1;
  if (Util_Progress_Start) Util_Progress_Start(7 * frames);
  NEMA_Parse_State* state = NEMA_Parse_State_Get();
  const uint32_t count = e->nb_items;
  DICOM_List** items = e->items;
  for (uint32_t n = 0; n < count && items[n] != nullptr; ++n) {
    const int i = static_cast<int>(n) + 1;
    // The frame records copy the first record's attributes without the
    // items of this sequence: each item only describes its own frame, and
    // copying all of them into every frame grows with the square of the
    // frame count.
    e->nb_items = 0;
    e->items = nullptr;
    const int grown = Kest_Image_Header_Adjust_NbSlices(&list, i);
    e->nb_items = count;
    e->items = items;
    state->list = list;  // the reader releases this array if the parse ends here
    if (grown != i) {
      list = nullptr;
      break;
    }
    state->image_counter += 1;
    list[i - 1]->g1.image_num = state->image_counter;
    list[i - 1]->g1.acquisition_num = state->acquisition_counter;
    if (i > 1) {
      Error_Fct(window, Level_Trace, "Creating frame %4d of %4d", i, frames);
      if (Util_Progress_Inc) Util_Progress_Inc(1);
    }
    if (Util_Progress_PingPong) Util_Progress_PingPong(1.0f);
    DICOM_Attribute_Item_Start(root, 0);
    list = DICOM_Attribute_Parse(window, root, items[n], list);
    DICOM_Attribute_Item_Stop(root);
    if (list == nullptr) break;
    state->list = list;
  }
  DICOM_Attribute_Sequence_Stop(root, 0);
  return list;
}

}  // namespace

Kest_Image** NEMA_Parse_5200(Message_Owner window, DICOM_Root* root, DICOM_List* e,
                             Kest_Image** list) {
  if (e == nullptr || list == nullptr || list[0] == nullptr) return list;
  Error_Fct(window, Level_Trace_4, "in NEMA_Parse_5200(%04x,%04x)", e->group, e->element);
  if (e->nb_items == 0 || e->items == nullptr) return list;
  if (e->element == 0x9229) return NEMA_Parse_Items(window, root, e, list);
  if (e->element == 0x9230) return Per_Frame(window, root, e, list);
  return list;
}
