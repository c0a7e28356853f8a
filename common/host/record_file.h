// Files of fixed-size records, read through a buffer of their own and
// written as replacements.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/host/file_replace.h"

// File of fixed-size records (Pascal "file of T"). Created files are
// written as replacements, as TextWriter writes.
class RecordFile {
 public:
  RecordFile() = default;
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  bool OpenRead(std::string_view path, std::size_t recordSize);
  // Starts a new file that replaces path at Close.
  bool Create(std::string_view path, std::size_t recordSize);
  // Reads one whole record; false at the end or on a short record (Error()
  // tells a short/failed read from a clean end).
  bool Read(void* record);
  bool Write(const void* record);
  // True when no further byte can be read (a read error sets Error()).
  bool AtEnd();
  bool Error() const { return error_ || out_.Failed(); }
  // Closes a file being read; a created file replaces the old one when every
  // write succeeded. False when a read, a write or the close failed.
  bool Close();
  // Drops a created file; the old file stays.
  void Discard() { out_.Discard(); }
  bool IsOpen() const { return fd_ >= 0 || out_.Active(); }

 private:
  bool Fill();   // refills the read buffer; false at the end or on an error
  int fd_ = -1;  // the file being read
  FileReplacement out_;
  std::size_t size_ = 0;
  bool error_ = false;
  std::vector<char> buffer_;  // the read buffer while the file is open
  std::size_t pos_ = 0, len_ = 0;
};
