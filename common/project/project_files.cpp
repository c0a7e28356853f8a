#include "common/project/project_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/host/cp437.h"
#include "common/host/file_replace.h"
#include "common/host/file_stamp.h"
#include "common/host/files.h"
#include "common/host/heap.h"
#include "common/host/record_file.h"
#include "common/project/topic_numbers.h"
#include "common/project/topic_record.h"

TreeStore ProjectTree = nullptr;

namespace {

// The project file of pathAndName with the extension. Its name is spelt in
// upper case, as DOS keeps every file name (umlauts included: märz makes
// MÄRZ.TRE), so that a saved project is NAME.TRE and NAME.TRB whatever case
// the name was typed in; existing files are found in any case by the file
// layer.
std::string WithExtension(std::string_view pathAndName, const char* extension) {
  std::string path(pathAndName);
  path += extension;
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, base) + Cp437UpperCase(std::string_view(path).substr(base));
}

// The pair on disk is a whole project: both files are there, NAME.TRE holds
// whole records and NAME.TIN a level for each of them.
bool CompletePairOnDisk(const std::string& tre, const std::string& tin) {
  if (!FileExists(tre) || !FileExists(tin)) return false;
  const long long treSize = FileSize(tre);
  const long long tinSize = FileSize(tin);
  return treSize % static_cast<long long>(kTopicRecordSize) == 0 && tinSize % 2 == 0 &&
         tinSize >= treSize / static_cast<long long>(kTopicRecordSize) * 2;
}

// A project file found under another spelling of its name (another case,
// or the CP437 bytes of an earlier build) takes the one written (upper
// case, in UTF-8), so that saving leaves one spelling of each file. Renaming
// a file to its own name does just that.
void KeepWrittenSpelling(const std::string& path) {
  if (!IsSymbolicLink(path)) RenameFile(path, path);
}

// Writes a copy of the file at source into the replacement begun for
// backup. False when the copy could not be made whole.
bool CopyInto(const std::string& source, FileReplacement& backup, const std::string& backupPath) {
  // The file found on disk becomes the backup itself where it can: its new
  // contents go to a new file anyway.
  if (backup.BeginLinked(ResolvePath(source), backupPath)) return true;
  struct stat st;
  const int in = OpenFdRead(source, st);
  if (in < 0) return false;
  bool ok = backup.Begin(backupPath);
  // The system copies where it can; otherwise the bytes pass through here.
  if (ok && backup.CopyFrom(in)) {
    ok = !backup.Failed();
  } else {
    std::vector<char> buffer(64 * 1024);
    while (ok) {
      const ssize_t n = read(in, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n > 0 && !backup.Write(buffer.data(), static_cast<std::size_t>(n))) ok = false;
      if (n < 0) ok = false;
      if (n <= 0) break;
    }
  }
  close(in);
  return ok;
}

// Writes the chain at start in pre-order: each topic's level to tin, then its
// record to tre. The walk keeps, per level, the sibling to go on with after
// the topic's subtree, so its depth costs heap, not stack.
bool WriteChain(TreeStore tree, TreeNode* start, FileReplacement& tre, FileReplacement& tin) {
  std::vector<TreeNode*> resume;
  int level = 1;
  TreeNode* node = start;
  uint8_t padded[kTopicRecordSize];
  while (node != nullptr) {
    TreeGoTo(tree, node);
    TreeNode* next = nullptr;
    TreeNode* child = nullptr;
    TreePeekNext(tree, next);
    TreePeekChild(tree, child);
    auto level16 = static_cast<uint16_t>(static_cast<int16_t>(level));
    const uint8_t levelBytes[2] = {static_cast<uint8_t>(level16 & 0xFF),
                                   static_cast<uint8_t>(level16 >> 8)};
    const uint8_t* record = tree->data;
    if (tree->size < kTopicRecordSize) {
      std::memset(padded, 0, sizeof padded);
      std::memcpy(padded, tree->data, tree->size);
      record = padded;
    }
    if (!tin.Write(levelBytes, sizeof levelBytes) || !tre.Write(record, kTopicRecordSize)) {
      return false;
    }
    if (child != nullptr) {
      resume.push_back(next);
      ++level;
      node = child;
      continue;
    }
    node = next;
    while (node == nullptr && !resume.empty()) {
      node = resume.back();
      resume.pop_back();
      --level;
    }
  }
  return true;
}

// Builds the records of tre/tin below attach. Levels place each record: equal
// to the current depth as next sibling, deeper as first child of the record
// before (one level deeper at most), shallower hands the record back to the
// enclosing level, which adds it after the topic it descended from. A level
// below 0 ends the reading. The enclosing levels are kept in a vector, so a
// file of ever deeper levels costs heap, not stack.
bool ReadTopics(TreeStore tree, TreeNode* attach, RecordFile& tre, RecordFile& tin) {
  std::vector<TreeNode*> parents;  // the topic each enclosing level descended from
  uint8_t record[kTopicRecordSize];
  int depth = 0;
  int level = 0;  // the last level read
  TreeGoTo(tree, attach);
  for (;;) {
    if (!tre.AtEnd()) {
      uint8_t levelBytes[2];
      if (!tin.Read(levelBytes) || !tre.Read(record)) return false;
      level = static_cast<int16_t>(static_cast<uint16_t>(levelBytes[0] | (levelBytes[1] << 8)));
      if (level > depth) {
        parents.push_back(tree->current);
        if (!TreeAdd(tree, tree->current, true, record, kTopicRecordSize)) return false;
        TreeGoFirstChild(tree);
        ++depth;
        continue;
      }
      if (level == depth) {
        if (!TreeAdd(tree, tree->current, false, record, kTopicRecordSize)) return false;
        TreeGoNext(tree);
        continue;
      }
    }
    // This level ends, at the end of the file or with a shallower record
    // pending. Each enclosing level adds a pending record of its own level
    // after the topic it descended from, and goes on reading; a record still
    // shallower is handed further out.
    for (;;) {
      if (parents.empty()) return true;
      TreeNode* parent = parents.back();
      parents.pop_back();
      --depth;
      if (level == depth) {
        TreeGoTo(tree, parent);
        if (!TreeAdd(tree, parent, false, record, kTopicRecordSize)) return false;
        TreeGoNext(tree);
      }
      if (level >= depth) break;
    }
  }
}

}  // namespace

uint64_t TopicsThatFit() {
  return HeapRoom() / (sizeof(TreeNode) + kTopicRecordSize);
}

bool IsProjectName(std::string_view name) {
  return IsBareFileName(name) && name.find('\0') == std::string_view::npos;
}

bool NewProjectTree(std::string& projectName, std::string_view name) {
  ProjectTree = TreeCreate().release();
  projectName = std::string(name.substr(0, kMaxProjectName));
  return ProjectTree != nullptr;
}

void DropProjectTree() {
  TreeStoreHandle(ProjectTree).reset();
  ProjectTree = nullptr;
}

bool LoadTopics(TreeStore tree, std::string_view pathAndName, TreeNode* attach) {
  return LoadTopicFiles(tree, WithExtension(pathAndName, ".tre"),
                        WithExtension(pathAndName, ".tin"), attach);
}

bool LoadTopicFiles(TreeStore tree, std::string_view trePath, std::string_view tinPath,
                    TreeNode* attach) {
  if (tree == nullptr || attach == nullptr) return false;
  // What was found is what this program knows of the pair, whether it
  // could be read or not: a save over it asks only when it changes.
  RememberStamp(trePath);
  RememberStamp(tinPath);
  RecordFile tre;
  if (!tre.OpenRead(trePath, kTopicRecordSize)) return false;
  RecordFile tin;
  if (!tin.OpenRead(tinPath, 2)) {
    tre.Close();
    return false;
  }
  bool loaded = ReadTopics(tree, attach, tre, tin);
  if (!tin.Close()) loaded = false;
  if (!tre.Close()) loaded = false;
  return loaded;
}

// Both new files are written completely before either replaces its old one;
// the pair found on disk is copied into the backups in the same step, so a
// save that fails anywhere changes no file. A pair on disk that is no whole
// project (a file missing) leaves the backups as they are: they are only
// ever replaced by a complete project.
bool SaveTopics(TreeStore tree, std::string_view pathAndName, TreeNode* start) {
  if (tree == nullptr || start == nullptr) return false;
  const std::string trePath = WithExtension(pathAndName, ".tre");
  const std::string tinPath = WithExtension(pathAndName, ".tin");
  FileReplacement tre, tin;
  if (!tre.Begin(trePath) || !tin.Begin(tinPath)) return false;
  if (!WriteChain(tree, start, tre, tin)) return false;
  FileReplacement trb, tib;
  bool committed = false;
  if (CompletePairOnDisk(trePath, tinPath)) {
    if (!CopyInto(trePath, trb, WithExtension(pathAndName, ".trb")) ||
        !CopyInto(tinPath, tib, WithExtension(pathAndName, ".tib"))) {
      return false;
    }
    committed = CommitTogether({&trb, &tib, &tre, &tin});
  } else {
    committed = CommitTogether({&tre, &tin});
  }
  if (!committed) return false;
  for (const char* extension : {".tre", ".tin", ".trb", ".tib"}) {
    KeepWrittenSpelling(WithExtension(pathAndName, extension));
  }
  RememberStamp(trePath);
  RememberStamp(tinPath);
  return true;
}

bool ProjectFilesChanged(std::string_view pathAndName) {
  return ChangedSinceRemembered(WithExtension(pathAndName, ".tre")) ||
         ChangedSinceRemembered(WithExtension(pathAndName, ".tin"));
}

bool ProjectFilesNotAsKnown(std::string_view pathAndName) {
  return NotAsRemembered(WithExtension(pathAndName, ".tre")) ||
         NotAsRemembered(WithExtension(pathAndName, ".tin"));
}

void RememberProjectFiles(std::string_view pathAndName) {
  RememberStamp(WithExtension(pathAndName, ".tre"));
  RememberStamp(WithExtension(pathAndName, ".tin"));
}

bool ProjectFilesExist(std::string_view pathAndName) {
  for (const char* extension : {".tre", ".tin", ".trb", ".tib"}) {
    if (PathExists(WithExtension(pathAndName, extension))) return true;
  }
  return false;
}

void ForEachTopicOfFile(const TreeNode* start, const TopicOfFile& visit) {
  std::vector<const TreeNode*> resume;  // per level, the sibling to go on with
  int level = 1;
  const TreeNode* node = start;
  while (node != nullptr) {
    const auto size = node->size < kTopicRecordSize ? node->size : kTopicRecordSize;
    visit(std::string_view(reinterpret_cast<const char*>(node->data), size),
          static_cast<uint16_t>(static_cast<int16_t>(level)));
    if (node->firstChild != nullptr) {
      resume.push_back(node->next);
      ++level;
      node = node->firstChild;
      continue;
    }
    node = node->next;
    while (node == nullptr && !resume.empty()) {
      node = resume.back();
      resume.pop_back();
      --level;
    }
  }
}

void TopicFileBytes(const TreeNode* start, std::string& tre, std::string& tin) {
  tre.clear();
  tin.clear();
  ForEachTopicOfFile(start, [&](std::string_view record, uint16_t level) {
    tin += static_cast<char>(level & 0xFF);
    tin += static_cast<char>(level >> 8);
    tre.append(record);
    tre.append(kTopicRecordSize - record.size(), '\0');
  });
}

bool LoadProject(const std::string& globalPath, const std::string& projectName) {
  if (ProjectTree == nullptr) return false;
  TreeGoRoot(ProjectTree);
  const bool loaded = LoadTopics(ProjectTree, globalPath + projectName, ProjectTree->root);
  if (!loaded) TreeClear(ProjectTree);
  return loaded;
}

bool SaveProject(const std::string& globalPath, const std::string& projectName) {
  if (ProjectTree == nullptr || ProjectTree->root->firstChild == nullptr) return false;
  return SaveTopics(ProjectTree, globalPath + projectName, ProjectTree->root->firstChild);
}

void ResetProjectFiles() {
  if (ProjectTree != nullptr) DropProjectTree();
  ProjectTree = nullptr;
}

bool IsOwnFileOfProject(TreeNode* root, const std::string& directory, const std::string& path,
                        std::string_view projectPathAndName) {
  FileIdentity own;
  if (!FileExists(path) || !IdentifyFile(path, own)) return false;
  const auto isOwn = [&own](const std::string& other) {
    FileIdentity identity;
    return IdentifyFile(other, identity) && identity == own;
  };
  if (!projectPathAndName.empty()) {
    const std::string base(projectPathAndName);
    if (isOwn(base + ".tre") || isOwn(base + ".tin")) return true;
  }
  bool found = false;
  WalkNumberedTopics(root, 0, [&](TreeNode* node, const std::string&) {
    const std::string fileName = TopicFileName(AsTopic(node->data));
    found = IsBareFileName(fileName) && isOwn(directory + fileName);
    return !found;
  });
  return found;
}
