#include "zweig/project_start.h"

#include <set>
#include <string>

#include "common/host/files.h"
#include "common/host/recovery_files.h"
#include "common/project/project_files.h"
#include "common/project/tree_store.h"
#include "zweig/config/external.h"
#include "zweig/config/options.h"
#include "zweig/editor/editor_recovery.h"
#include "zweig/topic_files.h"
#include "zweig/tree_view.h"

namespace {

// A user.eds program opens texts of this extension: the copy is not ours to
// offer then.
bool ExternalEditorFor(const std::string& path) {
  const std::string extension = EditorExtension(path);
  for (int i = 0; i < EditorTable.count; ++i) {
    if (EditorTable.entries[i].extension == extension) return true;
  }
  return false;
}

// Offers the copy of node's text; true when the text was opened with it.
void OfferCopyOf(TreeNode* node, std::set<std::string>& looked) {
  auto& record = *reinterpret_cast<TopicRecord*>(node->data);
  const std::string name = TopicFileName(record);
  if (name.empty() || !IsBareFileName(name) || !looked.insert(name).second) return;
  const std::string path = Options.globalPath + name;
  if (ExternalEditorFor(path)) return;
  RecoveryCopy copy;
  copy.Attach(path);
  const RecoveryFound found = copy.Look();
  // Anything else there is reported when the text is opened.
  if (found != RecoveryFound::kCurrent && found != RecoveryFound::kChanged) return;
  if (TreeLevel(ProjectTree, node) <= static_cast<int>(Options.depth)) {
    SelectNodeLine(node);
    DrawTreeLines();
  }
  if (!AskRecoveryQuestion(Colors.message, TextRecoverySubject(path),
                           found == RecoveryFound::kChanged ? kRecoveryTextChanged : "")) {
    copy.Remove();
    return;
  }
  // The editor takes the copy over when it opens the text.
  copy.Detach();
  TakeTextRecoveryWhenOpened(path);
  EditTopicText(record);
}

void OfferCopiesBelow(TreeNode* first, std::set<std::string>& looked) {
  for (TreeNode* node = first; node != nullptr; node = node->next) {
    if (node->data != nullptr) OfferCopyOf(node, looked);
    OfferCopiesBelow(node->firstChild, looked);
  }
}

}  // namespace

void RememberOpenedProject() {
  static_cast<void>(SaveOptions());
}

void OfferTextCopiesAtStart() {
  if (ProjectTree == nullptr) return;
  std::set<std::string> looked;
  OfferCopiesBelow(ProjectTree->root->firstChild, looked);
}
