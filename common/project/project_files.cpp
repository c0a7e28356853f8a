#include "common/project/project_files.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/host/files.h"
#include "common/project/topic_record.h"

TreeStore ProjectTree = nullptr;

namespace {

// The project file of pathAndName with the extension. Its name is spelt in
// upper case, as DOS keeps every file name, so that a saved project is
// NAME.TRE and NAME.TRB whatever case the name was typed in; existing files
// are found in any case by the file layer.
std::string WithExtension(std::string_view pathAndName, const char* extension) {
  std::string path(pathAndName);
  path += extension;
  const std::size_t slash = path.find_last_of("/\\");
  for (std::size_t i = slash == std::string::npos ? 0 : slash + 1; i < path.size(); ++i) {
    if (path[i] >= 'a' && path[i] <= 'z') path[i] = static_cast<char>(path[i] - 'a' + 'A');
  }
  return path;
}

// Moves current to backup: an old backup is deleted first. A file exists here
// when it can be opened for reading. False when a delete or rename failed.
bool MakeBackup(const std::string& current, const std::string& backup) {
  if (FileExists(backup) && !DeleteFile(backup)) return false;
  if (FileExists(current) && !RenameFile(current, backup)) return false;
  return true;
}

// Writes the chain at start in pre-order: each topic's level to tin, then its
// record to tre. The walk keeps, per level, the sibling to go on with after
// the topic's subtree, so its depth costs heap, not stack.
bool WriteChain(TreeStore tree, TreeNode* start, RecordFile& tre, RecordFile& tin) {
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
    if (!tin.Write(levelBytes) || !tre.Write(record)) return false;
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
        TreeAdd(tree, tree->current, true, record, kTopicRecordSize);
        if (TreeError) return false;
        TreeGoFirstChild(tree);
        ++depth;
        continue;
      }
      if (level == depth) {
        TreeAdd(tree, tree->current, false, record, kTopicRecordSize);
        if (TreeError) return false;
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
        TreeAdd(tree, parent, false, record, kTopicRecordSize);
        if (TreeError) return false;
        TreeGoNext(tree);
      }
      if (level >= depth) break;
    }
  }
}

}  // namespace

bool IsProjectName(std::string_view name) {
  return IsBareFileName(name) && name.find('\0') == std::string_view::npos;
}

void NewProjectTree(std::string& projectName, std::string_view name) {
  TreeCreate(ProjectTree);
  projectName = std::string(name.substr(0, kMaxProjectName));
}

void DropProjectTree() {
  TreeClear(ProjectTree);
  TreeDispose(ProjectTree);
}

void LoadTopics(TreeStore tree, std::string_view pathAndName, TreeNode* attach, bool& failed) {
  LoadTopicFiles(tree, WithExtension(pathAndName, ".tre"), WithExtension(pathAndName, ".tin"),
                 attach, failed);
}

void LoadTopicFiles(TreeStore tree, std::string_view trePath, std::string_view tinPath,
                    TreeNode* attach, bool& failed) {
  failed = true;
  if (tree == nullptr || attach == nullptr) return;
  RecordFile tre;
  if (!tre.OpenRead(trePath, kTopicRecordSize)) return;
  RecordFile tin;
  if (!tin.OpenRead(tinPath, 2)) {
    tre.Close();
    return;
  }
  failed = !ReadTopics(tree, attach, tre, tin);
  if (!tin.Close()) failed = true;
  if (!tre.Close()) failed = true;
}

void LoadTopics(std::string_view pathAndName, TreeNode* attach, bool& failed) {
  LoadTopics(ProjectTree, pathAndName, attach, failed);
}

void SaveTopics(TreeStore tree, std::string_view pathAndName, TreeNode* start, bool& failed) {
  failed = true;
  if (tree == nullptr || start == nullptr) return;
  if (!MakeBackup(WithExtension(pathAndName, ".tre"), WithExtension(pathAndName, ".trb"))) return;
  RecordFile tre;
  if (!tre.Create(WithExtension(pathAndName, ".tre"), kTopicRecordSize)) return;
  if (!MakeBackup(WithExtension(pathAndName, ".tin"), WithExtension(pathAndName, ".tib"))) {
    tre.Close();
    return;
  }
  RecordFile tin;
  if (!tin.Create(WithExtension(pathAndName, ".tin"), 2)) {
    tre.Close();
    return;
  }
  failed = !WriteChain(tree, start, tre, tin);
  if (!tin.Close()) failed = true;
  if (!tre.Close()) failed = true;
}

void SaveTopics(std::string_view pathAndName, TreeNode* start, bool& failed) {
  SaveTopics(ProjectTree, pathAndName, start, failed);
}

void TopicFileBytes(const TreeNode* start, std::string& tre, std::string& tin) {
  tre.clear();
  tin.clear();
  std::vector<const TreeNode*> resume;  // per level, the sibling to go on with
  int level = 1;
  const TreeNode* node = start;
  while (node != nullptr) {
    const auto level16 = static_cast<uint16_t>(static_cast<int16_t>(level));
    tin += static_cast<char>(level16 & 0xFF);
    tin += static_cast<char>(level16 >> 8);
    const std::size_t size = node->size < kTopicRecordSize ? node->size : kTopicRecordSize;
    tre.append(reinterpret_cast<const char*>(node->data), size);
    tre.append(kTopicRecordSize - size, '\0');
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

void LoadProject(const std::string& globalPath, const std::string& projectName, bool& failed) {
  failed = true;
  if (ProjectTree == nullptr) return;
  TreeGoRoot(ProjectTree);
  LoadTopics(ProjectTree, globalPath + projectName, ProjectTree->root, failed);
  if (failed) TreeClear(ProjectTree);
}

void SaveProject(const std::string& globalPath, const std::string& projectName, bool& failed) {
  failed = true;
  if (ProjectTree == nullptr || ProjectTree->root->firstChild == nullptr) return;
  SaveTopics(ProjectTree, globalPath + projectName, ProjectTree->root->firstChild, failed);
}

void ResetProjectFiles() {
  if (ProjectTree != nullptr) DropProjectTree();
  ProjectTree = nullptr;
}
