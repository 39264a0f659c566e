// The sort of a 2D node's children after files are added: the order of the
// exchange sort (core/model/tree_common.h) without its n² comparisons when
// that order is certain.
#pragma once

#include "core/model/tree_common.h"

class Vorlan_2D;

// [owner's thread] The order Tree_Exchange_Sort gives. `before(a, b)`
// answers true only when a sorts strictly before b by a key that orders
// transitively (so that a run of such steps orders every pair of the run,
// both ways round, as Compare does). When every neighbour is so ordered,
// only one order sorts the children, and any sort finds it: a run already
// in that order stays, and a run in order but for its last child (the one
// just added) takes that child at the place a binary search finds.
// Anything else (ties, keys that do not chain) gets the exchange sort.
template <class Node, class Before>
void Tree_Sort(Node** children, int count, Before before) {
  int run = 0;
  while (run + 1 < count && before(children[run], children[run + 1])) ++run;
  if (run + 1 >= count) return;
  if (run + 2 == count) {
    Node* last = children[count - 1];
    int lo = 0, hi = count - 1;  // the first child `last` does not follow
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (before(children[mid], last)) lo = mid + 1;
      else hi = mid;
    }
    const bool after_left = lo == 0 || before(children[lo - 1], last);
    const bool before_right = lo == count - 1 || before(last, children[lo]);
    if (after_left && before_right) {
      for (int k = count - 1; k > lo; --k) children[k] = children[k - 1];
      children[lo] = last;
      return;
    }
  }
  Tree_Exchange_Sort(children, count);
}

// [any thread] True only when `a` sorts strictly before `b` (Compare below
// 0 one way, above 0 the other) at a level that orders transitively: two
// nodes that are not frame objects by their sort keys; two frames by record
// presence, time number, slice number or positions more than 0.02 apart
// (twice Compare's tolerance). False when unsure, and for a frame beside a
// node that is not one.
[[nodiscard]] bool Tree_2D_Sorts_Before(Vorlan_2D* a, Vorlan_2D* b);
