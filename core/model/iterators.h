// Iterators: named slots (1 to 255) in which a caller walks a data tree depth
// first for the objects of a class, or the list of image windows, one object
// per call. The walk keeps an explicit stack per slot, so it can pause and
// resume and many walks (nested ones too) can be open at once.
//
// Usage: s = Iterator_Init(name, start); if s != 0, call one walk until it
// answers NULL, then Iterator_End(s) (also after an early stop).
//
// A class argument above 0xFFFF is Class_A << 16 | Class_B (a Class_B of
// 0xFFFF matches any); otherwise it is a Class_A alone. The filter byte
// skips an object with its subtree unless its Flag word in the window has
// 0x01 FLAG_SELECTED, 0x02 FLAG_VISIBLE, 0x04 FLAG_CURRENT; 0x08 (2D) skips
// frames of colour records. The window is a Vorlan_Window, NULL (the bit in
// any window) or WINDOW_CODE_NONE (slot 0).
//
// Threads: "Iterator_Critical_Region" guards only the slot table (taken
// inside "Critical_Region", never around it). A walk takes no lock: its
// caller keeps the tree stable (GUI thread or "Critical_Region"); a slot
// belongs to one thread. Objects may not be removed during a walk.
#pragma once

#include <cstdint>

#include "core/model/critical_region.h"
#include "core/model/window_record.h"
#include "core/model/vorlan_base.h"

class Vorlan_1D;
class Vorlan_2D;

inline constexpr int ITERATOR_SLOTS = 255;
inline constexpr int ITERATOR_DEPTH = 256;     // stack entries: 255 levels below the start
inline constexpr int ITERATOR_NAME_MAX = 254;  // characters kept of a name

// Filter bit of the 2D walk: skip the frames of grey-level records (other
// objects and frames of colour records pass).
inline constexpr std::uint8_t ITERATOR_FILTER_COLOUR = 0x08;
// Iterator_Window mode bit: skip windows that are off.
inline constexpr std::uint8_t ITERATOR_WINDOW_ON = 0x02;

// [gui thread, start-up] Opens "Iterator_Critical_Region".
void Iterator_Create();
// [gui thread, shutdown] Closes it; reports the slots left open.
void Iterator_Cleanup();
// [any thread] Enter / leave "Iterator_Critical_Region" (× 1,000 ms of
// $COMPUTER_TIMEOUT). Enter answers 0 after a reported time-out, nothing held.
[[nodiscard]] int Iterator_Access_Init(const char* name);
int Iterator_Access_End(const char* name);
// The region itself.
Core_Region& Iterator_Region();

// [any thread] The lowest free slot, its walk reset: each family's stack
// starts at its database root, or, for the family of `start` (by magic), at
// `start`. 0 when no slot is free (reported with a listing of the slots) or
// the region timed out.
std::uint16_t Iterator_Init(const char* name, Vorlan* start);
// [any thread] Frees the slot (its name becomes "---"). Out-of-range or free
// slots are refused with a warning.
void Iterator_End(std::uint16_t slot);

// [slot's thread] The next 2D object of the class, in pre-order; the
// children of a match are not searched. Locked objects are skipped with
// their subtree. NULL at the end.
Vorlan_2D* Iterator_Class_2D(std::uint16_t slot, std::uint32_t class_id, const Vorlan_Window* window,
                             std::uint8_t filter);
// [slot's thread] The same walk over the 1D tree; locked objects are not
// skipped and there is no filter bit 0x08.
Vorlan_1D* Iterator_Class_1D(std::uint16_t slot, std::uint32_t class_id, const Vorlan_Window* window,
                             std::uint8_t filter);
// [any thread] The in-use mark of a slot (0 when free or out of range) and
// its name copied into `out` (empty before first use, "---" once closed).
std::uint32_t Iterator_Mark_Get(std::uint16_t slot);
void Iterator_Name_Get(std::uint16_t slot, char* out, unsigned size);

// How the 2D walk tells a frame of a colour record (filter 0x08); installed
// by the frame's code. While none is installed no frame counts as colour.
using Iterator_Colour_Fct = bool (*)(const Vorlan_2D* frame);
// [gui thread, start-up]
void Iterator_Colour_Test_Set(Iterator_Colour_Fct test);

// [slot's thread] The next window of $WINDOW_PT (mode 0x02: only windows that
// are on); NULL at the end.
Vorlan_Window* Iterator_Window(std::uint16_t slot, std::uint8_t mode);

// ---- what the 1D and 3D families build their walks on ----------------------

// Family of a walk stack.
enum Iterator_Family : int {
  ITERATOR_1D = 0,
  ITERATOR_2D = 1,
  ITERATOR_3D = 2,
};

// One slot's walk state for one family. The object stack holds the base
// records (Vorlan*) of the objects; entry 0 is the start object, NULL when
// the family's root was not known at Iterator_Init.
struct Iterator_Stack {
  const char* name;             // the slot's name
  int* depth;                   // shared by the three families of a slot
  std::uint32_t* child_index;   // ITERATOR_DEPTH entries, shared likewise
  Vorlan** objects;             // ITERATOR_DEPTH entries of this family
};

// [slot's thread] The stack of an open slot; false (reported) for a slot
// that is out of range or not open.
bool Iterator_Stack_Get(std::uint16_t slot, Iterator_Family family, Iterator_Stack* out);

// [any thread] True when the object's Class_A / Class_B match the class argument.
inline bool Iterator_Class_Match(const Vorlan* object, std::uint32_t class_id) {
  if (class_id > 0xFFFF) {
    const std::uint16_t a = std::uint16_t(class_id >> 16), b = std::uint16_t(class_id & 0xFFFF);
    return object->Class_A_Get() == a && (b == 0xFFFF || object->Class_B_Get() == b);
  }
  return object->Class_A_Get() == class_id;
}

// The walk shared by the families. `Node` derives from Vorlan and provides
// Child_Get_Nb() and Child_At(i). `skip(Node*)` answers true for a child to
// pass over with its subtree; `check(Node*)` runs the family's pointer and
// magic check (warnings only). Depth is bound-checked: a node whose children
// would go past the stack is reported and treated as a leaf.
template <class Node, class Skip, class Check>
Node* Iterator_Walk(Iterator_Stack& s, std::uint32_t class_id, Skip skip, Check check);

// [any thread] Reports a walk that reached the stack's depth.
void Iterator_Depth_Report(const char* name);

template <class Node, class Skip, class Check>
Node* Iterator_Walk(Iterator_Stack& s, std::uint32_t class_id, Skip skip, Check check) {
  int& depth = *s.depth;
  if (depth < 0 || depth >= ITERATOR_DEPTH || s.objects[depth] == nullptr) return nullptr;
  if (Iterator_Class_Match(s.objects[0], class_id)) {
    Vorlan* found = s.objects[depth];
    if (depth + 1 < ITERATOR_DEPTH) {
      ++depth;
      s.objects[depth] = nullptr;
    } else {
      s.objects[depth] = nullptr;
    }
    return static_cast<Node*>(found);
  }
  for (;;) {
    Node* o = static_cast<Node*>(s.objects[depth]);
    std::uint32_t& i = s.child_index[depth];
    if (o == nullptr) return nullptr;
    if (int(i) >= o->Child_Get_Nb()) {
      if (depth == 0) return nullptr;
      i = 0;
      s.objects[depth] = nullptr;
      --depth;
      ++s.child_index[depth];
      continue;
    }
    Node* c = o->Child_At(int(i));
    if (c == nullptr) {
      check(c);
      ++i;
      continue;
    }
    if (skip(c)) {
      ++i;
      continue;
    }
    check(c);
    if (Iterator_Class_Match(c, class_id)) {
      ++i;
      return c;
    }
    if (c->Child_Get_Nb() > 0) {
      if (depth + 1 >= ITERATOR_DEPTH) {
        Iterator_Depth_Report(s.name);
        ++i;
        continue;
      }
      ++depth;
      s.objects[depth] = c;
      s.child_index[depth] = 0;
      continue;
    }
    ++i;
  }
}
