#include "zweig/project_recovery.h"

#include "zweig/editor/edit_file.h"
#include "zweig/editor/editor.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "common/host/file_stamp.h"
#include "common/host/recovery_files.h"
#include "common/project/project_files.h"
#include "common/project/topic_record.h"
#include "common/project/tree_store.h"
#include "common/ui/dialogs.h"
#include "zweig/config/options.h"
#include "zweig/editor/editor_recovery.h"

namespace {

// What a tree's two files would hold, told apart by length and hash.
struct Digest {
  std::size_t length = 0;
  uint64_t hash = 0;
  bool operator==(const Digest&) const = default;
};

// The digest of the two files' bytes, taken piece by piece (gathered into
// larger pieces first: the hash is quickest on those).
class DigestMaker {
 public:
  DigestMaker() {
    XXH3_64bits_reset(tre_.state.get());
    XXH3_64bits_reset(tin_.state.get());
  }
  void AddRecords(std::string_view bytes) { tre_.Add(bytes); }
  void AddLevels(std::string_view bytes) { tin_.Add(bytes); }
  Digest Result() {
    tre_.Flush();
    tin_.Flush();
    return {tre_.length + tin_.length,
            XXH3_64bits_digest(tre_.state.get()) * 31 + XXH3_64bits_digest(tin_.state.get())};
  }

 private:
  struct Free {
    void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
  };
  struct Stream {
    std::unique_ptr<XXH3_state_t, Free> state{XXH3_createState()};
    std::string pending;
    std::size_t length = 0;
    void Add(std::string_view bytes) {
      pending.append(bytes);
      length += bytes.size();
      if (pending.size() >= 1 << 16) Flush();
    }
    void Flush() {
      XXH3_64bits_update(state.get(), pending.data(), pending.size());
      pending.clear();
    }
  };
  Stream tre_, tin_;
};

// A digest no tree has: the state of a tree taken from copies.
constexpr Digest kUnknown{static_cast<std::size_t>(-1), 0};

bool open = false;     // a project is there
std::string base;      // its files without extension
Digest saved;          // the tree as its files hold it
bool written = false;  // the copies there are ours
Digest writtenDigest;  // the tree they hold
RecoveryCopy treCopy;  // the copies of the two files
RecoveryCopy tinCopy;
// The copies found are being asked about: a pause (or a signal) meanwhile
// neither writes nor removes them, whatever the tree in memory is.
bool asking = false;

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

// The digest of the bytes TreeBytes would give, without making them.
Digest TreeDigest() {
  DigestMaker maker;
  if (ProjectTree == nullptr) return maker.Result();
  static constexpr char kZeros[kTopicRecordSize] = {};
  ForEachTopicOfFile(ProjectTree->root->firstChild, [&](std::string_view record, uint16_t level) {
    maker.AddRecords(record);
    if (record.size() < kTopicRecordSize) {
      maker.AddRecords(std::string_view(kZeros, kTopicRecordSize - record.size()));
    }
    const char bytes[2] = {static_cast<char>(level & 0xFF), static_cast<char>(level >> 8)};
    maker.AddLevels(std::string_view(bytes, 2));
  });
  return maker.Result();
}

void RemoveCopies() {
  treCopy.Remove();
  tinCopy.Remove();
  written = false;
}

void KeepCopies() {
  treCopy.Keep();
  tinCopy.Keep();
}

// The open project as its files hold it now. Copies made under another
// name or path (the path was changed) are of no use any more; the copies of
// a project opened anew are looked at by the offer.
void Remember() {
  const std::string now = Options.globalPath + Options.projectName;
  if (open && written && now != base) RemoveCopies();
  if (!open || now != base) {
    base = now;
    treCopy.Attach(TrePath());
    tinCopy.Attach(TinPath());
  }
  open = ProjectTree != nullptr;
  saved = TreeDigest();
}

// The tree is built from the copies: true when they load and hold exactly
// what their tree would be written as (bytes that only look like records,
// or a level file that ends the tree early, are not a copy of a tree).
bool LoadCopies() {
  TreeClear(ProjectTree);
  bool failed =
      !LoadTopicFiles(ProjectTree, treCopy.ReadPath(), tinCopy.ReadPath(), ProjectTree->root);
  std::string tre, tin, treRead, tinRead;
  if (failed || !treCopy.ReadAll(treRead) || !tinCopy.ReadAll(tinRead)) return false;
  TreeBytes(tre, tin);
  return tre == treRead && tin == tinRead;
}

}  // namespace

void NoteProjectSaved() {
  Remember();
  RemoveCopies();
}

bool OfferProjectRecovery(bool& loaded) {
  Remember();
  if (!open) return false;
  const RecoveryFound tre = treCopy.Look();
  const RecoveryFound tin = tinCopy.Look();
  const auto taken = [](RecoveryFound f) {
    return f == RecoveryFound::kCurrent || f == RecoveryFound::kChanged;
  };
  // A name that holds no copy to take keeps both: the pair is written
  // together or not at all. A level copy alone (a program ended between
  // the two) is of no use and is written over.
  for (const auto& [found, copy] : {std::pair{tre, &treCopy}, std::pair{tin, &tinCopy}}) {
    if (found == RecoveryFound::kNone || taken(found)) continue;
    KeepCopies();
    MessageBox(RecoveryKeptMessage(found, copy->FoundName()), Colors.message);
    open = loaded;
    return false;
  }
  if (tre == RecoveryFound::kNone) {
    open = loaded;
    return false;
  }
  const bool changed = tre == RecoveryFound::kChanged || tin != RecoveryFound::kCurrent;
  asking = true;
  const bool take = AskRecoveryQuestion(Colors.message, ProjectRecoverySubject(Options.projectName),
                                        changed ? kRecoveryProjectChanged : "");
  asking = false;
  if (!take) {
    RemoveCopies();
    open = loaded;
    return false;
  }
  if (!LoadCopies()) {
    TreeClear(ProjectTree);
    KeepCopies();
    MessageBox(RecoveryUnreadableMessage(treCopy.Name()), Colors.message);
    if (loaded) {
      bool failed = !LoadProject(Options.globalPath, Options.projectName);
      loaded = !failed;
    }
    open = loaded;
    return false;
  }
  // The tree stands on the files as they were when the copies' work began:
  // a save asks when they changed since.
  RememberStampAs(TrePath(), treCopy.Base());
  RememberStampAs(TinPath(), tinCopy.Base());
  loaded = true;
  saved = kUnknown;
  written = true;
  writtenDigest = TreeDigest();
  return true;
}

void DiscardProjectRecovery() {
  if (open && written) RemoveCopies();
  treCopy.Detach();
  tinCopy.Detach();
  open = false;
}

void KeepProjectRecovery() {
  if (!open || asking || treCopy.Kept() || ProjectTree == nullptr) return;
  const Digest now = TreeDigest();
  if (now == saved) {
    RemoveCopies();  // ours only, a level copy written alone included
    return;
  }
  if (written && now == writtenDigest) return;
  std::string tre, tin;
  TreeBytes(tre, tin);
  // The levels first: a record file always has its level file.
  if (tinCopy.Write(tin, RememberedStamp(TinPath())) &&
      treCopy.Write(tre, RememberedStamp(TrePath()))) {
    written = true;
    writtenDigest = now;
  }
}

void KeepRecoveryFiles() {
  KeepTextRecovery(ProgramEditor());
  KeepProjectRecovery();
}

void ResetProjectRecovery() {
  open = false;
  base.clear();
  saved = writtenDigest = Digest{};
  written = false;
  asking = false;
  treCopy.Detach();
  tinCopy.Detach();
}
