// From a flat list in file order to the tree of sequences and items.
#include <cstdlib>
#include <cstring>

#include "support/dicomlib/dicom_texts.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/list_internal.h"
#include "support/dicomlib/list_moves.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

enum class Kind { Sequence, Pixel, Item };

struct Open {
  Kind kind;
  DICOM_List* node;     // the sequence or pixel-data node
  DICOM_List** tail;    // where the next node of an item goes
  int64_t end;          // one past the last byte, -1 for an undefined length
};

int64_t End_Of(const DICOM_List* n) {
  return n->length < 0 ? -1 : static_cast<int64_t>(n->value_pos) + n->length;
}

// A copy of the node that takes the value and texts over from the flat one.
DICOM_List* Take(DICOM_List* src) {
  DICOM_List* n = DICOM_Attribute_New(src->group, src->element);
  if (n == nullptr) return nullptr;
  // A value held in the source's own block goes away with it: copied.
  uint8_t* value = src->data;
  if (src->held && value != nullptr && src->length < 0) value = nullptr;
  if (src->held && value != nullptr) {
    const std::size_t bytes = static_cast<std::size_t>(src->length) + 2;
    value = static_cast<uint8_t*>(std::malloc(bytes));
    if (value == nullptr) {
      MEMORY_ERROR_MALLOC("element->data", bytes, 1);
      std::free(n);
      return nullptr;
    }
    std::memcpy(value, src->data, bytes);
  }
  *n = *src;
  n->next = nullptr;
  n->items = nullptr;
  n->nb_items = 0;
  n->dead = 0;
  n->data = value;
  n->held = 0;
  src->data = nullptr;
  src->held = 0;
  src->creator = nullptr;
  src->name = nullptr;
  return n;
}

bool Add_Item(DICOM_List* owner, DICOM_List* head) {
  auto** grown = static_cast<DICOM_List**>(
      std::realloc(owner->items, (owner->nb_items + 1) * sizeof(DICOM_List*)));
  if (grown == nullptr) return false;
  owner->items = grown;
  grown[owner->nb_items++] = head;
  owner->count = owner->nb_items;
  return true;
}

// Builds the tree from the flat list starting at `flat`. Copying (`rest`
// NULL), each tree node is a new one that takes the value and texts over.
// Moving, the flat nodes themselves are linked into the tree, and those
// left out (delimiters, anything after the build stopped, and a node with
// items, which is copied as above) are chained into *rest.
DICOM_List* Build(DICOM_List* flat, DICOM_List** rest) {
  if (flat == nullptr) return nullptr;
  DICOM_List* tree = nullptr;
  DICOM_List** top_tail = &tree;
  DICOM_List** rest_tail = rest;
  Open stack[2 * DICOM_Seq_Depth_Max + 2];
  int depth = 0;
  bool failed = false;
  // Whether `f` is copied into the tree rather than linked into it.
  const auto copies = [&](const DICOM_List* f) { return rest == nullptr || f->items != nullptr; };
  // The node the tree gets for `f`: `f` itself when moving, else a copy.
  const auto tree_node = [&](DICOM_List* f) {
    if (copies(f)) return Take(f);
    f->next = nullptr;
    f->dead = 0;
    return f;
  };
  const auto left_out = [&](DICOM_List* f) {
    if (rest == nullptr) return;
    *rest_tail = f;
    f->next = nullptr;
    rest_tail = &f->next;
  };

  DICOM_List* next = nullptr;
  DICOM_List* f = flat;
  for (; f && !failed; f = next) {
    next = f->next;
    // Containers of defined length end where their bytes end.
    while (depth > 0 && stack[depth - 1].end >= 0 && f->pos >= stack[depth - 1].end) --depth;
    DICOM_List** tail = depth > 0 && stack[depth - 1].kind == Kind::Item ? stack[depth - 1].tail : top_tail;

    if (f->group == 0xFFFE && f->element == 0xE0DD) {
      // Closes the innermost undefined-length sequence, with its open item.
      int k = depth;
      while (k > 0 && !(stack[k - 1].kind != Kind::Item && stack[k - 1].end < 0)) --k;
      if (k > 0) depth = k - 1;
      left_out(f);
      continue;
    }
    if (f->group == 0xFFFE && f->element == 0xE00D) {
      if (depth > 0 && stack[depth - 1].kind == Kind::Item) --depth;
      left_out(f);
      continue;
    }
    if (f->group == 0xFFFE && f->element == 0xE000 && depth > 0 && stack[depth - 1].kind != Kind::Item) {
      Open& owner = stack[depth - 1];
      const bool copied = copies(f);
      DICOM_List* n = tree_node(f);
      if (n == nullptr || !Add_Item(owner.node, n)) {
        // Moving, `n` is `f` itself: either way `f` stays out of the tree.
        if (copied) Dicom_Node_Free(n);
        left_out(f);
        failed = true;
        break;
      }
      if (copied) left_out(f);
      if (owner.kind == Kind::Pixel) {
        if (n->vr_dict == 0) n->vr_dict = DICOM_VR_Ia;
        continue;
      }
      if (n->vr_dict == 0) n->vr_dict = DICOM_VR_Ib;
      if (depth >= static_cast<int>(sizeof stack / sizeof stack[0])) {
        failed = true;
        break;
      }
      stack[depth++] = Open{Kind::Item, n, &n->next, End_Of(n)};
      continue;
    }

    const bool copied = copies(f);
    DICOM_List* n = tree_node(f);
    if (n == nullptr) {
      left_out(f);
      failed = true;
      break;
    }
    if (copied) left_out(f);
    *tail = n;
    if (depth > 0 && stack[depth - 1].kind == Kind::Item) stack[depth - 1].tail = &n->next;
    else top_tail = &n->next;

    const bool sequence = DICOM_Is_Sequence(n) != 0;
    const bool pixel = !sequence && n->length < 0 && n->group != 0xFFFE;
    if (!sequence && !pixel) continue;
    int sequences = 0;
    for (int k = 0; k < depth; ++k) sequences += stack[k].kind != Kind::Item;
    if (sequences >= DICOM_Seq_Depth_Max) {
      Error_Fct(nullptr, Flag_Error_Warning,
                dicom_texts::Sequences_Nested_Deeper_Than_Levels_The,
                n->group, n->element, DICOM_Seq_Depth_Max);
      n->flag |= DICOM_Flag_Flipped;
      break;
    }
    stack[depth++] = Open{sequence ? Kind::Sequence : Kind::Pixel, n, nullptr, End_Of(n)};
  }
  // What the build did not reach stays for the caller.
  if (rest != nullptr) *rest_tail = next;
  if (failed) {
    Error_Fct(nullptr, Flag_Error_Error, dicom_texts::Unable_To_Build_The_Sequence_Tree);
    Dicom_List_Free(tree);
    return nullptr;
  }
  return tree;
}

}  // namespace

DICOM_List* DICOM_Attribute_Format(DICOM_List* flat) { return Build(flat, nullptr); }

DICOM_List* DICOM_Attribute_Format_Moved(DICOM_List** flat) {
  if (flat == nullptr) return nullptr;
  DICOM_List* head = *flat;
  *flat = nullptr;
  return Build(head, flat);
}
