// Replacing a file without putting its old contents at risk.
//
// The new contents go to a scratch file in the folder of the file, created
// new and exclusively under a fresh name (an existing name, a symbolic link
// included, is never opened or reused). Every write, the flush, the sync (of
// contents that replace an existing file) and the close are checked; only
// then does one rename put the scratch file in the file's place. Until that
// rename the old file stays whole, and on every failure the scratch file is
// removed again.
//
// - A file new by its name is written, where the file system can, as a file
//   without a name in the folder (O_TMPFILE) that gets its name when it is
//   complete: nothing is left of it should the program end before, however
//   it ends. A file of that name that comes meanwhile is not replaced (the
//   commit fails). Its ScratchPath is then a path under /proc/self/fd.
//
// - A symbolic link is followed: the file it names is replaced and the link
//   stays a link (BeginOwnFile: refused).
// - The new file keeps the old one's permission bits (and, where the system
//   lets us, its owner and group). A new file gets 0666 less the umask.
// - A file that exists but is not a regular file, or that is read-only (not
//   writable for us, or without any write bit), is refused: Begin fails and
//   nothing is created.
// - A file with several hard links: the name written to gets the new
//   contents, the other names keep the old ones.
// - Scratch files are registered while they exist, so that a signal that ends
//   the program removes them (scratch_registry.h), and the ending signals are
//   held back while scratch files are created and renamed (signals.h).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class FileReplacement {
 public:
  FileReplacement() = default;
  ~FileReplacement();  // an unfinished replacement is discarded
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Starts replacing path (resolved as the file layer resolves names: "\" is
  // "/", an existing case variant is used). False when the file cannot be
  // replaced; nothing was created then. A replacement begun before is
  // discarded first.
  bool Begin(std::string_view path);
  // The same for a path that is the host's already (no "\" and no case to
  // resolve), as a program that keeps its own listing of a folder gives.
  bool BeginHostPath(const std::string& hostPath);
  // Starts writing hostPath (the host's path, as for BeginHostPath), known
  // to the caller to be new by its name, as a file without a name in its
  // folder (O_TMPFILE), which Commit names. The name is not looked at: the
  // Commit fails, and nothing is replaced, when anything is there by then
  // (a dangling link too); the caller then begins again the usual way.
  // False, with nothing begun, where the folder's file system makes no
  // such files. It registers no scratch file and touches no other state of
  // the program, so a thread of its own may begin and write such a file
  // and hand it over to the thread that commits it (one thread at a time
  // uses it).
  bool BeginNewHostPath(const std::string& hostPath);
  // Starts replacing path by the file source (a host path) itself, where
  // source is a regular file with no other name in the same folder, synced
  // to the disk first; the replacement is then finished already. False,
  // with nothing begun, otherwise (the caller copies source instead).
  bool BeginLinked(const std::string& source, std::string_view path);
  // Starts replacing the file named by hostPath itself, never a link's
  // target: a symbolic link, or anything but a regular file, at the name
  // refuses (nothing is created). The new file gets mode, and is private
  // (0600) until it has it.
  bool BeginOwnFile(const std::string& hostPath, mode_t mode);
  // Begun, and neither committed nor discarded.
  bool Active() const { return state_ != State::Idle; }
  // The file being replaced is this one (a copy onto its own source).
  bool Replaces(const struct stat& file) const;

  // Writes bytes to the scratch file (buffered). A failure is kept: every
  // later write fails too, and Finish and Commit fail.
  bool Write(const void* data, std::size_t size);
  bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
  // Writes what is left to read of the open file fd, copied by the system
  // without passing through the program. False when the system cannot copy
  // between the two files, or found nothing to copy: nothing was written
  // then, and the caller copies by reading and writing. True otherwise, the
  // outcome being in Failed().
  bool CopyFrom(int fd);
  bool Failed() const { return failed_; }
  // Makes the replacement fail (a writer that found its input wanting).
  void Fail() { failed_ = true; }
  // Gives the new file these permission bits instead of the old file's.
  bool SetMode(mode_t mode);
  // Syncs the contents to the disk before the rename also when no file of
  // the name existed (a copy that is to outlast a crash of the machine).
  void SyncAlways() { syncAlways_ = true; }
  // A second descriptor (close-on-exec) of the new file while it is being
  // written, which stays open after Commit: a lock taken on it holds the
  // file from the moment it has its name. -1 when none can be made.
  int DuplicateDescriptor() const;

  // Flushes, syncs and closes the scratch file. False when anything failed,
  // now or before; the scratch file is removed then.
  bool Finish();
  // Finish, then the one rename over the file. False when the file was not
  // replaced: it is as it was, and no scratch file is left.
  bool Commit();
  // Drops the scratch file; the file stays as it was.
  void Discard();

  // The host path of the file being replaced (links followed), and of the
  // scratch file (readable after Finish until Commit or Discard).
  const std::string& TargetPath() const { return target_; }
  const std::string& ScratchPath() const { return scratch_; }

 private:
  friend bool CommitTogether(std::initializer_list<FileReplacement*> replacements);
  friend class ReplacementBatch;
  enum class State { Idle, Writing, Finished };
  bool FlushBuffer();
  bool WriteOut(const char* data, std::size_t size);
  void RemoveScratch();
  // ownMode >= 0: the name itself with those bits (BeginOwnFile).
  bool BeginWith(const std::string& resolved, const std::string* linkOf, int ownMode = -1);
  bool NeedsSync() const;
  bool PutInPlace();
  bool SyncAlone();
  // Moves other's replacement into this one; other is idle then.
  void TakeOver(FileReplacement& other);
  // Finish for several at once (ok[i]: list[i] is finished).
  static void FinishAll(std::span<FileReplacement* const> list, bool* ok, bool perFileSystem);
  static std::size_t RenameAll(std::span<FileReplacement* const> list, bool stopAtFailure);

  State state_ = State::Idle;
  int fd_ = -1;
  bool failed_ = false;
  std::string target_;
  std::string scratch_;
  int slot_ = -1;           // registry slot of the scratch path
  bool anonymous_ = false;  // a new file written without a name (O_TMPFILE)
  bool linked_ = false;     // the scratch name is a second name of a file
  bool replacing_ = false;  // a file of the name existed at Begin
  bool syncAlways_ = false;
  dev_t oldDevice_ = 0;
  ino_t oldInode_ = 0;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  off_t written_ = 0;     // bytes written to the scratch file so far
  off_t writingOut_ = 0;  // how far the system was asked to write them out
};

// Commits several replacements as one: every one is finished first, and only
// when all are complete are they renamed, in the order given, with the ending
// signals held back until the last rename. False when one could not be
// finished (then every scratch file is removed and no file changed) or, in
// the rare case of a failed rename, when not every file was replaced.
bool CommitTogether(std::initializer_list<FileReplacement*> replacements);

// Replacements of many files, one after another (a run over the texts of a
// project), finished in groups: the contents of a group are synced to the
// disk together (one sync per file system instead of one per file), then
// each file is renamed into place in the order added. No old file is
// replaced before its new contents are on the disk, and each stays whole
// until its rename. A batch not committed is discarded when it ends.
class ReplacementBatch {
 public:
  static constexpr std::size_t kGroup = 32;  // the size at which to commit

  ReplacementBatch() = default;
  ~ReplacementBatch();
  ReplacementBatch(const ReplacementBatch&) = delete;
  ReplacementBatch& operator=(const ReplacementBatch&) = delete;

  // Takes over a replacement whose contents are written (it is idle
  // afterwards). False, and the replacement discarded, when a write failed.
  bool Add(FileReplacement& replacement);
  // True when a replacement of the file at path (links followed, any of its
  // names) is pending: it must be committed before that file is read again.
  bool Holds(std::string_view path) const;
  std::size_t Size() const { return pending_.size(); }
  bool Full() const { return pending_.size() >= kGroup; }
  // Syncs and renames the pending replacements in order and returns how
  // many were renamed; on the first that fails, it and every one behind it
  // are dropped (their files stay as they were). The batch is empty then.
  std::size_t Commit();

 private:
  std::vector<std::unique_ptr<FileReplacement>> pending_;
};

// Whether contents are synced to the disk before they replace a file (on at
// program start). Only a stop of the whole machine tells the difference;
// fuzz targets, which replace files thousands of times a second in a
// scratch folder, switch it off.
void SetSyncToDisk(bool on);
