// Checks and completion of a tree: value counts, dictionary entries,
// private creators, removal of private attributes of unknown VR, module info.
#include <cstdlib>
#include <cstring>

#include "support/dicomlib/dicom_texts.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/list_internal.h"
#include "support/utilcore/messages.h"

namespace {

// Walks a tree of lists to check value lengths, fill in dictionary entries and private creators,
// drop private elements of unknown VR, and copy type marks from a module description. Each public
// entry point starts a recursive walker at depth 0, which handles a list node by node and descends
// into the items until the depth limit. The walkers return counts of warnings, failures, removals
// or assignments. Completion should come before removal, because it can both supply a VR and clear
// a written UN, which changes what removal sees.
int Value_Size(uint16_t vr) {
  switch (vr) {
    case DICOM_VR_US: case DICOM_VR_SS: case DICOM_VR_OW: return 2;
    case DICOM_VR_UL: case DICOM_VR_SL: case DICOM_VR_FL: case DICOM_VR_AT: case DICOM_VR_OF:
    case DICOM_VR_OL: return 4;
    case DICOM_VR_FD: case DICOM_VR_OD: case DICOM_VR_SV: case DICOM_VR_UV: case DICOM_VR_OV: return 8;
    default: return 1;
  }
}

int Cleanup_List(DICOM_Root* root, DICOM_List* list, int depth) {
  int warned = 0;
  for (DICOM_List* n = list; n; n = n->next) {
    DICOM_Value_Count(n);
    const int size = Value_Size(DICOM_VR_Effective(n));
    // Sizes above 1 are those of fixed-width binary values. A US value of 7 bytes leaves a
    // remainder of 1 and is warned about; the value itself is left as it is.
    if (size > 1 && n->length > 0 && n->length % size != 0) {
      Error_Fct(root ? root->window : nullptr, Flag_Error_Warning,
                dicom_texts::Length_Is_No_Multiple_Of,
                n->group, n->element, n->length, size);
      ++warned;
    }
    if (depth < DICOM_Seq_Depth_Max)
      for (uint32_t i = 0; i < n->nb_items && n->items; ++i) warned += Cleanup_List(root, n->items[i], depth + 1);
  }
  return warned;
}

// In odd groups, elements from 0x0100 up carry private data, while a reservation sits at the block
// number below that: element 0x1001 belongs to the reservation at 0x0010.
bool Is_Private_Data(const DICOM_List* n) { return (n->group & 1) && n->element >= 0x0100; }

// The creator text of a reservation node, without its padding.
char* Creator_Text(const DICOM_List* r) {
  if (r == nullptr || r->data == nullptr || r->length <= 0) return nullptr;
  std::size_t len = static_cast<std::size_t>(r->length);
  const char* s = reinterpret_cast<const char*>(r->data);
  // The value need not be zero-terminated, so the search for a zero is bounded by its length.
  len = strnlen(s, len);
  while (len > 0 && (s[len - 1] == ' ' || s[len - 1] == 0)) --len;
  std::size_t start = 0;
  while (start < len && s[start] == ' ') ++start;
  // The caller owns the copy. A value of spaces only gives an empty string rather than null, so it
  // still counts as a creator.
  auto* out = static_cast<char*>(std::malloc(len - start + 1));
  if (out == nullptr) return nullptr;
  std::memcpy(out, s + start, len - start);
  out[len - start] = 0;
  return out;
}

int Complement_List(DICOM_Root* root, DICOM_List* list, int depth) {
  int failed = 0;
  for (DICOM_List* n = list; n; n = n->next) {
    if (n->dict == nullptr && n->group != 0xFFFE) {
      n->dict = NEMA_db_Locate(n->group, n->element);
      if (n->dict && n->vr_dict == 0) n->vr_dict = DICOM_VR_Code(n->dict->vr[0], n->dict->vr[1]);
    }
    if (Is_Private_Data(n) && n->creator == nullptr) {
      // Not finding a creator is no failure; only memory is.
      if (!DICOM_Attribute_Complement_Private(root, list, n)) {
        const uint16_t block = static_cast<uint16_t>(n->element >> 8);
        for (DICOM_List* r = list; r; r = r->next)
          if (r->group == n->group && r->element == block && r->data && n->creator == nullptr) ++failed;
      }
    }
    // Each item is passed as a list of its own, so a private element inside an item is matched
    // only with reservations in that same item.
    if (depth < DICOM_Seq_Depth_Max)
      for (uint32_t i = 0; i < n->nb_items && n->items; ++i) failed += Complement_List(root, n->items[i], depth + 1);
  }
  return failed;
}

int Remove_List(DICOM_List** list, int code, int depth) {
  int removed = 0;
  // Holds the address of the link that leads to the current node, so the first node is unlinked
  // like any other. After a removal it stays put, since that link already leads to the successor.
  DICOM_List** at = list;
  while (*at) {
    DICOM_List* n = *at;
    if ((code & 0x01) && Is_Private_Data(n) && DICOM_VR_Effective(n) == 0) {
      *at = n->next;
      Dicom_Node_Free(n);
      ++removed;
      continue;
    }
    // Nested items are visited only with bit 0x08 set; bit 0x01 alone cleans just the top list.
    if ((code & 0x08) && depth < DICOM_Seq_Depth_Max)
      for (uint32_t i = 0; i < n->nb_items && n->items; ++i) removed += Remove_List(&n->items[i], code, depth + 1);
    at = &n->next;
  }
  return removed;
}

int Assign_List(const DICOM_List* module, DICOM_List* table, int depth) {
  int assigned = 0;
  for (DICOM_List* n = table; n; n = n->next) {
    // The lookup starts from the whole module at every depth, so a nested table node is matched by
    // its tag and not by the sequence it lies in.
    const DICOM_List* m = DICOM_Attribute_Get(nullptr, const_cast<DICOM_List*>(module), n->group, n->element, 1);
    if (m && m->type[0]) {
      std::memcpy(n->type, m->type, sizeof n->type);
      // Ends the text after at most two characters, whatever the module's field held.
      n->type[2] = 0;
      ++assigned;
    }
    if (depth < DICOM_Seq_Depth_Max)
      for (uint32_t i = 0; i < n->nb_items && n->items; ++i) assigned += Assign_List(module, n->items[i], depth + 1);
  }
  return assigned;
}

}  // namespace

int DICOM_Attribute_Cleanup(DICOM_Root* root, DICOM_List* tree) { return Cleanup_List(root, tree, 0); }

int DICOM_Attribute_Complement(DICOM_Root* root, DICOM_List* tree) {
  return Complement_List(root, tree, 0);
}

int DICOM_Attribute_Complement_Private(DICOM_Root* root, DICOM_List* list, DICOM_List* element) {
  (void)root;
  if (element == nullptr || !Is_Private_Data(element)) return 0;
  const uint16_t block = static_cast<uint16_t>(element->element >> 8);
  const DICOM_List* found = nullptr;
  // A reservation before the element wins, the nearest one if there are several. If none precedes
  // it, the loop runs on and keeps the last match after it.
  for (const DICOM_List* r = list; r; r = r->next) {
    if (r == element) {
      if (found) break;  // the closest reservation before the element
      continue;
    }
    if (r->group == element->group && r->element == block) found = r;
  }
  // Done before the result of the search is tested, so an element written as UN loses that VR even
  // when 0 is returned.
  if (element->vr == DICOM_VR_UN) {
    // The VR its creator describes applies, not the UN it was written with.
    element->vr = 0;
    element->flag |= DICOM_Flag_Private_UN;
  }
  if (found == nullptr) return 0;
  char* text = Creator_Text(found);
  if (text == nullptr) return 0;
  // The old text is released only once the new one exists, so a memory failure leaves the creator
  // as it was.
  std::free(element->creator);
  element->creator = text;
  return 1;
}

int DICOM_Attribute_Complement_Tag(DICOM_List* element, uint16_t vr, const char* name) {
  if (element == nullptr) return 0;
  // Set before the name is copied, so it stays changed even if the copy fails and 0 is returned. A
  // null name keeps the present one.
  element->vr_dict = vr;
  if (name) {
    const std::size_t n = std::strlen(name) + 1;
    auto* copy = static_cast<char*>(std::malloc(n));
    if (copy == nullptr) return 0;
    std::memcpy(copy, name, n);
    std::free(element->name);
    element->name = copy;
  }
  return 1;
}

int DICOM_Attribute_Remove(DICOM_List** list, int code) {
  if (list == nullptr) return 0;
  return Remove_List(list, code, 0);
}

int DICOM_Attribute_Assign_Info(DICOM_Root* root, const DICOM_List* module, DICOM_List* table) {
  (void)root;
  if (module == nullptr) return 0;
  return Assign_List(module, table, 0);
}
