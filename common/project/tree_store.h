// Ordered first-child / next-sibling tree of heap data blocks with a data-less
// root and one cursor per tree. A pointer to the cursor is the tree's handle.
//
// Every block (cursor, node, node data) is counted against the heap budget
// and allocated only when it fits under the reserve rule (HeapFits). An
// operation that runs out of memory frees what it allocated in the same call
// and leaves the tree as it was.
//
// TreeError reports the outcome of TreeCreate, TreeDispose, TreeAdd,
// TreeUnlink, TreeDelete, TreeMove, TreeGoBack, TreeGoNext and
// TreeGoFirstChild; the other operations leave it unchanged.
#pragma once

#include <cstdint>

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

// The handle of a tree.
using TreeStore = TreeCursor*;

extern bool TreeError;

// Creates a cursor and a root; the handle stays nil on failure.
void TreeCreate(TreeStore& tree);
// Frees every node below the root; the root stays. The cursor must be moved
// before it is used again.
void TreeClear(TreeStore tree);
// Frees the root and the cursor and sets the handle to nil, only when the
// root has no child.
void TreeDispose(TreeStore& tree);
// Inserts a copy of size bytes of data as first child of node (asChild) or
// directly after node. The cursor does not move. A sibling of the root is
// refused.
void TreeAdd(TreeStore tree, TreeNode* node, bool asChild, const void* data, uint16_t size);
// The node whose next or firstChild link points at node; nil for the root and
// for a node that is not in the tree.
TreeNode* TreeFindLinkOwner(TreeStore tree, TreeNode* node);
// Detaches node with its subtree (node.next becomes nil).
void TreeUnlink(TreeStore tree, TreeNode* node);
// Detaches node and frees it with its subtree and their data. A node that is
// already detached is freed as well; the root is never freed.
void TreeDelete(TreeStore tree, TreeNode* node);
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
// be detached (the root, or a node that is not in the tree).
void TreeMove(TreeStore tree, TreeNode* node, TreeNode* destination, bool asChild);

// Cursor: moving to N sets current, data and size from N.
bool TreeGoBack(TreeStore tree);  // to the link owner: previous sibling, or parent of a first child
void TreeGoNext(TreeStore tree);
void TreeGoFirstChild(TreeStore tree);
void TreeGoRoot(TreeStore tree);
void TreeGoTo(TreeStore tree, TreeNode* node);
bool TreePeekNext(TreeStore tree, TreeNode*& node);
bool TreePeekChild(TreeStore tree, TreeNode*& node);

// Program-start state of the module (TreeError false). For tests.
void ResetTreeStore();
