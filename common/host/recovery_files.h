// Recovery files: copies of work not yet saved, kept beside the file they
// stand for under a name that no data format uses.
//
// A copy is a file of its own: written only as a new regular file of this
// user under its own name (never through a link there), with the permission
// bits of the file it stands for, and read back only when it is such a file.
// Beside it a base note records the stamp of the file as it was when the
// work in the copy started from it, so that taking the copy over can tell
// whether the file changed since. A running program holds the copies it
// wrote or took with a lock; another program finds them in use.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "common/host/file_stamp.h"

// A recovery file is named like the file it stands for (as that is found on
// disk) with this appended: KAP1.TXT -> KAP1.TXT.~ZW.
inline constexpr char kRecoverySuffix[] = ".~ZW";
// Its base note: KAP1.TXT -> KAP1.TXT.~ZI, one line of numbers.
inline constexpr char kRecoveryBaseSuffix[] = ".~ZI";

// The recovery file of path.
std::string RecoveryFileName(std::string_view path);

// What stands at a copy's name.
enum class RecoveryFound {
  kNone,        // nothing
  kCurrent,     // a copy made from the file as it is now; held
  kChanged,     // a copy whose file changed since (or whose base is not known); held
  kInUse,       // a copy that another running program holds; kept
  kForeign,     // no copy of ours: a link, a folder, a special file, a file of
                // several names or of another user; kept
  kUnreadable,  // a copy of ours that cannot be opened; kept
};

// The recovery copy of one file. A name that holds anything but a copy held
// here is kept: never written over nor removed while attached.
class RecoveryCopy {
 public:
  RecoveryCopy() = default;
  ~RecoveryCopy();
  RecoveryCopy(const RecoveryCopy&) = delete;
  RecoveryCopy& operator=(const RecoveryCopy&) = delete;

  // The copy of the file at path (as the program names it). Lets go of the
  // copy attached before.
  void Attach(std::string_view path);
  // Lets go of the copy: its lock goes, its files stay.
  void Detach();
  bool Attached() const { return !copyName_.empty(); }
  // The copy's name, as RecoveryFileName gives it.
  const std::string& Name() const { return copyName_; }

  // Looks at the copy's name without following a link. A copy of ours that
  // no other program holds is held from now on (kCurrent, kChanged); any
  // other thing there is kept (kInUse, kForeign, kUnreadable), and so is a
  // copy whose note's name holds something that is no file of ours
  // (kForeign: the copy could never be written again).
  RecoveryFound Look();
  // The name that Look's finding is about: the copy's, or its note's.
  const std::string& FoundName() const { return foundName_; }
  // The stamp of the file that the held copy's work started from, as its
  // note tells (read by Look); kUnknownStamp when that is not known.
  const FileStamp& Base() const { return base_; }
  // A path that reads the held copy itself, whatever comes to stand at its
  // name meanwhile (through /proc; the name itself where that is missing).
  // Empty when none is held.
  std::string ReadPath() const;
  // Reads the held copy whole. False on a read error or when none is held.
  bool ReadAll(std::string& bytes) const;
  // The name is kept as it stands from now on (a copy that could not be
  // read); the lock on it goes.
  void Keep();
  bool Kept() const { return kept_; }

  // Writes bytes as the copy, base being the stamp of the file its work
  // started from: only where the name is free or holds the copy held here,
  // as a new file with the file's permission bits, synced to the disk and
  // held before it has its name. False when nothing was written (the old
  // copy then stays as it was).
  bool Write(std::string_view bytes, const FileStamp& base);
  // Removes the copy held here and its note; nothing else.
  void Remove();
  // Holds a copy now.
  bool Held() const { return fd_ >= 0; }

 private:
  void Release();
  // found, unless the note's name holds something that is no file of ours.
  RecoveryFound LookAtNote(RecoveryFound found);
  bool WriteNote(const FileStamp& base, mode_t mode);

  std::string filePath_;
  std::string copyName_;
  std::string noteName_;
  std::string foundName_;
  int fd_ = -1;  // the held copy, locked
  dev_t device_ = 0;
  ino_t inode_ = 0;
  bool kept_ = false;
  FileStamp base_ = kUnknownStamp;
  bool noteWritten_ = false;  // the note there holds noteBase_
  FileStamp noteBase_;
};
