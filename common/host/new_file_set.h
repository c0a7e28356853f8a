// New files made in one folder that get their names together, at the end
// of a run that makes them (a project built from outside data): no name
// replaces anything that is there, and on a failure every name given goes
// again, so that the folder is as it was.
//
// A file may be written first as a file without a name in the folder
// (O_TMPFILE: nothing is left of it however the program ends) and named by
// a link once it is complete; that may happen on another thread than the
// naming, and ahead of it. A file that cannot be made so (the folder's file
// system makes no such files) is created under its name when it is named:
// exclusively, every write and the close checked.
//
// Nothing is synced to the disk: the files are new, and no earlier contents
// are at risk.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A new file without a name, held open until it is named or dropped.
class UnnamedFile {
 public:
  UnnamedFile() = default;
  ~UnnamedFile();  // a file not named is gone
  UnnamedFile(UnnamedFile&& other) noexcept;
  UnnamedFile& operator=(UnnamedFile&& other) noexcept;
  UnnamedFile(const UnnamedFile&) = delete;
  UnnamedFile& operator=(const UnnamedFile&) = delete;

  // Appends bytes. A failure is kept: Finish fails then.
  void Write(std::string_view bytes);
  // False when a write failed: the file is dropped.
  [[nodiscard]] bool Finish();
  bool IsOpen() const { return fd_ >= 0; }
  void Drop();

 private:
  friend class NewFileSet;
  int fd_ = -1;
  bool failed_ = false;
};

class NewFileSet {
 public:
  enum class Named {
    Ok,
    Exists,  // something of that name is there (a dangling link too)
    Failed,  // a write, the close or the naming failed; nothing of it is left
  };

  NewFileSet() = default;
  ~NewFileSet();  // the names given stay unless RemoveNames went before
  NewFileSet(const NewFileSet&) = delete;
  NewFileSet& operator=(const NewFileSet&) = delete;

  // The folder the files go in, a directory prefix in CP437 as the file
  // layer takes paths ("" for the current folder). False when it cannot be
  // opened.
  [[nodiscard]] bool Open(std::string_view folder);
  bool IsOpen() const { return dir_ >= 0; }

  // Makes file a new file without a name in the folder. False when the
  // folder's file system makes no such files (or has no room, or no
  // descriptor is left, or there is no /proc to name it through). Safe on
  // another thread than the one naming.
  [[nodiscard]] bool MakeUnnamed(UnnamedFile& file) const;

  // Naming, by the thread that opened the set, with the ending signals held
  // back (EndingSignalsHeld) so that a program that ends meanwhile can take
  // the names back first. A name is a bare file name in CP437, taken as
  // written (no other letter case is looked for).
  //
  // Gives a finished file its name; the file is no longer held then.
  [[nodiscard]] Named Name(UnnamedFile& file, std::string_view name);
  // Creates a file under name, for its contents to be written (Write) and
  // EndNamed.
  [[nodiscard]] Named BeginNamed(std::string_view name);
  void Write(std::string_view bytes);
  // False when a write or the close failed: the file goes again.
  [[nodiscard]] bool EndNamed();
  // A name given otherwise in the folder (in CP437, as above), to go with
  // the others should RemoveNames follow.
  void AddName(std::string_view name);

  // Every name given so far goes again (a failure); the set keeps no names
  // afterwards.
  void RemoveNames();
  // The names given stay for good; the set keeps no names afterwards.
  void KeepNames();
  std::size_t NamesGiven() const { return named_.size(); }

 private:
  int dir_ = -1;
  UnnamedFile current_;             // the file being written under its name
  std::string currentName_;         // its host name
  std::vector<std::string> named_;  // host names given, in order
};

// How many files a program may hold open, up to wanted, with a share of
// its descriptors left to the rest of it: the soft limit of open files is
// raised as far as that needs and the hard limit allows, and the table of
// descriptors is made that large at once. Called before the program starts
// a thread: then that costs nothing worth telling.
std::size_t FilesThatMayBeHeld(std::size_t wanted);
