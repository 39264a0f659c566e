// Steps the 1D and 2D databases share: the confirmation before an edited
// tree is wiped, a rebuild's hold on the region and on broadcasting, and its
// progress run.
#pragma once

#include <cstdint>

#include "support/utilcore/messages.h"

// [any thread] False for a trace level (11 to 19) the trace setting drops:
// dumps are not walked for nothing.
bool Database_Level_Shown(int level);

// [gui thread] Asks "Update DB Confirmation"; true only for "Go ahead".
bool Database_Confirm_Wipe();

// [gui thread] Runs the wait installed with Database_2D_Wait_Install
// (database.h); nothing without one.
void Database_2D_Wait();

// A rebuild's bracket: enters "Critical_Region", holds redraws, then updates.
// Release (or the end of the scope) leaves the region, then releases updates
// and redraws, so the pump sees the batch once.
class Broadcast_Batch {
 public:
  explicit Broadcast_Batch(const char* name);
  ~Broadcast_Batch() { Release(); }
  Broadcast_Batch(const Broadcast_Batch&) = delete;
  Broadcast_Batch& operator=(const Broadcast_Batch&) = delete;
  // False when the region timed out (reported): do not rebuild.
  explicit operator bool() const { return held_; }
  void Release();

 private:
  const char* name_;
  bool held_ = false;
};

// A progress run of the main progress strip, ended with the scope.
class Progress_Run {
 public:
  explicit Progress_Run(int steps);
  ~Progress_Run();
  Progress_Run(const Progress_Run&) = delete;
  Progress_Run& operator=(const Progress_Run&) = delete;
};

// [gui thread] Update_A (or, `deferred`, Update_B) of `object` and of every
// node below it, pre-order. Nothing for NULL.
template <class Node>
void Database_Update_Walk(std::uint64_t mask, Node* object, bool deferred) {
  if (object == nullptr) return;
  if (deferred) {
    object->Update_B(mask);
  } else {
    object->Update_A(mask);
  }
  for (int i = 0; i < object->Child_Get_Nb(); ++i) Database_Update_Walk(mask, object->Child_At(i), deferred);
}

// [gui thread] The dump of a tree at `level`: `empty` when there is no root
// or it has no child, else the root's own dump.
template <class Node>
void Database_Dump(Node* root, int level, const char* empty) {
  if (!Database_Level_Shown(level)) return;
  if (root == nullptr || root->Child_Get_Nb() == 0) {
    Error_Fct(hwnd, level, "%s", empty);
    return;
  }
  root->Stool(level, 0, 1);
}
