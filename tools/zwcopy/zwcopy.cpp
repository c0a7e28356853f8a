#include "tools/zwcopy/zwcopy.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <set>

#include "common/host/crt.h"
#include "common/host/file_replace.h"
#include "common/host/files.h"
#include "common/host/heap.h"
#include "common/host/process.h"
#include "common/project/project_files.h"
#include "common/project/topic_record.h"

namespace zwcopy {

bool CopyFailed = false;

namespace {

uint8_t* copyBuffer = nullptr;

const char* const kUsage[] = {
    "ZWEIGWERK-COPY  V1.4 (Dezember 2024)  von der ZWEIGWERK-Werkstatt",
    "",
    "Aufruf: ZWCOPY Dokument-Name Neues-Verzeichnis",
    "",
    "Dokument-Name",
    "  sollte die max. 8-stellige Bezeichnung",
    "  eines Dokumentes sein. Dokumente sind an",
    "  der Endung \"TRE\" zu erkennen.",
    "Neues-Verzeichnis",
    "  wie der Name schon sagt",
};

constexpr const char* kLoadFailed =
    "Fehler: Projekt konnte nicht korrekt geladen werden (Speichermangel?)";
constexpr const char* kNoMemory =
    "Fehler: Nicht gen\x81gend Speicher f\x81r den Kopiervorgang vorhanden";
constexpr const char* kSomethingFailed = "Fehler: Irgendwas hat nicht geklappt";
constexpr const char* kTargetIsHere = "Fehler: Das Ziel-Verzeichnis ist das aktuelle Verzeichnis";

bool StatResolved(const std::string& path, struct stat& st) {
  std::string resolved = ResolvePath(path);
  return !resolved.empty() && stat(resolved.c_str(), &st) == 0;
}

// True when dir names the current directory (under any spelling or link).
bool IsCurrentDirectory(const std::string& dir) {
  struct stat target, here;
  return StatResolved(dir, target) && stat(".", &here) == 0 && target.st_dev == here.st_dev &&
         target.st_ino == here.st_ino;
}

// The entries of the target directory, read once per run. A file created
// there reuses an existing name that differs only in case, exact spelling
// first, then the first match in name order, as the file layer does for
// every path; with the listing at hand no file needs a directory scan.
class TargetFolder {
 public:
  explicit TargetFolder(const std::string& dir) {
    hostDir_ = ResolvePath(dir);
    if (!hostDir_.empty() && hostDir_.back() != '/') hostDir_ += '/';
    DIR* d = opendir(hostDir_.c_str());
    if (d == nullptr) return;
    while (dirent* e = readdir(d)) names_.insert(e->d_name);
    closedir(d);
    for (const std::string& name : names_) folded_.emplace(Fold(name), name);
    listed_ = true;
  }
  bool Listed() const { return listed_; }
  // The host path for a bare name; the name counts as present from now on.
  std::string PathFor(const std::string& name) {
    if (names_.count(name) != 0) return hostDir_ + name;
    auto variant = folded_.find(Fold(name));
    if (variant != folded_.end()) return hostDir_ + variant->second;
    names_.insert(name);
    folded_.emplace(Fold(name), name);
    return hostDir_ + name;
  }

 private:
  static std::string Fold(std::string name) {
    for (char& c : name) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
  }
  bool listed_ = false;
  std::string hostDir_;
  std::set<std::string> names_;
  std::map<std::string, std::string> folded_;  // folded name -> first name in name order
};

// Copies source (resolved by the file layer) to the host path target. The
// copy replaces an earlier one only when it is complete (FileReplacement):
// a full disk leaves the earlier copy whole. A copy onto the source itself
// fails before anything is written.
void CopyToHostPath(const std::string& source, const std::string& target) {
  CopyFailed = true;
  if (copyBuffer == nullptr || target.empty()) return;
  std::FILE* in = OpenFileRead(source);
  if (in == nullptr) return;
  struct stat inStat;
  FileReplacement out;
  if (fstat(fileno(in), &inStat) != 0 || !out.BeginHostPath(target) || out.Replaces(inStat)) {
    std::fclose(in);
    return;
  }
  // Nothing has gone through the stream's buffer yet, so the source is read
  // straight from its descriptor, in blocks of the copy buffer's size.
  for (;;) {
    ssize_t got = read(fileno(in), copyBuffer, kCopyBufferSize);
    if (got < 0) out.Fail();
    if (got > 0) out.Write(copyBuffer, static_cast<std::size_t>(got));
    if (got <= 0 || out.Failed()) break;
  }
  std::fclose(in);
  CopyFailed = !out.Commit();
}

void CopyLinkedFile(const std::string& fileName, TargetFolder& folder,
                    const std::string& targetDir) {
  // A linked file is a bare name in the project directory; anything else
  // (a path, "." or "..") is not copied.
  if (!IsBareFileName(fileName)) {
    CopyFailed = true;
    return;
  }
  if (folder.Listed()) {
    CopyToHostPath(fileName, folder.PathFor(fileName));
  } else {
    CopyFile(fileName, targetDir + fileName);
  }
}

// The name of the copies of the project files: the project's base name in
// upper case, as every file of our formats is spelt; a folder in front
// keeps its case.
std::string CopyName(const std::string& name) {
  std::string copy = name;
  const std::size_t base = copy.find_last_of("/\\");
  for (std::size_t i = base == std::string::npos ? 0 : base + 1; i < copy.size(); ++i) {
    if (copy[i] >= 'a' && copy[i] <= 'z') copy[i] = static_cast<char>(copy[i] - 'a' + 'A');
  }
  return copy;
}

bool KeyWasPressed() {
  if (!KeyPressed()) return false;
  if (ReadKey() == 0) ReadKey();  // an extended key brings its scan code
  return true;
}

}  // namespace

void CopyFile(const std::string& source, const std::string& target) {
  CopyToHostPath(source, ResolvePath(target));
}

bool CopyRun(TreeStore tree, const std::string& name, const std::string& targetDir) {
  if (LargestFreeBlock() < kCopyBufferSize) {
    CrtWriteLn(kNoMemory);
    CopyFailed = true;
    return false;
  }
  copyBuffer = static_cast<uint8_t*>(HeapAlloc(kCopyBufferSize));
  if (copyBuffer == nullptr) {
    CrtWriteLn(kNoMemory);
    CopyFailed = true;
    return false;
  }
  bool stopped = false;
  TreeGoRoot(tree);
  TreeNode* node = nullptr;
  if (TreePeekChild(tree, node)) {
    ClrScr();
    TargetFolder folder(targetDir);
    // Pre-order: a topic, its subtopics, then its next sibling. The later
    // siblings of the topics being descended into wait on a stack.
    std::vector<TreeNode*> later;
    while (node != nullptr && !stopped) {
      TreeGoTo(tree, node);
      TreeNode* next = nullptr;
      TreeNode* child = nullptr;
      TreePeekNext(tree, next);
      TreePeekChild(tree, child);
      std::string fileName = TopicFileName(AsTopic(tree->data));
      if (!fileName.empty()) {
        CrtWriteLn("Kopiere Datei: " + fileName);
        CopyLinkedFile(fileName, folder, targetDir);
        if (KeyWasPressed()) stopped = true;
        if (CopyFailed) stopped = true;
      }
      if (child != nullptr) {
        later.push_back(next);
        node = child;
      } else {
        node = next;
      }
      while (node == nullptr && !later.empty()) {
        node = later.back();
        later.pop_back();
      }
    }
  }
  const std::string copyName = CopyName(name);
  CrtWriteLn("Kopiere Datei: " + name + ".TRE");
  CopyFile(name + ".tre", targetDir + copyName + ".TRE");
  if (CopyFailed) stopped = true;
  CrtWriteLn("Kopiere Datei: " + name + ".TIN");
  CopyFile(name + ".tin", targetDir + copyName + ".TIN");
  if (CopyFailed) stopped = true;
  HeapFree(copyBuffer, kCopyBufferSize);
  copyBuffer = nullptr;
  return stopped;
}

int RunZwCopy(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    for (const char* line : kUsage) CrtWriteLn(line);
    return kExitFailed;
  }
  const std::string& name = args[0];
  std::string targetDir = args[1];
  if (targetDir.empty() || (targetDir.back() != '/' && targetDir.back() != '\\')) {
    targetDir += '/';
  }
  if (IsCurrentDirectory(targetDir)) {
    CrtWriteLn(kTargetIsHere);
    return kExitFailed;
  }
  // The project's files are copied under its name into the target: a name
  // with a directory in it would put them elsewhere.
  if (!IsProjectName(name)) {
    CrtWriteLn(kLoadFailed);
    return 0;
  }
  TreeStore tree = nullptr;
  TreeCreate(tree);
  if (TreeError) {
    CrtWriteLn(kLoadFailed);
    return kExitFailed;
  }
  bool failed = true;
  LoadTopics(tree, name, tree->root, failed);
  if (failed) {
    TreeClear(tree);
    CrtWriteLn(kLoadFailed);
  } else {
    CopyFailed = false;
    if (CopyRun(tree, name, targetDir)) {
      CrtWriteLn(kSomethingFailed);
      failed = true;
    } else if (CopyFailed) {
      failed = true;  // no memory for the copy buffer
    }
  }
  TreeClear(tree);
  TreeDispose(tree);
  return failed ? kExitFailed : 0;
}

void ResetZwCopy() {
  CopyFailed = false;
  if (copyBuffer != nullptr) HeapFree(copyBuffer, kCopyBufferSize);
  copyBuffer = nullptr;
}

}  // namespace zwcopy
