// The sort of a 2D node's children after files are added: the order of the
// exchange sort (core/model/tree_common.h) without its n² comparisons when
// that order is certain.
#pragma once

#include <cstdlib>
#include <cstring>

#include "core/model/tree_common.h"

class Vorlan_2D;

// [owner's thread] The order Tree_Exchange_Sort gives. `before(a, b)`
// answers true only when a sorts strictly before b by a key that orders
// transitively (so that a run of such steps orders every pair of the run,
// both ways round, as Compare does). When every neighbour is so ordered,
// only one order sorts the children, and any sort finds it: a run already
// in that order stays, and each child after the run (the ones just added)
// goes to the place a binary search finds, when it is strictly ordered
// against both its new neighbours. Anything else (ties, keys that do not
// chain) gets the exchange sort of the whole array.
// `known` children at the front are taken as already so ordered (the count
// this answered last time, when nothing has changed since). Answers the
// count of children now known to be in that strict order: `count`, or 0
// after the exchange sort.
template <class Node, class Before>
int Tree_Sort(Node** children, int count, int known, Before before) {
  if (count < 2) return count;
  int run = known > 1 ? (known < count ? known - 1 : count - 1) : 0;
  while (run + 1 < count && before(children[run], children[run + 1])) ++run;
  if (run + 1 >= count) return count;
  // The exchange sort is not stable: when a later child cannot be placed,
  // it must see the children in the order they came, so with more than one
  // to place that order is kept aside first.
  Node** came = nullptr;
  if (run + 2 < count) {
    came = static_cast<Node**>(std::malloc(sizeof(Node*) * std::size_t(count)));
    if (came == nullptr) {
      Tree_Exchange_Sort(children, count);
      return 0;
    }
    std::memcpy(came, children, sizeof(Node*) * std::size_t(count));
  }
  for (int next = run + 1; next < count; ++next) {
    Node* child = children[next];
    int lo = 0, hi = next;  // the first of the ordered run `child` does not follow
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (before(children[mid], child)) lo = mid + 1;
      else hi = mid;
    }
    const bool after_left = lo == 0 || before(children[lo - 1], child);
    const bool before_right = lo == next || before(child, children[lo]);
    if (!after_left || !before_right) {
      if (came != nullptr) std::memcpy(children, came, sizeof(Node*) * std::size_t(count));
      std::free(came);
      Tree_Exchange_Sort(children, count);
      return 0;
    }
    std::memmove(children + lo + 1, children + lo, sizeof(Node*) * std::size_t(next - lo));
    children[lo] = child;
  }
  std::free(came);
  return count;
}

// [any thread] True only when `a` sorts strictly before `b` (Compare below
// 0 one way, above 0 the other) at a level that orders transitively: two
// nodes that are not frame objects by their sort keys; two frames by record
// presence, time number, slice number or positions more than 0.02 apart
// (twice Compare's tolerance). False when unsure, and for a frame beside a
// node that is not one.
[[nodiscard]] bool Tree_2D_Sorts_Before(Vorlan_2D* a, Vorlan_2D* b);
