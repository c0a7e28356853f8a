#include "tools/zwcopy/zwcopy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "common/host/cp437.h"
#include "common/host/crt.h"
#include "common/host/file_replace.h"
#include "common/host/files.h"
#include "common/host/heap.h"
#include "common/host/process.h"
#include "common/project/project_files.h"
#include "common/project/text_kind.h"
#include "common/project/topic_record.h"
#include "tools/zwcopy/copies_ahead.h"

namespace zwcopy {

namespace {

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

// Copies source (resolved by the file layer) to the host path target. The
// copy replaces an earlier one only when it is complete (FileReplacement):
// a full disk leaves the earlier copy whole. A copy onto the source itself
// fails before anything is written.
bool CopyToHostPath(const std::string& source, const std::string& target,
                    const CopyBuffer& buffer) {
  if (!buffer.Ready() || target.empty()) return false;
  struct stat inStat;
  const int in = OpenFdRead(source, inStat);
  if (in < 0) return false;
  FileReplacement out;
  if (!out.BeginHostPath(target) || out.Replaces(inStat)) {
    close(in);
    return false;
  }
  // The system copies the contents where it can (CopyFrom); otherwise they
  // are read in blocks of the copy buffer's size.
  const bool copied = out.CopyFrom(in);
  while (!copied) {
    ssize_t got = read(in, buffer.Bytes(), kCopyBufferSize);
    if (got < 0) out.Fail();
    if (got > 0) out.Write(buffer.Bytes(), static_cast<std::size_t>(got));
    if (got <= 0 || out.Failed()) break;
  }
  close(in);
  return out.Commit();
}

bool CopyLinkedFile(const std::string& fileName, FolderListing& folder,
                    const std::string& targetDir, const CopyBuffer& buffer) {
  // A linked file is a bare name in the project directory; anything else
  // (a path, "." or "..") is not copied.
  if (!IsBareFileName(fileName)) return false;
  if (folder.Listed()) return CopyToHostPath(fileName, folder.PathFor(fileName), buffer);
  return CopyFile(fileName, targetDir + fileName, buffer);
}

// The name of the copies of the project files: the project's base name in
// upper case, as every file of our formats is spelt; a folder in front
// keeps its case.
std::string CopyName(const std::string& name) {
  const std::size_t slash = name.find_last_of("/\\");
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  return name.substr(0, base) + Cp437UpperCase(std::string_view(name).substr(base));
}

// The linked files of the topics from start on, in pre-order: a topic, its
// subtopics, then its next sibling.
std::vector<std::string> LinkedFiles(const TreeNode* start) {
  std::vector<std::string> files;
  ForEachTopicOfFile(start, [&files](std::string_view record, uint16_t) {
    TopicRecord topic{};
    std::memcpy(&topic, record.data(), std::min(record.size(), sizeof topic));
    std::string fileName = TopicFileName(topic);
    if (!fileName.empty()) files.push_back(std::move(fileName));
  });
  return files;
}

bool KeyWasPressed() {
  if (!KeyPressed()) return false;
  if (ReadKey() == 0) ReadKey();  // an extended key brings its scan code
  return true;
}

}  // namespace

CopyBuffer::CopyBuffer() {
  if (LargestFreeBlock() < kCopyBufferSize) return;
  bytes_ = static_cast<uint8_t*>(HeapAlloc(kCopyBufferSize));
}

CopyBuffer::~CopyBuffer() {
  if (bytes_ != nullptr) HeapFree(bytes_, kCopyBufferSize);
}

bool CopyFile(const std::string& source, const std::string& target, const CopyBuffer& buffer) {
  return CopyToHostPath(source, ResolvePath(target), buffer);
}

CopyEnd CopyRun(TreeStore tree, const std::string& name, const std::string& targetDir) {
  const CopyBuffer buffer;
  if (!buffer.Ready()) {
    CrtWriteLn(kNoMemory);
    return CopyEnd::kNoMemory;
  }
  bool stopped = false;
  TreeGoRoot(tree);
  TreeNode* node = nullptr;
  if (TreePeekChild(tree, node)) {
    ClrScr();
    // The target's names are read once: a file created there reuses an
    // existing name that differs only in case, as the file layer finds it,
    // without a scan of the folder for every file.
    FolderListing folder(targetDir);
    const std::vector<std::string> files = LinkedFiles(node);
    // The contents of the files after the one being named are copied ahead
    // (CopiesAhead) where the name is new in the target: neither there nor
    // copied to before in this run. The rest are copied here in their turn.
    std::vector<CopiesAhead::Copy> copies;
    if (folder.Listed()) {
      for (const std::string& fileName : files) {
        CopiesAhead::Copy& copy = copies.emplace_back();
        if (!IsBareFileName(fileName)) continue;
        bool present = false;
        copy.target = folder.PathFor(fileName, present);
        // The source as the file layer finds it (another letter case too),
        // on this thread: the threads copying ahead look nothing up.
        if (!present) copy.source = ResolvePath(fileName);
      }
    }
    std::optional<CopiesAhead> ahead;
    if (copies.size() > 1) ahead.emplace(copies);
    for (std::size_t i = 0; i < files.size() && !stopped; ++i) {
      CrtWriteLn("Kopiere Datei: " + files[i]);
      const std::unique_ptr<FileReplacement> copied = ahead ? ahead->Take(i) : nullptr;
      // A copy made ahead that cannot be named (something came at its
      // name) is made again, as without it.
      bool ok = copied != nullptr && copied->Commit();
      if (!ok) {
        if (ahead) ahead->DropAfter(i);
        ok = copies.empty()
                 ? CopyLinkedFile(files[i], folder, targetDir, buffer)
                 : !copies[i].target.empty() && CopyToHostPath(files[i], copies[i].target, buffer);
      }
      if (KeyWasPressed()) stopped = true;
      if (!ok) stopped = true;
    }
  }
  const std::string copyName = CopyName(name);
  CrtWriteLn("Kopiere Datei: " + name + ".TRE");
  if (!CopyFile(name + ".tre", targetDir + copyName + ".TRE", buffer)) stopped = true;
  CrtWriteLn("Kopiere Datei: " + name + ".TIN");
  if (!CopyFile(name + ".tin", targetDir + copyName + ".TIN", buffer)) stopped = true;
  // The kind of the texts goes with them; a copy of a project without one
  // has plain texts, whatever a copy made earlier said.
  const std::string kindFile = TextKindPath(name);
  const std::string copyKindFile = TextKindPath(targetDir + copyName);
  if (FileExists(kindFile)) {
    CrtWriteLn("Kopiere Datei: " + name + ".ZWT");
    if (!CopyFile(kindFile, copyKindFile, buffer)) stopped = true;
  } else if (PathExists(copyKindFile) && !WriteTextKind(targetDir + copyName, TextKind::Plain)) {
    stopped = true;
  }
  return stopped ? CopyEnd::kStopped : CopyEnd::kComplete;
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
  TreeStoreHandle tree = TreeCreate();
  if (tree == nullptr) {
    CrtWriteLn(kLoadFailed);
    return kExitFailed;
  }
  if (!LoadTopics(tree.get(), name, tree->root)) {
    CrtWriteLn(kLoadFailed);
    return kExitFailed;
  }
  switch (CopyRun(tree.get(), name, targetDir)) {
    case CopyEnd::kComplete:
      return 0;
    case CopyEnd::kStopped:
      CrtWriteLn(kSomethingFailed);
      return kExitFailed;
    case CopyEnd::kNoMemory:
      break;
  }
  return kExitFailed;
}

}  // namespace zwcopy
