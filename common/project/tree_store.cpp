/*
 * Keeps a tree of heap blocks linked through firstChild and next, with one cursor that holds a
 * copy of its node's data pointer and size. Nodes have no link upwards, so going back, unlinking,
 * moving and deleting first search from the root for the node that points at theirs. Unlinking and
 * freeing leave the cursor where it is, so a caller must move it off a node that is about to go.
 */
#include "common/project/tree_store.h"

#include <algorithm>
#include <new>
#include <tuple>
#include <utility>
#include <vector>

#include "common/host/heap.h"

namespace {

TreeNode* NewNode() {
  if (!HeapFits(sizeof(TreeNode))) return nullptr;
  void* block = HeapAlloc(sizeof(TreeNode));
  if (block == nullptr) return nullptr;
  return new (block) TreeNode{nullptr, nullptr, nullptr, 0};
}

void FreeNode(TreeNode* node) {
  HeapFree(node, sizeof(TreeNode));
}

// Frees node, its later siblings and everything below them. Seen as a binary
// tree (firstChild left, next right) this is the subtree at node; it is taken
// apart by rotations, so neither long sibling chains nor deep trees use stack.
void FreeChain(TreeNode* node) {
  // Each rotation hangs the first child in front of its parent. With A holding B and C, B comes
  // first and A keeps C; B is freed, then C comes before A in the same way, and A goes last,
  // followed by its own siblings.
  while (node != nullptr) {
    if (TreeNode* child = node->firstChild) {
      node->firstChild = child->next;
      child->next = node;
      node = child;
    } else {
      TreeNode* next = node->next;
      FreeBlock(node->data, node->size);
      FreeNode(node);
      node = next;
    }
  }
}

// Visits node, its later siblings and everything below them until visit
// returns true; returns that node or nil. The stack grows with the depth of
// the tree only, never with the number of siblings.
template <typename Visit>
TreeNode* FindInChain(TreeNode* start, Visit visit) {
  // The vector keeps its storage between calls; clear drops what an early return left in it. Calls
  // with the same Visit type share it, so visit must not start such a search itself.
  static std::vector<TreeNode*> pending;
  pending.clear();
  TreeNode* node = start;
  while (node != nullptr || !pending.empty()) {
    if (node == nullptr) {
      node = pending.back();
      pending.pop_back();
    }
    if (visit(node)) return node;
    if (node->firstChild != nullptr) {
      if (node->next != nullptr) pending.push_back(node->next);
      node = node->firstChild;
    } else {
      node = node->next;
    }
  }
  return nullptr;
}

void MoveCursor(TreeStore tree, TreeNode* node) {
  tree->current = node;
  tree->data = node->data;
  tree->size = node->size;
}

}  // namespace

TreeStoreHandle TreeCreate() {
  if (!HeapFits(sizeof(TreeCursor))) return nullptr;
  void* block = HeapAlloc(sizeof(TreeCursor));
  if (block == nullptr) return nullptr;
  TreeNode* root = NewNode();
  if (root == nullptr) {
    // No TreeCursor exists in the block yet for a handle to own, so it is given back by hand.
    HeapFree(block, sizeof(TreeCursor));
    return nullptr;
  }
  return TreeStoreHandle(new (block) TreeCursor{root, root, nullptr, 0});
}

void TreeClear(TreeStore tree) {
  if (tree == nullptr) return;
  if (tree->root->firstChild != nullptr) {
    FreeChain(tree->root->firstChild);
    tree->root->firstChild = nullptr;
  }
}

void TreeDisposer::operator()(TreeCursor* tree) const {
  if (tree == nullptr) return;
  // The order matters: TreeClear reads the root through the cursor, so the nodes go first, then
  // the root, then the cursor.
  TreeClear(tree);
  FreeNode(tree->root);
  HeapFree(tree, sizeof(TreeCursor));
}

bool TreeDispose(TreeStoreHandle& tree) {
  if (tree == nullptr || tree->root->firstChild != nullptr) return false;
  tree.reset();
  return true;
}

bool TreeAdd(TreeStore tree, TreeNode* node, bool asChild, const void* data, uint16_t size) {
  // Both allocations come before any link is changed, so a failure only has to give back what this
  // call took.
  auto* copy = static_cast<uint8_t*>(AllocCopy(data, size));
  if (copy == nullptr) return false;
  TreeNode* added = NewNode();
  if (added == nullptr) {
    FreeBlock(copy, size);
    return false;
  }
  // A sibling of the root would hang outside root->firstChild, where TreeClear and TreeLevel do
  // not look.
  if (node == tree->root && !asChild) {
    FreeNode(added);
    FreeBlock(copy, size);
    return false;
  }
  if (asChild) {
    // The new node goes in front of the children already there: adding A and then B as children
    // gives B, A.
    added->next = node->firstChild;
    node->firstChild = added;
  } else {
    added->next = node->next;
    node->next = added;
  }
  added->firstChild = nullptr;
  added->data = copy;
  added->size = size;
  return true;
}

TreeNode* TreeFindLinkOwner(TreeStore tree, TreeNode* node) {
  // A nil node has to stop here, since the test below would match any node that has no next or no
  // child.
  if (node == tree->root || node == nullptr) return nullptr;
  return FindInChain(tree->root,
                     [node](TreeNode* n) { return n->next == node || n->firstChild == node; });
}

bool TreeUnlink(TreeStore tree, TreeNode* node) {
  TreeNode* owner = TreeFindLinkOwner(tree, node);
  if (owner == nullptr) return false;
  if (owner->next == node) {
    owner->next = node->next;
  } else {
    owner->firstChild = node->next;
  }
  // TreeDelete relies on this: FreeChain also frees later siblings, so a next left in place would
  // take them along.
  node->next = nullptr;
  return true;
}

bool TreeDelete(TreeStore tree, TreeNode* node) {
  const bool linked = TreeUnlink(tree, node);
  // Freeing the root would leave the cursor without a tree.
  if (node == tree->root || node == nullptr) return linked;
  FreeChain(node);
  return linked;
}

bool TreeInSubtree(TreeStore /*tree*/, TreeNode* top, TreeNode* node) {
  if (top == node) return true;
  if (top == nullptr || top->firstChild == nullptr) return false;
  // Starting at the first child keeps top's own siblings out of the search.
  return FindInChain(top->firstChild, [node](TreeNode* n) { return n == node; }) != nullptr;
}

namespace {

// Walks node's children and everything below them in pre-order with their
// levels below node (1 for the children) until visit returns true; returns
// that level, or 0.
template <typename Visit>
int WalkLevels(TreeNode* node, Visit visit) {
  std::vector<std::pair<TreeNode*, int>> pending;
  TreeNode* at = node->firstChild;
  int level = 1;
  while (at != nullptr || !pending.empty()) {
    if (at == nullptr) {
      // The level is stored with the sibling because the walk may come back from any depth: after
      // A (1) and its descendants at 2 and 3, sibling B is visited at 1 again.
      std::tie(at, level) = pending.back();
      pending.pop_back();
    }
    if (visit(at, level)) return level;
    if (at->firstChild != nullptr) {
      if (at->next != nullptr) pending.emplace_back(at->next, level);
      at = at->firstChild;
      ++level;
    } else {
      at = at->next;
    }
  }
  return 0;
}

}  // namespace

int TreeLevel(TreeStore tree, TreeNode* node) {
  if (tree == nullptr || node == nullptr) return -1;
  if (node == tree->root) return 0;
  const int level = WalkLevels(tree->root, [node](TreeNode* n, int) { return n == node; });
  // Levels below the root start at 1, so 0 can only mean that the node was not found.
  return level == 0 ? -1 : level;
}

int TreeSubtreeLevels(TreeNode* node) {
  if (node == nullptr) return 0;
  int deepest = 0;
  WalkLevels(node, [&deepest](TreeNode*, int level) {
    deepest = std::max(deepest, level);
    return false;
  });
  // The walk counts from node's children, so node itself adds one: a leaf gives 0 + 1.
  return deepest + 1;
}

bool TreeMove(TreeStore tree, TreeNode* node, TreeNode* destination, bool asChild) {
  // Unlinking comes before destination's links are read, as it may change them. Moving B behind A
  // in A, B, C first makes A point at C; B then takes C as its next and A takes B. A destination
  // inside node's subtree would close a ring cut off from the root.
  if (!TreeUnlink(tree, node)) return false;
  if (asChild) {
    node->next = destination->firstChild;
    destination->firstChild = node;
  } else {
    node->next = destination->next;
    destination->next = node;
  }
  return true;
}

bool TreeGoBack(TreeStore tree) {
  // Each step back searches from the root, so its cost grows with the tree, unlike a step forward.
  TreeNode* owner = TreeFindLinkOwner(tree, tree->current);
  if (owner == nullptr) return false;
  MoveCursor(tree, owner);
  return true;
}

bool TreeGoNext(TreeStore tree) {
  if (tree->current->next == nullptr) return false;
  MoveCursor(tree, tree->current->next);
  return true;
}

bool TreeGoFirstChild(TreeStore tree) {
  if (tree->current->firstChild == nullptr) return false;
  MoveCursor(tree, tree->current->firstChild);
  return true;
}

void TreeGoRoot(TreeStore tree) {
  MoveCursor(tree, tree->root);
}

void TreeGoTo(TreeStore tree, TreeNode* node) {
  // node is read at once and must not be nil; whether it belongs to this tree is not checked.
  MoveCursor(tree, node);
}

bool TreePeekNext(TreeStore tree, TreeNode*& node) {
  // node is overwritten even when the result is false; it is nil then.
  node = tree->current->next;
  return node != nullptr;
}

bool TreePeekChild(TreeStore tree, TreeNode*& node) {
  node = tree->current->firstChild;
  return node != nullptr;
}
