#include "zweig/project_start.h"

#include <set>
#include <string>
#include <vector>

#include "common/host/cp437.h"
#include "common/host/dos_search.h"
#include "common/host/files.h"
#include "common/host/recovery_files.h"
#include "common/project/project_files.h"
#include "common/project/tree_store.h"
#include "zweig/config/external.h"
#include "zweig/config/options.h"
#include "zweig/editor/edit_file.h"
#include "zweig/editor/editor.h"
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

// The texts of the folder that have a copy, upper-cased: one listing of the
// folder instead of a lookup for each linked text. Empty when the folder
// could not be listed (a folder that holds the project is never empty).
std::set<std::string> TextsWithCopies(bool& listed) {
  const std::vector<std::string> entries = FolderEntryNames(Options.globalPath);
  listed = !entries.empty();
  const std::string suffix = Cp437UpperCase(kRecoverySuffix);
  std::set<std::string> texts;
  for (const std::string& entry : entries) {
    const std::string upper = Cp437UpperCase(entry);
    if (upper.size() > suffix.size() && upper.ends_with(suffix)) {
      texts.insert(upper.substr(0, upper.size() - suffix.size()));
    }
  }
  return texts;
}

struct StartScan {
  std::set<std::string> looked;
  bool listed = false;
  std::set<std::string> withCopies;
};

// Offers the copy of node's text; true when the text was opened with it.
void OfferCopyOf(TreeNode* node, StartScan& scan) {
  auto& record = *reinterpret_cast<TopicRecord*>(node->data);
  const std::string name = TopicFileName(record);
  if (name.empty() || !IsBareFileName(name) || !scan.looked.insert(name).second) return;
  if (scan.listed && !scan.withCopies.contains(Cp437UpperCase(name))) return;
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
  TakeTextRecoveryWhenOpened(ProgramEditor(), path);
  EditTopicText(record);
}

void OfferCopiesBelow(TreeNode* first, StartScan& scan) {
  for (TreeNode* node = first; node != nullptr; node = node->next) {
    if (node->data != nullptr) OfferCopyOf(node, scan);
    OfferCopiesBelow(node->firstChild, scan);
  }
}

}  // namespace

void RememberOpenedProject() {
  static_cast<void>(SaveOptions());
}

void OfferTextCopiesAtStart() {
  if (ProjectTree == nullptr) return;
  StartScan scan;
  scan.withCopies = TextsWithCopies(scan.listed);
  // A folder listed without a single copy has none to offer.
  if (scan.listed && scan.withCopies.empty()) return;
  OfferCopiesBelow(ProjectTree->root->firstChild, scan);
}
