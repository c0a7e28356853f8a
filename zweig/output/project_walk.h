// What the two project-wide commands (global formatting and global search)
// share: the pre-order walk over the topics and the small progress window
// that names each file as it is processed.
#pragma once

#include <string_view>

#include "common/project/topic_record.h"
#include "common/project/topic_walk.h"
#include "common/project/tree_store.h"
#include "common/ui/window.h"

// Visits the topics below root in pre-order (a topic, its subtopics, then its
// next sibling; the root itself is not visited) and calls visit(record) for
// each, until visit returns false.
template <typename Visit>
void WalkTopicRecords(TreeNode* root, Visit visit) {
  WalkTopicNodes(root, [&](TreeNode* node) { return visit(AsTopic(node->data)); });
}

// The centred 23 x 10 window " Aktuelle Datei " in the colour treeText, open
// while the object lives.
class ProgressWindow {
 public:
  ProgressWindow();
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  // Writes " Datei: " and the file name as one line.
  void Show(std::string_view fileName);

 private:
  WindowHandle window_;
};

// Takes a key pressed meanwhile (both bytes of an extended key); true when
// there was one. A walk stops on it.
bool KeyStopsWalk();
