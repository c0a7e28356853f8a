// The ZIP container of the office and e-book formats, packed by libzip: the
// entries in the order added, the first one (the mimetype of ODF and EPUB)
// stored, the others deflated. Small parts are handed over as text, large
// ones as a range of a scratch file that is read only while packing.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "common/host/anonymous_file.h"

struct zip;
struct zip_source;

class FileReplacement;

class ZipPackage {
 public:
  ZipPackage() = default;
  ~ZipPackage();
  ZipPackage(const ZipPackage&) = delete;
  ZipPackage& operator=(const ZipPackage&) = delete;

  // An empty package, its entries dated mtime. False when libzip cannot
  // make one.
  [[nodiscard]] bool Begin(std::time_t mtime);
  // An entry stored as it is (no compression), for the mimetype.
  [[nodiscard]] bool AddStored(const std::string& name, std::string_view bytes) {
    return AddBuffer(name, bytes, true);
  }
  [[nodiscard]] bool AddText(const std::string& name, std::string_view bytes) {
    return AddBuffer(name, bytes, false);
  }
  // The bytes [offset, offset + length) of file, read when the package is
  // written; the file must outlive Write.
  [[nodiscard]] bool AddRange(const std::string& name, const AnonymousFile& file,
                              std::uint64_t offset, std::uint64_t length);
  // Packs every entry and writes the whole container to out. False when
  // packing or a write failed (out then has a failure to report).
  [[nodiscard]] bool Write(FileReplacement& out);

 private:
  bool AddBuffer(const std::string& name, std::string_view bytes, bool store);
  bool Added(long long index, bool store);

  zip* archive_ = nullptr;
  zip_source* target_ = nullptr;  // the container, made in memory
  std::time_t mtime_ = 0;
};
