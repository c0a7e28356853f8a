// The pre-order walk over the topics below a node: a topic, its subtopics,
// then its next sibling; the node itself is not visited. Each level's place
// is kept on a vector, so a deep tree costs heap, not stack.
#pragma once

#include <vector>

#include "common/project/tree_store.h"

// Calls visit(node) for each topic below root until visit returns false.
template <typename Visit>
void WalkTopicNodes(TreeNode* root, Visit visit) {
  std::vector<TreeNode*> parents;
  TreeNode* node = root->firstChild;
  while (node != nullptr) {
    if (!visit(node)) return;
    if (node->firstChild != nullptr) {
      parents.push_back(node);
      node = node->firstChild;
      continue;
    }
    while (node->next == nullptr && !parents.empty()) {
      node = parents.back();
      parents.pop_back();
    }
    node = node->next;
  }
}
