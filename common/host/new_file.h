// A file made new: created only where no file of that name exists (in any
// letter case), written through a buffer, every write and the close checked.
// Programs that refuse to overwrite anything write their files with it.
// While it is open, a signal that ends the program removes it.
#pragma once

#include <string>
#include <string_view>

class NewFile {
 public:
  enum class Created { Ok, Exists, Failed };

  NewFile() = default;
  ~NewFile();  // an open file is closed and removed: only Close keeps it
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // Creates path exclusively. Exists: a file, folder or link of that name
  // (or one differing only in case) is there already, and nothing changed.
  Created Create(std::string_view path);
  // The same for a name taken exactly as written (in UTF-8), without
  // looking for case variants: for a folder that can hold none, such as a
  // scratch folder.
  Created CreateExact(std::string_view path);
  void Write(std::string_view bytes);
  bool Error() const { return error_; }
  // Writes what is buffered and closes; false when any write or the close
  // failed (the file then stays, for the caller to remove).
  bool Close();
  // Closes and removes the file this object created (also after Close);
  // a file it did not create is never touched.
  void Discard();
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }  // the host's bytes

 private:
  void Flush();
  Created Open(std::string path);
  int fd_ = -1;
  int unfinished_ = -1;  // registered for removal by an ending signal while open
  bool ours_ = false;    // created by this object
  bool error_ = false;
  std::string path_;
  std::string buffer_;
};
