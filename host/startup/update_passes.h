// The host's two update passes: A (after every drained update word, with
// broadcasting held) and B (once the message queue is empty, for every word
// drained since the last idle moment).
//
// The host's own work in a pass is done by the windows, menus, databases and
// draw passes of other parts of the program through the hooks below; an
// unset hook skips its step.
#pragma once

#include <cstdint>

// What the passes call. `pass` is 0 for pass A, 1 for pass B.
struct Host_Update_Hooks {
  void (*layout_all)() = nullptr;                    // lay out every general window
  void (*move_floating)() = nullptr;                 // floating windows to their variables
  void (*rebuild_menus)(unsigned which) = nullptr;   // bit 0 File, 1 Undo, 2 Tools, 3 Modes
  void (*db2d_update)(std::uint64_t word, int pass) = nullptr;  // Database_2D_Update_A / _B
  void (*db3d_update)(std::uint64_t word) = nullptr;            // Database_3D_Update_A
  void (*clear_window_words)(int pass) = nullptr;    // every window's update word A or B
  // The update bits `bits` of the 2D root and its subtree, in every window.
  void (*clear_tree_words)(int pass, std::uint64_t bits) = nullptr;
};
// [gui thread] The update table of the running Host_Runtime (empty without
// one).
const Host_Update_Hooks& Main_Update_Hooks();

// [gui thread] Pass A: holds broadcasting, the host's own bits, every
// module's Update_A whose mask meets `word`, the clearing of window and tree
// words, then releases broadcasting.
void Main_Update_A(std::uint64_t word);
// The same with the table `hooks` in place of the runtime's (a test's).
void Main_Update_A(std::uint64_t word, const Host_Update_Hooks& hooks);

// [gui thread] Pass B: the 2D database, every module's Update_B, the
// clearing; no hold, no 3D step.
void Main_Update_B(std::uint64_t word);
void Main_Update_B(std::uint64_t word, const Host_Update_Hooks& hooks);
