// Per-window state words of the 1D, 2D and 3D objects (Flag; for 2D objects
// also Redraw, Update_A and Update_B): their fixed bits, the mode byte that
// says which objects a test or change reaches, and the one worker all three
// families share.
//
// A mode byte combines 0x10 (the object), 0x20 (its subtree; each child with
// (mode & 0x0F) | 0x30) and 0x40 (its parents; the parent with
// (mode & 0x0F) | 0x50) with the filters 0x01 selected, 0x02 visible and
// 0x04 current: an object that fails a filter is skipped with everything
// reached through it. A window argument is a window, NULL (every window of
// $WINDOW_PT), WINDOW_CODE_CURRENT or WINDOW_CODE_NONE (slot 0; filters then
// look at every slot).
//
// Threads: the words have no lock; changes happen on the GUI thread or
// inside "Critical_Region".
#pragma once

#include <atomic>
#include <cstdint>

#include "core/model/window_record.h"

// Flag-word bits fixed by the model.
inline constexpr std::uint64_t FLAG_EXPAND_ALL = 0x1;
inline constexpr std::uint64_t FLAG_EXPAND_LOOP = 0x2;
inline constexpr std::uint64_t FLAG_EXPAND_ONE = 0x4;
inline constexpr std::uint64_t FLAG_EXPAND_MASK = 0xF;  // expansion state: 0 collapsed
inline constexpr std::uint64_t FLAG_CURRENT = 0x100;
inline constexpr std::uint64_t FLAG_SELECTED = 0x200;
inline constexpr std::uint64_t FLAG_VISIBLE = 0x400;
inline constexpr std::uint64_t FLAG_HIGHLIGHT_RED = 0x1000;
inline constexpr std::uint64_t FLAG_HIGHLIGHT_GREEN = 0x2000;
inline constexpr std::uint64_t FLAG_HIGHLIGHT_BLUE = 0x4000;
inline constexpr std::uint64_t FLAG_HIGHLIGHT_MASK = 0x7000;
inline constexpr std::uint64_t FLAG_CURRENT_PATH = 0x3100;  // current path of the current window (yellow)
inline constexpr std::uint64_t FLAG_TAG_CHANGED = 0x20000;
inline constexpr std::uint64_t FLAG_TAG_CHANGED_B = 0x40000;
inline constexpr std::uint64_t FLAG_TAG_CONTOURS = 0x200000;  // cleared when contours are recomputed
inline constexpr std::uint64_t FLAG_EDITED = 0x10000000;      // edited by hand (set with mode 0x50)

// Mode byte.
inline constexpr std::uint8_t FLAG_MODE_SELF = 0x10;
inline constexpr std::uint8_t FLAG_MODE_SUBTREE = 0x20;
inline constexpr std::uint8_t FLAG_MODE_PARENTS = 0x40;
inline constexpr std::uint8_t FLAG_FILTER_SELECTED = 0x01;
inline constexpr std::uint8_t FLAG_FILTER_VISIBLE = 0x02;
inline constexpr std::uint8_t FLAG_FILTER_CURRENT = 0x04;
inline constexpr std::uint8_t FLAG_FILTER_MASK = 0x07;

// Kinds of word.
enum Flag_Word_Kind : int {
  WORD_REDRAW = 1,
  WORD_UPDATE_A = 2,
  WORD_UPDATE_B = 3,
  WORD_FLAG = 4,
};

// Changes.
enum Flag_Word_Op : int {
  WORD_SET_ON = 1,
  WORD_SET_OFF = 2,
  WORD_TOGGLE = 3,
};

// One resolved window: the slot written and read, and whether filters look
// at every slot (no window) instead of that one.
struct Flag_Slot {
  int slot = 0;
  bool filter_any = false;
};

// [any thread] Resolves a window argument into the slots to visit, in order;
// answers how many (0 to 10) were written into `out`.
int Flag_Slots_Resolve(const Vorlan_Window* window, Flag_Slot out[WINDOW_SLOTS]);

// The shared worker. `Node` provides:
//   std::uint64_t* Words(int kind)  the ten words of that kind, NULL when absent
//   Node* Parent_Get_Pt()
//   int Child_Get_Nb()
//   Node* Child_At(int i)           child i, 0 <= i < Child_Get_Nb()
template <class Node>
struct Flag_Words {
  // [gui thread or inside "Critical_Region"] The bits of `mask` found set
  // in the words reached.
  static std::uint64_t Test(Node* node, int kind, std::uint8_t mode, const Vorlan_Window* window,
                            std::uint64_t mask) {
    Flag_Slot slots[WINDOW_SLOTS];
    const int n = Flag_Slots_Resolve(window, slots);
    std::uint64_t found = 0;
    for (int i = 0; i < n && mask != 0; ++i) found |= Test_One(node, kind, mode, slots[i], mask);
    return found;
  }
  // [gui thread or inside "Critical_Region"] Applies `op` to the words reached.
  static void Change(Node* node, int kind, int op, std::uint8_t mode, const Vorlan_Window* window,
                     std::uint64_t mask) {
    Flag_Slot slots[WINDOW_SLOTS];
    const int n = Flag_Slots_Resolve(window, slots);
    for (int i = 0; i < n; ++i) Change_One(node, kind, op, mode, slots[i], mask);
  }

  static bool Passes(Node* node, std::uint8_t mode, const Flag_Slot& s) {
    const std::uint8_t filters = mode & FLAG_FILTER_MASK;
    if (filters == 0) return true;
    const std::uint64_t* flags = node->Words(WORD_FLAG);
    if (flags == nullptr) return false;
    std::uint64_t word = Load(flags[s.slot]);
    if (s.filter_any) {
      word = 0;
      for (int i = 0; i < WINDOW_SLOTS; ++i) word |= Load(flags[i]);
    }
    if ((filters & FLAG_FILTER_SELECTED) != 0 && (word & FLAG_SELECTED) == 0) return false;
    if ((filters & FLAG_FILTER_VISIBLE) != 0 && (word & FLAG_VISIBLE) == 0) return false;
    if ((filters & FLAG_FILTER_CURRENT) != 0 && (word & FLAG_CURRENT) == 0) return false;
    return true;
  }

 private:
  static std::uint64_t Load(const std::uint64_t& word) {
    return std::atomic_ref<std::uint64_t>(const_cast<std::uint64_t&>(word)).load(std::memory_order_relaxed);
  }
  static std::uint64_t Test_One(Node* node, int kind, std::uint8_t mode, const Flag_Slot& s, std::uint64_t mask) {
    if (node == nullptr || !Passes(node, mode, s)) return 0;
    std::uint64_t found = 0;
    if ((mode & FLAG_MODE_SELF) != 0) {
      const std::uint64_t* words = node->Words(kind);
      if (words != nullptr) found |= Load(words[s.slot]) & mask;
    }
    const std::uint8_t filters = mode & 0x0F;
    if ((mode & FLAG_MODE_PARENTS) != 0) {
      Node* parent = node->Parent_Get_Pt();
      if (parent != nullptr) found |= Test_One(parent, kind, filters | 0x50, s, mask);
    }
    if ((mode & FLAG_MODE_SUBTREE) != 0) {
      const int count = node->Child_Get_Nb();
      for (int i = 0; i < count; ++i) found |= Test_One(node->Child_At(i), kind, filters | 0x30, s, mask);
    }
    return found;
  }

  static void Change_One(Node* node, int kind, int op, std::uint8_t mode, const Flag_Slot& s, std::uint64_t mask) {
    if (node == nullptr || !Passes(node, mode, s)) return;
    if ((mode & FLAG_MODE_SELF) != 0) {
      std::uint64_t* words = node->Words(kind);
      if (words != nullptr) {
        // A mode's worker marks redraw and update bits while the GUI thread
        // clears others of the same word: a plain read-modify-write of one
        // could undo the other's change.
        std::atomic_ref<std::uint64_t> w(words[s.slot]);
        if (op == WORD_SET_ON) w.fetch_or(mask, std::memory_order_relaxed);
        else if (op == WORD_SET_OFF) w.fetch_and(~mask, std::memory_order_relaxed);
        else if (op == WORD_TOGGLE) w.fetch_xor(mask, std::memory_order_relaxed);
      }
    }
    const std::uint8_t filters = mode & 0x0F;
    if ((mode & FLAG_MODE_PARENTS) != 0) {
      Node* parent = node->Parent_Get_Pt();
      if (parent != nullptr) Change_One(parent, kind, op, filters | 0x50, s, mask);
    }
    if ((mode & FLAG_MODE_SUBTREE) != 0) {
      const int count = node->Child_Get_Nb();
      for (int i = 0; i < count; ++i) Change_One(node->Child_At(i), kind, op, filters | 0x30, s, mask);
    }
  }
};
