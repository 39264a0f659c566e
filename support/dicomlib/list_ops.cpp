// Attribute lists: insert, get, find, delete, copy, sort.
#include <algorithm>
#include <vector>

#include "support/dicomlib/list_internal.h"
#include "support/dicomlib/list_moves.h"

namespace {

// Group in the high half, so comparing numbers orders by group and then element: (0008,0010)
// becomes 0x00080010.
uint32_t Tag(const DICOM_List* n) { return (static_cast<uint32_t>(n->group) << 16) | n->element; }

// Searches a node's items before moving to the next node, so a match nested in an early sequence
// wins over a later one at the top level. Items below DICOM_Seq_Depth_Max are not entered.
DICOM_List* Get_Deep(DICOM_List* list, uint16_t group, uint16_t element, int depth) {
  for (DICOM_List* n = list; n; n = n->next) {
    if (n->group == group && n->element == element) return n;
    if (depth < DICOM_Seq_Depth_Max && n->items) {
      for (uint32_t i = 0; i < n->nb_items; ++i) {
        DICOM_List* f = Get_Deep(n->items[i], group, element, depth + 1);
        if (f) return f;
      }
    }
  }
  return nullptr;
}

void Sort_List(DICOM_List** list, int depth) {
  if (list == nullptr || *list == nullptr) return;
  std::vector<DICOM_List*> nodes;
  for (DICOM_List* n = *list; n; n = n->next) nodes.push_back(n);
  std::stable_sort(nodes.begin(), nodes.end(),
                   [](const DICOM_List* a, const DICOM_List* b) { return Tag(a) < Tag(b); });
  for (std::size_t i = 0; i + 1 < nodes.size(); ++i) nodes[i]->next = nodes[i + 1];
  // The node now last may have stood in the middle before; its old link would close the list into
  // a loop.
  nodes.back()->next = nullptr;
  *list = nodes.front();
  if (depth >= DICOM_Seq_Depth_Max) return;
  for (DICOM_List* n : nodes)
    for (uint32_t i = 0; i < n->nb_items && n->items; ++i) {
      // An item keeps its (FFFE,E000) node in front.
      DICOM_List* head = n->items[i];
      // Group FFFE is higher than ordinary groups, so sorting the whole item would move its
      // leading node towards the end. Sorting from head->next leaves it in place.
      if (head && head->group == 0xFFFE && head->element == 0xE000)
        Sort_List(&head->next, depth + 1);
      else
        Sort_List(&n->items[i], depth + 1);
    }
}

}  // namespace

namespace {

// Links a new node `c` into *list as DICOM_Attribute_Insert places it.
DICOM_List* Link(DICOM_Root* root, DICOM_List** list, DICOM_List* c, int sorted) {
  // Assumes *list is already in tag order. Passing over equal tags puts c behind its duplicates: a
  // second (0010,0010) follows the first.
  if (sorted) {
    DICOM_List** at = list;
    while (*at && Tag(*at) <= Tag(c)) at = &(*at)->next;
    c->next = *at;
    *at = c;
    // The new node may stand behind the cached tail. Clearing insert_list is enough, as the append
    // shortcut requires it to match.
    if (root) root->insert_list = nullptr;
    return c;
  }
  // Appending a whole file element by element stays linear: the root keeps
  // the tail of the list it appended to last.
  if (root && root->insert_list == list && root->insert_tail && root->insert_tail->next == nullptr &&
      *list != nullptr) {
    // Reached only if the cached tail still has no successor; a node appended by other means, or a
    // sort that moved the tail forward, sends the call to Dicom_Append instead.
    root->insert_tail->next = c;
  } else {
    Dicom_Append(list, c);
  }
  if (root) {
    root->insert_list = list;
    root->insert_tail = c;
  }
  return c;
}

}  // namespace

DICOM_List* DICOM_Attribute_Insert(DICOM_Root* root, DICOM_List** list, const DICOM_List* element,
                                   int sorted) {
  if (list == nullptr || element == nullptr) return nullptr;
  DICOM_List* c = Dicom_Node_Clone(element);
  if (c == nullptr) return nullptr;
  return Link(root, list, c, sorted);
}

DICOM_List* DICOM_Attribute_Insert_Moved(DICOM_Root* root, DICOM_List** list, DICOM_List* element,
                                         int sorted) {
  if (list == nullptr || element == nullptr) return nullptr;
  // Empties `element` without releasing it: the caller still has to free the shell. On memory
  // failure `element` keeps its content.
  DICOM_List* c = Dicom_Node_Take(element);
  if (c == nullptr) return nullptr;
  return Link(root, list, c, sorted);
}

DICOM_List* DICOM_Attribute_Insert_Node(DICOM_Root* root, DICOM_List** list, DICOM_List* node,
                                        int sorted) {
  if (list == nullptr || node == nullptr) return nullptr;
  // Links the node itself, without allocation or copy; clearing next keeps a chain behind it from
  // coming along.
  node->next = nullptr;
  return Link(root, list, node, sorted);
}

DICOM_List* DICOM_Attribute_Get(DICOM_Root* root, DICOM_List* list, uint16_t group,
                                uint16_t element, int deep) {
  (void)root;
  if (deep) return Get_Deep(list, group, element, 0);
  for (DICOM_List* n = list; n; n = n->next)
    if (n->group == group && n->element == element) return n;
  return nullptr;
}

DICOM_List* DICOM_Attribute_Find(DICOM_Root* root, DICOM_List** list, uint16_t group,
                                 uint16_t element) {
  if (list == nullptr) return nullptr;
  DICOM_List* f = DICOM_Attribute_Get(root, *list, group, element, 0);
  if (f) return f;
  DICOM_List* n = DICOM_Attribute_New(group, element);
  if (n == nullptr) return nullptr;
  n->dict = NEMA_db_Locate(group, element);
  // Only vr_dict is set. vr stays 0, so DICOM_VR_Effective answers the dictionary's VR.
  if (n->dict) n->vr_dict = DICOM_VR_Code(n->dict->vr[0], n->dict->vr[1]);
  n->mode = 8;
  Dicom_Append(list, n);
  return n;
}

int DICOM_Attribute_Delete(DICOM_Root* root, DICOM_List** list, uint16_t group, uint16_t element) {
  if (list == nullptr) return 0;
  int count = 0;
  // `at` is the link leading to the current node, so removing the head needs no special case.
  // After a removal it stays put, and the node that moved up is tested next.
  DICOM_List** at = list;
  while (*at) {
    DICOM_List* n = *at;
    if (Dicom_Tag_Matches(n, group, element)) {
      *at = n->next;
      // The root must forget the node before it is released, or the next append would write
      // through a dangling tail.
      if (root && root->insert_tail == n) root->insert_list = nullptr, root->insert_tail = nullptr;
      if (root && root->last_added == n) root->last_added = nullptr;
      Dicom_Node_Free(n);
      ++count;
    } else {
      at = &n->next;
    }
  }
  return count;
}

int DICOM_Attribute_Copy(DICOM_Root* root, DICOM_List** target, const DICOM_List* source) {
  (void)root;
  if (target == nullptr) return 0;
  // Tags the target had at the start, sorted for binary search. Copies are not added to it, so a
  // tag that occurs twice in source and not in the target is copied twice.
  std::vector<uint32_t> have;
  DICOM_List** tail = target;
  for (DICOM_List* n = *target; n; n = n->next) {
    have.push_back(Tag(n));
    tail = &n->next;
  }
  std::sort(have.begin(), have.end());
  for (const DICOM_List* s = source; s; s = s->next) {
    if (std::binary_search(have.begin(), have.end(), Tag(s))) continue;
    DICOM_List* c = Dicom_Node_Clone(s);
    // Copies already appended stay in the target.
    if (c == nullptr) return 0;
    *tail = c;
    tail = &c->next;
  }
  return 1;
}

void DICOM_Attribute_Sort(DICOM_List** list) { Sort_List(list, 0); }
