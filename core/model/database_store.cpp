// The 2D database's storage: one per process.
#include "core/model/database_store.h"

#include <utility>
#include <vector>

#include "core/model/file_2d.h"
#include "core/model/iterators.h"
#include "core/model/tree_2d.h"

Database_2D_Store& Model_2D_Store() {
  static Database_2D_Store store;
  return store;
}

Vorlan_2D* Model_2D_Node_At(const Vorlan_2D* at) {
  Vorlan_2D* root = Model_2D_Store().root;
  if (at == nullptr || root == nullptr) return nullptr;
  std::vector<std::pair<Vorlan_2D*, int>> open{{root, 0}};
  while (!open.empty()) {
    const auto [node, depth] = open.back();
    open.pop_back();
    if (node == at) return node;
    // The root is at depth 0, so nodes at depth ITERATOR_DEPTH - 1 are still compared but their
    // children are not.
    if (depth + 1 >= ITERATOR_DEPTH) continue;
    // Pushed last to first, so child 0 is popped first and its subtree is searched before child 1.
    for (int i = node->Child_Get_Nb() - 1; i >= 0; --i)
      if (Vorlan_2D* child = node->Child_At(i)) open.emplace_back(child, depth + 1);
  }
  return nullptr;
}
