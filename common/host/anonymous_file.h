// A file without a name, for data a program puts aside while it works and
// reads back before it ends (the parts of a document before they are packed,
// the input of a program it runs). The system removes it when it is closed,
// however the program ends: nothing is ever left of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class AnonymousFile {
 public:
  AnonymousFile() = default;
  ~AnonymousFile();
  AnonymousFile(const AnonymousFile&) = delete;
  AnonymousFile& operator=(const AnonymousFile&) = delete;

  // Makes the file in hostFolder (a folder of the host, "" for the current
  // one), where it takes room on the disk the result goes to, or in the
  // system's folder for temporary files when that folder cannot hold such a
  // file. False when neither can.
  [[nodiscard]] bool Create(const std::string& hostFolder);
  // Appends bytes (buffered). A failure (a full disk) is kept: Failed() then
  // stays true and nothing more is written.
  void Write(std::string_view bytes);
  // Writes out what is buffered; false when any write failed.
  [[nodiscard]] bool Flush();
  bool Failed() const { return failed_; }
  // Bytes written so far, the buffered ones included.
  std::uint64_t Size() const { return size_; }
  // Reads up to n bytes at offset (after a Flush); the count read, 0 at the
  // end, -1 on an error.
  long long ReadAt(std::uint64_t offset, void* to, std::size_t n) const;
  // The open descriptor (after a Flush), for a program to read: its offset
  // is set to the start by Rewind.
  int Descriptor() const { return fd_; }
  [[nodiscard]] bool Rewind();

 private:
  int fd_ = -1;
  bool failed_ = false;
  std::uint64_t size_ = 0;
  std::string buffer_;
};
