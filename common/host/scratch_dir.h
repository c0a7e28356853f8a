// A folder of one's own for files made before they are moved into place: a
// hidden folder with a unique name inside a given folder (so the files move
// out by a rename), removed with the files left in it when the object goes,
// or when a signal ends the program.
#pragma once

#include <string>
#include <string_view>

class ScratchDir {
 public:
  ScratchDir() = default;
  ~ScratchDir() { Remove(); }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // Creates the folder inside parent (a directory prefix: empty for the
  // current folder, or ending in "/"). False when it cannot be made.
  bool Create(std::string_view parent);
  // The folder as a directory prefix ending in "/", in CP437 like every
  // path given to the file layer; empty before Create.
  const std::string& Prefix() const { return prefix_; }
  // Moves the file name out of the folder to target in one step that never
  // replaces anything: false when target exists (or the move fails). The
  // name is taken as written (in UTF-8), without looking for case variants.
  bool MoveOut(std::string_view name, std::string_view target) const;
  // Deletes the files in the folder and the folder.
  void Remove();

 private:
  std::string prefix_;
  std::string hostPrefix_;  // the same in the host's bytes
  int unfinished_ = -1;     // registered for removal by an ending signal
};
