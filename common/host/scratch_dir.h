// A folder of one's own for files made before they are moved into place: a
// hidden folder with a unique name inside a given folder (so the files move
// out by a rename), removed with the files left in it when the object goes.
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
  // The folder as a directory prefix ending in "/"; empty before Create.
  const std::string& Prefix() const { return prefix_; }
  // Deletes the files in the folder and the folder.
  void Remove();

 private:
  std::string prefix_;
};
