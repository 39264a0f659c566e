// Iterator slots, their region, the 2D walk and the window walk.
#include "core/model/iterators.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "core/model/database_store.h"
#include "core/model/model_texts.h"
#include "core/model/model_variables.h"
#include "core/model/tree_2d.h"
#include "support/utilcore/messages.h"

// The 1D root as the base record of the 1D tree (iterators_1d.cpp).
Vorlan* Iterator_Root_1D();

namespace {

// One open iterator. The three tree families have separate object stacks but share depth and
// child_index, so a slot can follow only one tree at a time. The window walk has its own index and
// does not disturb a tree walk.
struct Slot {
  std::uint32_t mark = 0;  // 0 free
  char name[ITERATOR_NAME_MAX + 1] = "";
  int depth = 0;
  std::uint32_t window_index = 0;
  std::uint32_t child_index[ITERATOR_DEPTH] = {};
  Vorlan* objects[3][ITERATOR_DEPTH] = {};
};

// Index 0 is "no slot" and never used.
Slot slots[ITERATOR_SLOTS + 1];
std::uint32_t serial = 0;  // guarded by the region

// Atomic because walks read it without entering the region.
std::atomic<Iterator_Colour_Fct> colour_test{nullptr};


std::uint32_t Next_Serial() {
  // 0 marks a free slot, so the counter skips it when it wraps.
  if (++serial == 0) serial = 1;
  return serial;
}

// A slot's name, cut to what the slot keeps. Copied, not printed: every
// change broadcast of every read line opens and ends an iterator.
void Name_Copy(char (&to)[ITERATOR_NAME_MAX + 1], const char* name) {
  const std::size_t n = strnlen(name, ITERATOR_NAME_MAX);
  std::memcpy(to, name, n);
  to[n] = '\0';
}

// Reads the mark without the region, which suits a caller asking about a slot it opened itself and
// has not yet ended.
bool Slot_Open(std::uint16_t slot) { return slot >= 1 && slot <= ITERATOR_SLOTS && slots[slot].mark != 0; }

Vorlan* Root_2D() {
  Vorlan_2D* root = Model_2D_Store().root;
  return root != nullptr ? static_cast<Vorlan*>(root) : nullptr;
}

// Filters 0x01, 0x02, 0x04 on an object's Flag word in the window.
template <class Node>
bool Fails_Filter(Node* node, const Vorlan_Window* window, std::uint8_t filter) {
  // Bit k of the filter asks for bits[k], and the object must have every flag asked for. Filter
  // 0x05 passes only objects that are both selected and current in the window.
  static constexpr std::uint64_t bits[3] = {FLAG_SELECTED, FLAG_VISIBLE, FLAG_CURRENT};
  for (int k = 0; k < 3; ++k) {
    if ((filter & (1u << k)) != 0 &&
        node->Flag_Get_Bit(FLAG_MODE_SELF, const_cast<Vorlan_Window*>(window), bits[k]) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

Core_Region& Iterator_Region() {
  // Built on first use, so it does not depend on the order in which globals of different sources
  // are initialised.
  static Core_Region region(Core_Region::Texts{
      "Iterator_Critical_Region",
      "Iterator Critical Region Deadlock (%s /vs/ %s)",
      "Iterator Critical Region Failed (%s/vs/%s)",
      "ERROR: called Iterator_Access_End(%s) while not in a critical section!",
      1000,
  });
  return region;
}

void Iterator_Create() { Iterator_Region().Create(); }

int Iterator_Access_Init(const char* name) { return Iterator_Region().Enter(name); }
int Iterator_Access_End(const char* name) { return Iterator_Region().Leave(name); }

void Iterator_Cleanup() {
  Error_Fct(hwnd, Level_Trace, model_texts::In_Iterator_Cleanup);
  int open = 0;
  {
    // The guard's block ends before the region is cleaned up, so the region is not torn down while
    // this function is inside it. Open slots are counted and named, not closed.
    Region_Guard guard(Iterator_Region(), "Iterator_Cleanup");
    for (int i = 1; i <= ITERATOR_SLOTS; ++i) {
      if (slots[i].mark == 0) continue;
      ++open;
      Error_Fct(hwnd, Level_Warning, model_texts::Open_Iterator, slots[i].name);
    }
  }
  Iterator_Region().Cleanup();
  if (open == 0) Error_Fct(hwnd, Level_Trace, model_texts::Iterator_Cleanup_All_Iterators_Are_Closed);
}

// Claims a slot inside the region, then resets it outside. Returns 0 when the region cannot be
// entered or all slots are taken, so callers test for 0 before walking. Any other result must be
// given back with Iterator_End.
std::uint16_t Iterator_Init(const char* name, Vorlan* start) {
  const char* shown = name != nullptr ? name : "---";
  if (Iterator_Access_Init(shown) == 0) return 0;
  std::uint16_t found = 0;
  for (int i = 1; i <= ITERATOR_SLOTS && found == 0; ++i) {
    if (slots[i].mark != 0) continue;
    found = std::uint16_t(i);
    // A non-zero mark is what reserves the slot, so it is set before the region is left.
    slots[i].mark = Next_Serial();
    Name_Copy(slots[i].name, shown);
  }
  if (found == 0) {
    Error_Fct(hwnd, Level_Error, model_texts::No_More_Free_Iterator_Slots_For, shown);
    // Lists the names of all holders, which shows who keeps slots open.
    for (int i = 1; i <= ITERATOR_SLOTS; ++i) Error_Fct(hwnd, Level_Trace, model_texts::Iterator, i, slots[i].name);
  }
  Iterator_Access_End(shown);
  if (found == 0) return 0;

  // The slot is ours alone from here on: reset its walk. A walk writes a
  // level before it reads it and clears each level it leaves, so only the
  // levels up to where the last walk stopped can hold anything: those are
  // cleared, not the 7 KB of the whole stack (slots open by the thousand
  // during a read).
  Slot& s = slots[found];
  // Must be computed before depth is reset. A walk that stopped at depth 3 clears levels 0 to 3. A
  // negative depth does not tell how deep the walk went, so the whole stack is cleared.
  const std::size_t used = std::size_t(s.depth < 0 ? ITERATOR_DEPTH - 1 : std::min(s.depth, ITERATOR_DEPTH - 1)) + 1;
  s.window_index = 0;
  s.depth = 0;
  std::memset(s.child_index, 0, used * sizeof s.child_index[0]);
  for (auto& family : s.objects) std::memset(family, 0, used * sizeof family[0]);
  // The 1D and 2D walks begin at their roots by default. The 3D family has no default, so its
  // level 0 stays null unless a 3D start object is given.
  s.objects[ITERATOR_1D][0] = Iterator_Root_1D();
  s.objects[ITERATOR_2D][0] = Root_2D();
  if (start != nullptr) {
    // A start object replaces the beginning of its own family only. One of unknown class is warned
    // about, but the slot is still open with the default roots and must be ended.
    switch (start->Class_Magic_Get()) {
      case MAGIC_1D:
        s.objects[ITERATOR_1D][0] = start;
        break;
      case MAGIC_2D:
        s.objects[ITERATOR_2D][0] = start;
        break;
      case MAGIC_3D:
        s.objects[ITERATOR_3D][0] = start;
        break;
      default:
        Error_Fct(hwnd, Level_Warning, model_texts::Iterator_Init_Start_Object_Of_Unknown_Class, shown,
                  unsigned(start->Class_Magic_Get()));
        break;
    }
  }
  return found;
}

// Call once for each slot opened: after that the same number may be handed to another caller. If
// the region cannot be entered, the slot stays open.
void Iterator_End(std::uint16_t slot) {
  if (slot < 1 || slot > ITERATOR_SLOTS) {
    Error_Fct(hwnd, Level_Warning, model_texts::Iterator_End_Invalid_Iterator_Slot, int(slot));
    return;
  }
  if (Iterator_Access_Init("Iterator_End") == 0) return;
  if (slots[slot].mark == 0) {
    Error_Fct(hwnd, Level_Warning, model_texts::Iterator_End_Iterator_Slot_Is_Not_Open, int(slot));
  } else {
    // Only the mark and the name change. The depth is left standing because the next Iterator_Init
    // reads it to know how many levels to clear.
    slots[slot].mark = 0;
    Name_Copy(slots[slot].name, "---");
  }
  Iterator_Access_End("Iterator_End");
}

// The mark changes with every opening, so comparing it with one noted earlier tells whether the
// slot has been ended or reused since. 0 also stands for a bad number or a region that was not
// entered.
std::uint32_t Iterator_Mark_Get(std::uint16_t slot) {
  if (slot < 1 || slot > ITERATOR_SLOTS) return 0;
  Region_Guard guard(Iterator_Region(), "Iterator_Mark_Get");
  return guard ? slots[slot].mark : 0;
}

// Copies the name inside the region so that it cannot change halfway. The output is cut to size
// and terminated, and is empty on failure.
void Iterator_Name_Get(std::uint16_t slot, char* out, unsigned size) {
  if (out == nullptr || size == 0) return;
  out[0] = '\0';
  if (slot < 1 || slot > ITERATOR_SLOTS) return;
  Region_Guard guard(Iterator_Region(), "Iterator_Name_Get");
  if (guard) std::snprintf(out, size, "%s", slots[slot].name);
}

bool Iterator_Stack_Get(std::uint16_t slot, Iterator_Family family, Iterator_Stack* out) {
  if (out == nullptr || family < ITERATOR_1D || family > ITERATOR_3D) return false;
  if (!Slot_Open(slot)) {
    Error_Fct(hwnd, Level_Warning, model_texts::Iterator_Slot_Is_Not_Open, int(slot));
    return false;
  }
  Slot& s = slots[slot];
  *out = Iterator_Stack{s.name, &s.depth, s.child_index, s.objects[family]};
  return true;
}

void Iterator_Depth_Report(const char* name) {
  // Level 0 holds the start object, which leaves ITERATOR_DEPTH - 1 levels below it.
  Error_Fct(hwnd, Level_Warning, model_texts::Iterator_Tree_Deeper_Than_Levels_Branch,
            name != nullptr ? name : "---", ITERATOR_DEPTH - 1);
}

void Iterator_Colour_Test_Set(Iterator_Colour_Fct test) { colour_test.store(test); }

// Each call returns the next match and null once there is none or the slot is not open. The
// position lives in the slot, so class and filter may differ between calls.
Vorlan_2D* Iterator_Class_2D(std::uint16_t slot, std::uint32_t class_id, const Vorlan_Window* window,
                             std::uint8_t filter) {
  Iterator_Stack s;
  if (!Iterator_Stack_Get(slot, ITERATOR_2D, &s)) return nullptr;
  // Loaded once, so a single step uses one test even if another thread replaces it.
  const Iterator_Colour_Fct colour = colour_test.load();
  auto skip = [&](Vorlan_2D* c) {
    if (c->Lock_Get() != 0) return true;
    if ((filter & FLAG_FILTER_MASK) != 0 && Fails_Filter(c, window, filter)) return true;
    if ((filter & ITERATOR_FILTER_COLOUR) != 0 && c->Class_A_Get() == CLASS_2D_FRAME) {
      // Concerns frames alone; other classes pass this filter. With no test installed, every frame
      // is skipped.
      return colour == nullptr || !colour(c);
    }
    return false;
  };
  auto check = [&](Vorlan_2D* c) { VORLAN_CHECK(c, Vorlan_Family::Object_2D, s.name); };
  return Iterator_Walk<Vorlan_2D>(s, class_id, skip, check);
}

Vorlan_Window* Iterator_Window(std::uint16_t slot, std::uint8_t mode) {
  if (!Slot_Open(slot)) {
    Error_Fct(hwnd, Level_Warning, model_texts::Iterator_Slot_Is_Not_Open, int(slot));
    return nullptr;
  }
  Slot& s = slots[slot];
  const int count = Window_List_Count();
  while (int(s.window_index) < count) {
    // The index moves on before the window is examined, so skipped and null entries are not
    // visited again and the next call resumes behind the one returned.
    Vorlan_Window* w = Window_List_Get(int(s.window_index++));
    if (w == nullptr) continue;
    if ((mode & ITERATOR_WINDOW_ON) != 0 && Window_Record_Of(w)->State == 0) continue;
    return w;
  }
  // The count is read afresh on each call, so a finished walk goes on if windows have been
  // appended since.
  return nullptr;
}
