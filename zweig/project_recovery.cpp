#include "zweig/project_recovery.h"

#include <functional>
#include <string>
#include <string_view>

#include "common/host/files.h"
#include "common/host/recovery_files.h"
#include "common/project/project_files.h"
#include "common/project/tree_store.h"
#include "common/ui/dialogs.h"
#include "zweig/config/options.h"
#include "zweig/editor/editor_recovery.h"

namespace {

// What a tree's two files would hold, told apart by length and hash.
struct Digest {
  std::size_t length = 0;
  std::size_t hash = 0;
  bool operator==(const Digest&) const = default;
};
// A digest no tree has: the state of a tree taken from copies.
constexpr Digest kUnknown{static_cast<std::size_t>(-1), 0};

bool open = false;            // a project is there
std::string base;             // its files without extension
Digest saved;                 // the tree as its files hold it
bool written = false;         // the copies there are ours
Digest writtenDigest;         // the tree they hold
bool unreadableKept = false;  // unreadable copies stand there: not written over

std::string TrePath() {
  return base + ".TRE";
}
std::string TinPath() {
  return base + ".TIN";
}

void TreeBytes(std::string& tre, std::string& tin) {
  tre.clear();
  tin.clear();
  if (ProjectTree != nullptr) TopicFileBytes(ProjectTree->root->firstChild, tre, tin);
}

Digest DigestOf(const std::string& tre, const std::string& tin) {
  const std::hash<std::string> hash;
  return {tre.size() + tin.size(), hash(tre) * 31 + hash(tin)};
}

Digest TreeDigest() {
  std::string tre, tin;
  TreeBytes(tre, tin);
  return DigestOf(tre, tin);
}

void RemoveCopies() {
  if (unreadableKept) return;
  for (const std::string& path : {RecoveryFileName(TrePath()), RecoveryFileName(TinPath())}) {
    if (FileExists(path)) DeleteFile(path);
  }
  written = false;
}

// The open project as its files hold it now. Copies made under another
// name or path (the path was changed) are of no use any more.
void Remember() {
  const std::string now = Options.globalPath + Options.projectName;
  if (open && written && now != base) RemoveCopies();
  if (!open || now != base) unreadableKept = false;
  open = ProjectTree != nullptr;
  base = now;
  saved = TreeDigest();
}

}  // namespace

void NoteProjectSaved() {
  Remember();
  RemoveCopies();
}

bool OfferProjectRecovery(bool& loaded) {
  Remember();
  if (!open) return false;
  const std::string tre = RecoveryFileName(TrePath());
  const std::string tin = RecoveryFileName(TinPath());
  if (!RecoveryIsCurrent(tre, TrePath())) {
    open = loaded;
    return false;
  }
  if (!AskRecoveryQuestion(Colors.message)) {
    DeleteFile(tre);
    DeleteFile(tin);
    open = loaded;
    return false;
  }
  TreeClear(ProjectTree);
  bool failed = false;
  LoadTopicFiles(ProjectTree, tre, tin, ProjectTree->root, failed);
  if (failed) {
    TreeClear(ProjectTree);
    unreadableKept = true;
    MessageBox(RecoveryUnreadableMessage(tre), Colors.message);
    if (loaded) {
      LoadProject(Options.globalPath, Options.projectName, failed);
      loaded = !failed;
    }
    open = loaded;
    return false;
  }
  loaded = true;
  saved = kUnknown;
  written = true;
  writtenDigest = TreeDigest();
  return true;
}

void DiscardProjectRecovery() {
  if (open && written) RemoveCopies();
  open = false;
}

void KeepProjectRecovery() {
  if (!open || unreadableKept || ProjectTree == nullptr) return;
  std::string tre, tin;
  TreeBytes(tre, tin);
  const Digest now = DigestOf(tre, tin);
  if (now == saved) {
    if (written) RemoveCopies();
    return;
  }
  if (written && now == writtenDigest) return;
  // The levels first: a record file always has its level file.
  if (WriteRecoveryFile(RecoveryFileName(TinPath()), tin) &&
      WriteRecoveryFile(RecoveryFileName(TrePath()), tre)) {
    written = true;
    writtenDigest = now;
  }
}

void KeepRecoveryFiles() {
  KeepTextRecovery();
  KeepProjectRecovery();
}

void ResetProjectRecovery() {
  open = false;
  base.clear();
  saved = writtenDigest = Digest{};
  written = false;
  unreadableKept = false;
}
