// Ordered first-child / next-sibling tree of heap data blocks with a data-less
// root and one cursor per tree. A pointer to the cursor stands for the tree;
// a TreeStoreHandle owns one.
//
// Every block (cursor, node, node data) is counted against the heap budget
// and allocated only when it fits under the reserve rule (HeapFits). An
// operation that runs out of memory frees what it allocated in the same call
// and leaves the tree as it was, and says so in its result.
#pragma once

#include <cstdint>
#include <memory>

struct TreeNode {
  TreeNode* next;        // next sibling; nil for a last child and for the root
  TreeNode* firstChild;  // nil for a leaf
  uint8_t* data;         // owned by the node; never used for the root
  uint16_t size;         // bytes in data
};

struct TreeCursor {
  TreeNode* root;
  TreeNode* current;
  uint8_t* data;  // current->data, refreshed only when the cursor moves
  uint16_t size;  // current->size, refreshed only when the cursor moves
};

// A tree as the operations take it (not owned).
using TreeStore = TreeCursor*;

// Frees every node of a tree, its root and its cursor; what TreeStoreHandle
// calls.
struct TreeDisposer {
  void operator()(TreeCursor* tree) const;
};
// A tree the handle owns: everything in it goes back to the heap when the
// handle is reset or ends. An empty handle is a tree that could not be made.
using TreeStoreHandle = std::unique_ptr<TreeCursor, TreeDisposer>;

// Creates a cursor and a root; the handle is empty when they do not fit.
[[nodiscard]] TreeStoreHandle TreeCreate();
// Frees every node below the root; the root stays. The cursor must be moved
// before it is used again.
void TreeClear(TreeStore tree);
// Frees the root and the cursor and empties the handle, only when the root
// has no child; false (nothing freed) otherwise.
[[nodiscard]] bool TreeDispose(TreeStoreHandle& tree);
// Inserts a copy of size bytes of data as first child of node (asChild) or
// directly after node. The cursor does not move. A sibling of the root is
// refused. False when it was refused or did not fit: nothing changes then.
[[nodiscard]] bool TreeAdd(TreeStore tree, TreeNode* node, bool asChild, const void* data,
                           uint16_t size);
// The node whose next or firstChild link points at node; nil for the root and
// for a node that is not in the tree.
TreeNode* TreeFindLinkOwner(TreeStore tree, TreeNode* node);
// Detaches node with its subtree (node.next becomes nil). False for the
// root and for a node that is not in the tree.
[[nodiscard]] bool TreeUnlink(TreeStore tree, TreeNode* node);
// Detaches node and frees it with its subtree and their data. A node that is
// already detached is freed as well; the root is never freed. False when
// node was not linked in the tree.
bool TreeDelete(TreeStore tree, TreeNode* node);
// True when node is top or lies below top.
bool TreeInSubtree(TreeStore tree, TreeNode* top, TreeNode* node);
// The level of node: 0 for the root, 1 for its children and so on; -1 for a
// node that is not in the tree.
int TreeLevel(TreeStore tree, TreeNode* node);
// The number of levels that node and everything below it span: 1 for a node
// without children.
int TreeSubtreeLevels(TreeNode* node);
// Detaches node with its subtree and inserts it as first child of destination
// (asChild) or directly after it. The caller makes sure that destination is
// neither node nor below it (TreeInSubtree). Nothing moves when node cannot
// be detached (the root, or a node that is not in the tree): false then.
[[nodiscard]] bool TreeMove(TreeStore tree, TreeNode* node, TreeNode* destination, bool asChild);

// Cursor: moving to N sets current, data and size from N. A move that has
// nowhere to go returns false and leaves the cursor.
bool TreeGoBack(TreeStore tree);  // to the link owner: previous sibling, or parent of a first child
bool TreeGoNext(TreeStore tree);
bool TreeGoFirstChild(TreeStore tree);
void TreeGoRoot(TreeStore tree);
void TreeGoTo(TreeStore tree, TreeNode* node);
bool TreePeekNext(TreeStore tree, TreeNode*& node);
bool TreePeekChild(TreeStore tree, TreeNode*& node);
