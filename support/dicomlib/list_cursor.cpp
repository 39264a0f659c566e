// The sequence and item cursor of a parse or build context.
#include <cstdlib>

#include "support/dicomlib/dicom_texts.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/list_internal.h"
#include "support/utilcore/messages.h"

// Keeps track of which sequence and item a parse or build is in, as a stack of levels inside the
// root. Starts and stops must come in pairs, items inside their sequence. When a sequence was just
// added as a node, starting it ties the level to that node, and each item start then also creates
// the item in the tree; otherwise the cursor only counts.
void DICOM_Attribute_Sequence_Reset(Message_Owner window, DICOM_Root* root) {
  if (root == nullptr) return;
  *root = DICOM_Root{};
  root->window = window;
}

int DICOM_Attribute_Sequence_Start(DICOM_Root* root, uint16_t group, uint16_t element, int flags,
                                   int reserved) {
  (void)reserved;
  if (root == nullptr) return 0;
  if (root->depth < 0) root->depth = 0;
  // Sequences beyond the limit are counted instead of stored, so their stops can be matched. Two
  // starts too many need two stops before depth goes down again.
  if (root->depth >= DICOM_Seq_Depth_Max || root->overflow > 0) {
    ++root->overflow;
    Error_Fct(root->window, Flag_Error_Warning,
              dicom_texts::Sequences_Nested_Deeper_Than_Levels_At,
              DICOM_Seq_Depth_Max, group, element);
    return 0;
  }
  DICOM_Root_Level& l = root->level[root->depth++];
  l = DICOM_Root_Level{};
  l.group = group;
  l.element = element;
  // No item is open yet; the first DICOM_Attribute_Item_Start raises this to 0.
  l.item = -1;
  l.flags = flags;
  DICOM_List* last = root->last_added;
  if (last && last->group == group && last->element == element && DICOM_Is_Sequence(last)) {
    l.sq = last;
    last->info = static_cast<uint16_t>(flags);
    // Cleared so that a nested sequence with the same tag cannot attach to this node again.
    root->last_added = nullptr;
  }
  return 1;
}

int DICOM_Attribute_Sequence_Stop(DICOM_Root* root, int flags) {
  (void)flags;
  if (root == nullptr) return 0;
  if (root->overflow > 0) {
    --root->overflow;
    return 1;
  }
  if (root->depth <= 0) return 0;
  --root->depth;
  return 1;
}

int DICOM_Attribute_Sequence_Querry(const DICOM_Root* root) {
  return root && root->depth > 0 ? root->depth : 0;
}

int DICOM_Attribute_Sequence_Get(const DICOM_Root* root, int level, uint16_t* group,
                                 uint16_t* element) {
  // Levels count from 0 here, so at depth 2 the valid ones are 0 and 1.
  // DICOM_Attribute_Item_Querry counts from 1.
  if (root == nullptr || level < 0 || level >= root->depth || level >= DICOM_Seq_Depth_Max) return 0;
  if (group) *group = root->level[level].group;
  if (element) *element = root->level[level].element;
  return 1;
}

int DICOM_Attribute_Item_Start(DICOM_Root* root, int flags) {
  (void)flags;
  if (root == nullptr || root->overflow > 0 || root->depth <= 0) return 0;
  DICOM_Root_Level& l = root->level[root->depth - 1];
  ++l.item;
  l.in_item = 1;
  if (l.sq) {
    // Building: the new item gets its (FFFE,E000) node in front.
    auto** grown = static_cast<DICOM_List**>(
        std::realloc(l.sq->items, (l.sq->nb_items + 1) * sizeof(DICOM_List*)));
    DICOM_List* head = grown ? DICOM_Attribute_New(0xFFFE, 0xE000) : nullptr;
    // Stored even when the head node could not be made, because realloc may have released the old
    // array.
    if (grown) l.sq->items = grown;
    if (head == nullptr) {
      // Detaching the node ends building at this level: later nodes go to the caller's list, and
      // further item starts only count.
      l.sq = nullptr;
      return 0;
    }
    head->vr_dict = DICOM_VR_Ib;
    head->length = -1;
    head->mode = 8;
    // The head is the first node of the item's list, so attributes added while the item is open
    // are appended behind it.
    grown[l.sq->nb_items++] = head;
    l.sq->count = l.sq->nb_items;
  }
  return 1;
}

int DICOM_Attribute_Item_Stop(DICOM_Root* root, int flags) {
  (void)flags;
  if (root == nullptr || root->overflow > 0 || root->depth <= 0) return 0;
  DICOM_Root_Level& l = root->level[root->depth - 1];
  if (!l.in_item) return 0;
  l.in_item = 0;
  return 1;
}

int DICOM_Attribute_Item_Querry(const DICOM_Root* root, int level) {
  // -1 stands both for a level that is not open and for a sequence whose first item has not
  // started.
  if (root == nullptr || level < 1 || level > root->depth || level > DICOM_Seq_Depth_Max) return -1;
  return root->level[level - 1].item;
}
