// Heading numbers as the print file gives them: 1, 1.2, 1.2.3 ... down to a
// numbering depth, each sibling position shown by its first two digits.
#pragma once

#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/project/tree_store.h"

// A sibling position as shown in a number: its first two digits.
inline std::string PositionText(std::size_t position) {
  return std::to_string(position).substr(0, 2);
}

// Walks the topics below root in pre-order and calls visit(node, entry) with
// each topic's numbering entry ("" below depth), or visit(node, entry, level)
// when visit takes the topic's level too (1 directly below root). The walk
// ends when visit returns false. Each level's place is kept on a vector, so a deep tree costs
// heap, not stack.
template <typename Visit>
void WalkNumberedTopics(TreeNode* root, int depth, Visit visit) {
  struct Place {
    TreeNode* node;
    std::size_t position;
    std::string prefix;
    int level;
  };
  std::vector<Place> parents;
  Place at{root->firstChild, 1, std::string(), 1};
  while (at.node != nullptr) {
    std::string entry;
    if (at.level <= depth) entry = at.prefix + PositionText(at.position) + ' ';
    if constexpr (std::is_invocable_v<Visit, TreeNode*, const std::string&, int>) {
      if (!visit(at.node, entry, at.level)) return;
    } else {
      if (!visit(at.node, entry)) return;
    }
    if (at.node->firstChild != nullptr) {
      std::string prefix = at.prefix;
      if (at.level <= depth) prefix += PositionText(at.position) + '.';
      parents.push_back(std::move(at));
      at = Place{parents.back().node->firstChild, 1, std::move(prefix), parents.back().level + 1};
      continue;
    }
    while (at.node->next == nullptr && !parents.empty()) {
      at = std::move(parents.back());
      parents.pop_back();
    }
    at.node = at.node->next;
    ++at.position;
  }
}
