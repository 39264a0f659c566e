// Attribute nodes: allocation, deep copy, release (deferred during walks),
// and the small questions asked of a node.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/dicomlib/list_internal.h"
#include "support/utilcore/memory_error.h"

namespace {

// Per thread, not a cache: the walk running on this thread and the nodes it
// frees when it ends.
thread_local int Walk_Depth = 0;
// Created by the first free inside a walk and deleted when the outermost walk ends, so null means
// that nothing is waiting.
thread_local std::vector<DICOM_List*>* Graveyard = nullptr;

// Releases the node and all it owns. Item lists go through Dicom_List_Free and so through
// Dicom_Node_Free, which means their nodes are still deferred if a walk is running. A held value
// lies inside the node's own block and goes with the last free; passing it to free by itself would
// corrupt the heap.
void Free_Now(DICOM_List* node) {
  for (uint32_t i = 0; i < node->nb_items && node->items; ++i) Dicom_List_Free(node->items[i]);
  std::free(node->items);
  if (!node->held) std::free(node->data);
  std::free(node->creator);
  std::free(node->name);
  std::free(node);
}

char* Dup(const char* s) {
  if (s == nullptr) return nullptr;
  const std::size_t n = std::strlen(s) + 1;
  auto* d = static_cast<char*>(std::malloc(n));
  if (d) std::memcpy(d, s, n);
  return d;
}

}  // namespace

void Dicom_Walk_Enter() { ++Walk_Depth; }

void Dicom_Walk_Leave() {
  // Walks nest, and only the Leave that brings the depth back to 0 empties the graveyard. A Leave
  // without an Enter leaves the depth at 0.
  if (Walk_Depth > 0) --Walk_Depth;
  if (Walk_Depth == 0 && Graveyard) {
    // The depth is already 0 here, so nested items are freed directly and nothing is pushed onto
    // the vector while it is being iterated.
    for (DICOM_List* n : *Graveyard) Free_Now(n);
    delete Graveyard;
    Graveyard = nullptr;
  }
}

void Dicom_Node_Free(DICOM_List* node) {
  if (node == nullptr) return;
  if (Walk_Depth > 0) {
    // A walk may still hold this node: keep it until the walk ends.
    if (Graveyard == nullptr) Graveyard = new (std::nothrow) std::vector<DICOM_List*>();
    if (Graveyard) {
      node->dead = 1;
      // The node is already out of its list, so a walk still standing on it sees an end instead of
      // following a stale link.
      node->next = nullptr;
      Graveyard->push_back(node);
      return;
    }
  }
  Free_Now(node);
}

void Dicom_List_Free(DICOM_List* head) {
  while (head) {
    // Read before the release, which either frees the node or clears its next.
    DICOM_List* next = head->next;
    Dicom_Node_Free(head);
    head = next;
  }
}

// Replaces the value by a fresh block of n bytes plus two zero bytes; null `bytes` gives n zeros,
// and n = 0 still gives a non-null block. On failure the old value stays as it was. `count` is not
// touched, so DICOM_Value_Count has to follow where it matters.
bool Dicom_Set_Value(DICOM_List* node, const void* bytes, std::size_t n) {
  if (n > static_cast<std::size_t>(INT32_MAX) - 2) return false;
  auto* d = static_cast<uint8_t*>(std::malloc(n + 2));
  if (d == nullptr) {
    MEMORY_ERROR_MALLOC("element->data", n + 2, 1);
    return false;
  }
  if (n && bytes) std::memcpy(d, bytes, n);
  else if (n) std::memset(d, 0, n);
  d[n] = 0;
  d[n + 1] = 0;
  // Freed only after the copy above, so `bytes` may point into the old value. A held value is
  // merely abandoned: its room returns with the node.
  if (!node->held) std::free(node->data);
  node->held = 0;
  node->data = d;
  node->length = static_cast<int32_t>(n);
  node->flag &= static_cast<uint16_t>(~DICOM_Flag_Not_Loaded);
  return true;
}

// Walks to the end, so the cost grows with the list. node->next is left alone: a chain passed in
// is appended whole.
void Dicom_Append(DICOM_List** list, DICOM_List* node) {
  if (list == nullptr || node == nullptr) return;
  DICOM_List** at = list;
  while (*at) at = &(*at)->next;
  *at = node;
}

DICOM_List* DICOM_Attribute_New(uint16_t group, uint16_t element) {
  auto* n = static_cast<DICOM_List*>(std::calloc(1, sizeof(DICOM_List)));
  if (n == nullptr) {
    MEMORY_ERROR_CALLOC("element", 1, sizeof(DICOM_List));
    return nullptr;
  }
  n->group = group;
  n->element = element;
  return n;
}

// Moves src into one block with room for the value behind the node: length 10 takes
// sizeof(DICOM_List) + 12 bytes. Only the two closing zeros are written; the caller fills in the
// value itself. src must have neither data nor items, and afterwards is an empty shell the caller
// still has to release. On failure it is unchanged.
DICOM_List* DICOM_Attribute_Take_Held(DICOM_List* src, int32_t length) {
  if (src == nullptr || src->data != nullptr || src->items != nullptr || length < 0 ||
      length > INT32_MAX - 2)
    return nullptr;
  const std::size_t bytes = sizeof(DICOM_List) + static_cast<std::size_t>(length) + 2;
  auto* n = static_cast<DICOM_List*>(std::malloc(bytes));
  if (n == nullptr) {
    MEMORY_ERROR_MALLOC("element", 1, bytes);
    return nullptr;
  }
  *n = *src;
  n->next = nullptr;
  n->dead = 0;
  n->data = reinterpret_cast<uint8_t*>(n + 1);
  n->data[length] = 0;
  n->data[length + 1] = 0;
  n->length = length;
  n->held = 1;
  src->creator = nullptr;
  src->name = nullptr;
  src->nb_items = 0;
  return n;
}

DICOM_List* Dicom_Node_Clone(const DICOM_List* src) {
  if (src == nullptr) return nullptr;
  DICOM_List* n = DICOM_Attribute_New(src->group, src->element);
  if (n == nullptr) return nullptr;
  *n = *src;
  // The struct copy above brought over src's pointers. They are cleared before any step that can
  // fail, otherwise Free_Now on a partial copy would release memory src still owns.
  n->next = nullptr;
  n->data = nullptr;
  n->held = 0;
  n->items = nullptr;
  n->nb_items = 0;
  n->creator = nullptr;
  n->name = nullptr;
  n->dead = 0;
  bool ok = true;
  if (src->data && src->length >= 0) ok = Dicom_Set_Value(n, src->data, static_cast<std::size_t>(src->length));
  // Dicom_Set_Value runs only for loaded data, so the length is restored here for the other nodes:
  // -1 for undefined, or the length of a value left in the source.
  n->length = src->length;
  if (ok && src->creator) ok = (n->creator = Dup(src->creator)) != nullptr;
  if (ok && src->name) ok = (n->name = Dup(src->name)) != nullptr;
  if (ok && src->nb_items && src->items) {
    // Zeroed slots let Free_Now handle a half-filled array when a later item fails to copy.
    n->items = static_cast<DICOM_List**>(std::calloc(src->nb_items, sizeof(DICOM_List*)));
    ok = n->items != nullptr;
    if (ok) {
      n->nb_items = src->nb_items;
      for (uint32_t i = 0; ok && i < src->nb_items; ++i) {
        DICOM_List** tail = &n->items[i];
        for (const DICOM_List* s = src->items[i]; ok && s; s = s->next) {
          DICOM_List* c = Dicom_Node_Clone(s);
          ok = c != nullptr;
          if (ok) {
            *tail = c;
            tail = &c->next;
          }
        }
      }
    }
  }
  if (!ok) {
    MEMORY_ERROR_MALLOC("element copy", 1, sizeof(DICOM_List));
    Free_Now(n);
    return nullptr;
  }
  return n;
}

// Moves the content without a deep copy: separately allocated data, items and texts change owner
// by pointer, while a held value is copied with its two closing zeros. src remains the caller's to
// release, and stays untouched if the allocation fails.
DICOM_List* Dicom_Node_Take(DICOM_List* src) {
  if (src == nullptr) return nullptr;
  // A value held in the source's own block cannot be handed over: it comes
  // along in the new node's block.
  const bool held = src->held && src->data != nullptr;
  const std::size_t room = held && src->length >= 0 ? static_cast<std::size_t>(src->length) + 2 : 0;
  auto* n = static_cast<DICOM_List*>(std::malloc(sizeof(DICOM_List) + room));
  if (n == nullptr) {
    MEMORY_ERROR_MALLOC("element", 1, sizeof(DICOM_List) + room);
    return nullptr;
  }
  *n = *src;
  n->next = nullptr;
  n->dead = 0;
  if (held) {
    n->data = room != 0 ? reinterpret_cast<uint8_t*>(n + 1) : nullptr;
    n->held = room != 0;
    if (room != 0) std::memcpy(n->data, src->data, room);
  }
  // From here the new node is the sole owner; releasing src with these pointers still set would
  // free them twice.
  src->data = nullptr;
  src->held = 0;
  src->items = nullptr;
  src->nb_items = 0;
  src->creator = nullptr;
  src->name = nullptr;
  return n;
}

bool Dicom_Tag_Matches(const DICOM_List* node, uint16_t group, uint16_t element) {
  bool g = group == 0xFFFF || node->group == group;
  // Replaces the plain comparison by a test for an odd group: 0x0029 matches, 0x0028 does not.
  if (group == 0xFFF1) g = (node->group & 1) != 0;
  return g && (element == 0xFFFF || node->element == element);
}

namespace {

// What a value of each VR holds, for its count: found by the VR's two
// letters, as every element read asks.
enum class VR_Kind : uint8_t { Other, Words, Longs, Quads, One_Text, Texts };

// Table indexed by the two letters and built at compile time: US lands in [20][18]. Entries not
// set stay Other, among them SQ, OB and OW. Set takes capitals only, since another letter would
// index outside the table.
struct VR_Kinds {
  VR_Kind kind[26][26] = {};
  constexpr void Set(uint16_t vr, VR_Kind k) { kind[(vr >> 8) - 'A'][(vr & 0xFF) - 'A'] = k; }
  constexpr VR_Kinds() {
    for (uint16_t vr : {DICOM_VR_US, DICOM_VR_SS}) Set(vr, VR_Kind::Words);
    for (uint16_t vr : {DICOM_VR_UL, DICOM_VR_SL, DICOM_VR_FL, DICOM_VR_AT}) Set(vr, VR_Kind::Longs);
    for (uint16_t vr : {DICOM_VR_FD, DICOM_VR_SV, DICOM_VR_UV}) Set(vr, VR_Kind::Quads);
    for (uint16_t vr : {DICOM_VR_LT, DICOM_VR_ST, DICOM_VR_UT, DICOM_VR_UR}) Set(vr, VR_Kind::One_Text);
    for (uint16_t vr : {DICOM_VR_AE, DICOM_VR_AS, DICOM_VR_CS, DICOM_VR_DA, DICOM_VR_DS, DICOM_VR_DT,
                        DICOM_VR_IS, DICOM_VR_LO, DICOM_VR_PN, DICOM_VR_SH, DICOM_VR_TM, DICOM_VR_UC,
                        DICOM_VR_UI})
      Set(vr, VR_Kind::Texts);
  }
};
constexpr VR_Kinds Kinds;

VR_Kind Kind_Of(uint16_t vr) {
  // Unsigned subtraction makes bytes below 'A' wrap to huge numbers, so one comparison rejects
  // both sides: code 0 and the lower-case 'Ia' both come out as Other.
  const unsigned a = static_cast<unsigned>(vr >> 8) - 'A', b = static_cast<unsigned>(vr & 0xFF) - 'A';
  return a < 26 && b < 26 ? Kinds.kind[a][b] : VR_Kind::Other;
}

}  // namespace

bool Dicom_VR_Is_Text(uint16_t vr) {
  const VR_Kind k = Kind_Of(vr);
  return k == VR_Kind::Texts || k == VR_Kind::One_Text;
}

const char* DICOM_VR_Str(uint16_t vr) {
  // Not a cache: answers, each valid for this thread's next three calls.
  thread_local char ring[4][3];
  thread_local int next = 0;
  char* out = ring[next];
  next = (next + 1) % 4;
  if (vr == 0) {
    out[0] = out[1] = '-';
  } else {
    const char a = static_cast<char>(vr >> 8), b = static_cast<char>(vr & 0xFF);
    out[0] = (a >= 0x20 && a < 0x7F) ? a : '?';
    out[1] = (b >= 0x20 && b < 0x7F) ? b : '?';
  }
  out[2] = 0;
  return out;
}

uint16_t DICOM_VR_Effective(const DICOM_List* node) {
  if (node == nullptr) return 0;
  // A VR read as UN stays UN here even if the dictionary knows better, which is why
  // DICOM_Is_Sequence tests for UN itself.
  return node->vr ? node->vr : node->vr_dict;
}

int DICOM_Is_Sequence(const DICOM_List* node) {
  if (node == nullptr) return 0;
  if (node->vr == DICOM_VR_SQ) return 1;
  return (node->vr == 0 || node->vr == DICOM_VR_UN) && node->vr_dict == DICOM_VR_SQ ? 1 : 0;
}

void DICOM_Value_Count(DICOM_List* node) {
  if (node == nullptr) return;
  // Both questions are defined above and inlined: the library binds its own
  // calls (built without semantic interposition).
  const uint16_t vr = DICOM_VR_Effective(node);
  // Asked before the length, because a sequence of undefined length has -1 there and would
  // otherwise count 0.
  if (DICOM_Is_Sequence(node)) {
    node->count = node->nb_items;
    return;
  }
  if (node->length <= 0) {
    node->count = 0;
    return;
  }
  const uint32_t len = static_cast<uint32_t>(node->length);
  // Division drops an incomplete last value: 7 bytes of US count 3.
  switch (Kind_Of(vr)) {
    case VR_Kind::Words: node->count = len / 2; return;
    case VR_Kind::Longs: node->count = len / 4; return;
    case VR_Kind::Quads: node->count = len / 8; return;
    case VR_Kind::Texts:
      if (node->data) {
        uint32_t c = 1;
        const uint8_t* p = node->data;
        const uint8_t* const end = node->data + len;
        // One value more than there are backslashes, empty ones included: "A\B\" counts 3. After a
        // closing backslash p equals end, and the search over zero bytes ends the loop.
        while ((p = static_cast<const uint8_t*>(std::memchr(p, '\\', static_cast<std::size_t>(end - p)))) != nullptr) {
          ++c;
          ++p;
        }
        node->count = c;
        return;
      }
      break;
    case VR_Kind::One_Text: case VR_Kind::Other: break;
  }
  // Single texts, byte data and texts whose value is not loaded count as one value.
  node->count = 1;
}
