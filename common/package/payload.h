// The files an unpacking program carries at the end of its own executable.
//
// Layout, appended to the program file as it was built:
//   for every entry: "ZWE2", u32 length of the path, u32 permission bits,
//                    u8 kind (0 file, 1 symbolic link), u64 length of the data,
//                    u32 CRC-32 of the data, u32 CRC-32 of everything of the
//                    entry before it and of the path,
//                    the path (relative, "/"-separated, UTF-8), the data
//                    (the file's bytes, or the link's target)
//   trailer (the last 24 bytes of the file): u64 offset of the first entry,
//                    u64 number of entries, "ZWPAKET2"
// All numbers are little-endian. A program file without the trailer carries
// nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace package {

struct PayloadEntry {
  std::string path;      // relative to the part it belongs to, e.g. "man/man1/zweig.1"
  uint32_t mode = 0644;  // permission bits of a file
  bool link = false;     // a symbolic link whose target is data
  std::string data;
  bool intact = true;  // read: the data matches its checksum
};

// Payloads larger than this are refused when read, so that a damaged
// trailer cannot make a reader take memory without bound.
constexpr uint64_t kMaxPayloadBytes = 256ull << 20;

// Appends the entries and the trailer to the file at path. False when the
// file cannot be opened or a write fails.
bool AppendPayload(const std::string& path, const std::vector<PayloadEntry>& entries);

enum class PayloadStatus { Ok, Missing, Damaged, Unreadable };

// Reads the entries carried at the end of the file at path. Missing: the
// file has no trailer; Damaged: the trailer or an entry does not fit the
// file, an entry's header or path does not match its checksum, or an
// entry's path is not a plain relative path. An entry whose data does not
// match its checksum is read all the same, marked as not intact: its path
// tells which part of the payload is damaged.
PayloadStatus ReadPayload(const std::string& path, std::vector<PayloadEntry>& entries);

// A relative path made of names, none of them "." or "..", without a
// leading "/" or an empty part.
bool IsPlainRelativePath(const std::string& path);

}  // namespace package
