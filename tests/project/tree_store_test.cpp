/*
 * Checks the tree store through its links, its cursor and the bytes it takes from the counted
 * heap. The fixture starts from a reset heap and an empty tree, the tests edit that tree, and
 * TearDown frees what is left and demands a use of zero, so a lost block fails the test that lost
 * it. Most results are compared as a bracketed outline of the tree. The boundary tests shrink the
 * heap capacity to the exact byte at which an allocation must fail.
 */
#include "common/project/tree_store.h"

#include <gtest/gtest.h>

#include <string>

#include "common/host/heap.h"

namespace {

class TreeStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHeap();
    owner = TreeCreate();
    ASSERT_NE(owner, nullptr);
    tree = owner.get();
  }
  void TearDown() override {
    // The tree has to go before the heap is measured. After a successful TreeDispose the handle is
    // already null and this does nothing.
    owner.reset();
    EXPECT_EQ(HeapInUse(), 0u) << "blocks left over";
    ResetHeap();
  }

  // Adds text as child or sibling of node and returns the new node.
  TreeNode* Add(TreeNode* node, bool asChild, const std::string& text) {
    // EXPECT rather than ASSERT, because ASSERT needs a function that returns void. After a
    // refused add the return value is therefore an older neighbour or null.
    EXPECT_TRUE(TreeAdd(tree, node, asChild, text.data(), static_cast<uint16_t>(text.size())))
        << text;
    return asChild ? node->firstChild : node->next;
  }
  static std::string Text(const TreeNode* node) {
    return std::string(reinterpret_cast<const char*>(node->data), node->size);
  }
  // "A(A1 A2) B": the children of node, each with its children in brackets.
  static std::string Shape(const TreeNode* node) {
    // Siblings are walked in a loop and levels by recursion, so this suits the small samples, not
    // the tree with 100,000 levels.
    std::string out;
    for (const TreeNode* c = node->firstChild; c != nullptr; c = c->next) {
      if (!out.empty()) out += ' ';
      out += Text(c);
      if (c->firstChild != nullptr) out += "(" + Shape(c) + ")";
    }
    return out;
  }
  std::string Shape() const { return Shape(tree->root); }

  // A(A1 A2(A21) A3) B
  void BuildSample() {
    // A child is put in front of its siblings, so just the first of a row is added as a child and
    // the others go after their predecessor.
    a = Add(tree->root, true, "A");
    b = Add(a, false, "B");
    a1 = Add(a, true, "A1");
    a2 = Add(a1, false, "A2");
    a3 = Add(a2, false, "A3");
    a21 = Add(a2, true, "A21");
    ASSERT_EQ(Shape(), "A(A1 A2(A21) A3) B");
  }

  TreeStoreHandle owner;
  // A plain copy of what owner holds; it must not be used once owner has been disposed.
  TreeStore tree = nullptr;
  TreeNode *a = nullptr, *b = nullptr, *a1 = nullptr, *a2 = nullptr, *a3 = nullptr, *a21 = nullptr;
};

TEST_F(TreeStoreTest, NewTreeHasAnEmptyRootAndDisposes) {
  // Starts as a non-null dummy that is never dereferenced, so the null check below proves that a
  // failed peek still sets its output.
  TreeNode* node = reinterpret_cast<TreeNode*>(1);
  EXPECT_FALSE(TreePeekChild(tree, node));
  EXPECT_EQ(node, nullptr);
  EXPECT_EQ(tree->current, tree->root);
  EXPECT_TRUE(TreeDispose(owner));
  EXPECT_EQ(owner, nullptr);
}

TEST_F(TreeStoreTest, ChildGoesFirstAndSiblingDirectlyAfter) {
  TreeNode* x = Add(tree->root, true, "X");
  Add(tree->root, true, "Y");
  EXPECT_EQ(Shape(), "Y X");
  Add(tree->root->firstChild, false, "Z");
  EXPECT_EQ(Shape(), "Y Z X");
  Add(x, true, "X1");
  Add(x, true, "X0");
  EXPECT_EQ(Shape(), "Y Z X(X0 X1)");
  EXPECT_EQ(tree->current, tree->root) << "adding never moves the cursor";
}

TEST_F(TreeStoreTest, SiblingOfRootIsRefusedWithNothingAllocated) {
  std::size_t before = HeapInUse();
  EXPECT_FALSE(TreeAdd(tree, tree->root, false, "R", 1));
  EXPECT_EQ(HeapInUse(), before);
  EXPECT_EQ(tree->root->next, nullptr);
}

TEST_F(TreeStoreTest, CursorMovesRefreshDataAndFailuresKeepIt) {
  BuildSample();
  // The cursor carries copies of the current node's data pointer and size, which must follow it on
  // a move and stay put when a move fails.
  TreeGoRoot(tree);
  EXPECT_TRUE(TreeGoFirstChild(tree));
  EXPECT_EQ(tree->data, a->data);
  EXPECT_EQ(tree->size, 1);
  EXPECT_TRUE(TreeGoNext(tree));
  EXPECT_EQ(tree->current, b);
  EXPECT_FALSE(TreeGoNext(tree));  // B is the last sibling
  EXPECT_EQ(tree->current, b);
  EXPECT_EQ(tree->data, b->data);
  EXPECT_FALSE(TreeGoFirstChild(tree));  // B is a leaf
  EXPECT_EQ(tree->current, b);
  TreeGoTo(tree, a2);
  TreeNode *next = nullptr, *child = nullptr;
  EXPECT_TRUE(TreePeekNext(tree, next));
  EXPECT_TRUE(TreePeekChild(tree, child));
  EXPECT_EQ(next, a3);
  EXPECT_EQ(child, a21);
  EXPECT_EQ(tree->current, a2);
}

TEST_F(TreeStoreTest, GoBackGoesToLinkOwner) {
  BuildSample();
  struct Case {
    TreeNode* from;
    // The way back leads to the node whose link points here: the previous sibling, or the parent
    // for a first child. So b goes to a, and a21 goes up to a2.
    TreeNode* to;
  } cases[] = {{a2, a1}, {a3, a2}, {a1, a}, {a21, a2}, {b, a}, {a, tree->root}};
  for (const Case& c : cases) {
    TreeGoTo(tree, c.from);
    EXPECT_TRUE(TreeGoBack(tree)) << Text(c.from);
    EXPECT_EQ(tree->current, c.to) << Text(c.from);
  }
  TreeGoRoot(tree);
  EXPECT_FALSE(TreeGoBack(tree));
  EXPECT_EQ(tree->current, tree->root);
}

TEST_F(TreeStoreTest, InSubtreeCoversTopAndDescendantsOnly) {
  BuildSample();
  EXPECT_TRUE(TreeInSubtree(tree, a2, a2));
  EXPECT_TRUE(TreeInSubtree(tree, a2, a21));
  EXPECT_TRUE(TreeInSubtree(tree, a, a21));
  EXPECT_FALSE(TreeInSubtree(tree, a2, a3)) << "the siblings of top are not below it";
  EXPECT_FALSE(TreeInSubtree(tree, a2, a1));
  EXPECT_FALSE(TreeInSubtree(tree, a, b));
  EXPECT_TRUE(TreeInSubtree(tree, tree->root, b));
}

TEST_F(TreeStoreTest, DeleteFreesSubtreeAndKeepsFollowingSiblings) {
  // Taken with the cursor and root already allocated, so the later comparison counts just the
  // nodes added here.
  const std::size_t empty = HeapInUse();
  BuildSample();
  TreeNode* x = Add(b, false, "X");
  Add(a21, true, "A211");
  EXPECT_EQ(Shape(), "A(A1 A2(A21(A211)) A3) B X");
  EXPECT_TRUE(TreeDelete(tree, a));  // three levels below A
  EXPECT_EQ(Shape(), "B X");
  TreeDelete(tree, b);
  EXPECT_EQ(Shape(), "X");
  // X alone remains: one node and the single byte of its text.
  EXPECT_EQ(HeapInUse(), empty + sizeof(TreeNode) + 1);
  TreeDelete(tree, x);
  EXPECT_EQ(tree->root->firstChild, nullptr);
}

TEST_F(TreeStoreTest, UnlinkAndDeleteRefuseRootAndStrangers) {
  BuildSample();
  EXPECT_TRUE(TreeUnlink(tree, a2));
  EXPECT_EQ(Shape(), "A(A1 A3) B");
  // The link to A3 must be cut, or the detached subtree would still lead into the tree.
  EXPECT_EQ(a2->next, nullptr);
  EXPECT_EQ(Shape(a2), "A21");
  EXPECT_FALSE(TreeUnlink(tree, a2));  // no longer in the tree
  // False reports that a2 was not in the tree, not that nothing happened: a2 is gone afterwards,
  // and the zero check in TearDown covers A2 and A21.
  EXPECT_FALSE(TreeDelete(tree, a2));  // a detached subtree is still freed
  EXPECT_FALSE(TreeDelete(tree, tree->root));
  EXPECT_EQ(Shape(), "A(A1 A3) B");
}

TEST_F(TreeStoreTest, MoveCarriesTheSubtree) {
  BuildSample();
  EXPECT_TRUE(TreeMove(tree, a2, b, true));
  EXPECT_EQ(Shape(), "A(A1 A3) B(A2(A21))");
  EXPECT_TRUE(TreeMove(tree, a2, a, false));
  EXPECT_EQ(Shape(), "A(A1 A3) A2(A21) B");
  // The target is the node that a2 already follows, so taking a2 out and putting it back must give
  // the same order.
  EXPECT_TRUE(TreeMove(tree, a2, a, false));  // after its own previous sibling
  EXPECT_EQ(Shape(), "A(A1 A3) A2(A21) B");
  EXPECT_TRUE(TreeMove(tree, a1, a, true));  // already the first child
  EXPECT_EQ(Shape(), "A(A1 A3) A2(A21) B");
  EXPECT_FALSE(TreeMove(tree, tree->root, b, true));
  EXPECT_EQ(Shape(), "A(A1 A3) A2(A21) B");
}

TEST_F(TreeStoreTest, DisposeOnlyWhenEmpty) {
  BuildSample();
  // A refused dispose must leave both the handle and the nodes as they were.
  EXPECT_FALSE(TreeDispose(owner));
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(Shape(), "A(A1 A2(A21) A3) B");
  TreeClear(tree);
  EXPECT_EQ(Shape(), "");
  EXPECT_TRUE(TreeDispose(owner));
  EXPECT_EQ(owner, nullptr);
}

TEST_F(TreeStoreTest, AddAtTheReserveBoundary) {
  BuildSample();
  const std::string data(100, 'd');
  struct Case {
    // An allocation must leave kDefaultHeapReserve bytes free. The 100 bytes of text and the node
    // fit exactly in the first case; one byte less and the node fails although the text alone
    // would fit, so the text must be given back.
    std::size_t freeBytes;
    bool fits;
  } cases[] = {
      {data.size() + sizeof(TreeNode) + kDefaultHeapReserve, true},
      {data.size() + sizeof(TreeNode) + kDefaultHeapReserve - 1, false},  // node does not fit
      {data.size() + kDefaultHeapReserve - 1, false},                     // data does not fit
  };
  for (const Case& c : cases) {
    std::size_t before = HeapInUse();
    // Set relative to the present use, so that exactly freeBytes are free for the add.
    SetHeapCapacity(before + c.freeBytes);
    const std::string shape = Shape();
    EXPECT_EQ(TreeAdd(tree, b, true, data.data(), static_cast<uint16_t>(data.size())), c.fits)
        << c.freeBytes;
    if (c.fits) {
      EXPECT_EQ(HeapInUse(), before + data.size() + sizeof(TreeNode));
      // B has no other children, so its first child is the node just added.
      TreeDelete(tree, b->firstChild);
    } else {
      EXPECT_EQ(HeapInUse(), before);
      EXPECT_EQ(Shape(), shape);
    }
  }
  SetHeapCapacity(kDefaultHeapCapacity);
}

TEST(TreeStoreCreate, CreateAtTheReserveBoundary) {
  ResetHeap();
  // Runs without the fixture because the capacity has to be set before the tree is created. One
  // byte short of the root, the cursor already taken must be returned.
  SetHeapCapacity(sizeof(TreeCursor) + sizeof(TreeNode) + kDefaultHeapReserve - 1);
  TreeStoreHandle tree = TreeCreate();  // the cursor fits, the root does not
  EXPECT_EQ(tree, nullptr);
  EXPECT_EQ(HeapInUse(), 0u);
  SetHeapCapacity(sizeof(TreeCursor) + sizeof(TreeNode) + kDefaultHeapReserve);
  tree = TreeCreate();
  ASSERT_NE(tree, nullptr);
  EXPECT_TRUE(TreeDispose(tree));
  EXPECT_EQ(HeapInUse(), 0u);
  ResetHeap();
}

// Long chains and deep trees are walked and freed without deep recursion.
TEST_F(TreeStoreTest, HundredThousandSiblingsOrLevels) {
  constexpr int kCount = 100000;
  TreeNode* last = Add(tree->root, true, "s");
  // Appending after the last node keeps each step short; adding 99,999 to the first makes 100,000
  // siblings.
  for (int i = 1; i < kCount; ++i) last = Add(last, false, "s");
  TreeGoTo(tree, last);
  EXPECT_TRUE(TreeGoBack(tree));
  EXPECT_FALSE(TreeInSubtree(tree, tree->root->firstChild, last));
  TreeClear(tree);
  EXPECT_EQ(HeapInUse(), sizeof(TreeCursor) + sizeof(TreeNode));

  TreeNode* deepest = Add(tree->root, true, "d");
  for (int i = 1; i < kCount; ++i) deepest = Add(deepest, true, "d");
  EXPECT_TRUE(TreeInSubtree(tree, tree->root->firstChild, deepest));
  EXPECT_TRUE(TreeUnlink(tree, deepest));
  // The result is not checked, since a detached node is freed with false.
  TreeDelete(tree, deepest);
  TreeClear(tree);
  EXPECT_EQ(HeapInUse(), sizeof(TreeCursor) + sizeof(TreeNode));
}

}  // namespace
