/*
 * Appends a list of entries to an existing program file and reads them back from its end.
 * AppendPayload builds the entries and the trailer in one buffer and writes it in one go.
 * ReadPayload works backwards: the trailer gives the offset and the count, then the entries are
 * walked in order. Both rest on the same size constants, number helpers and checksum helper, so a
 * change to the layout must be made on both sides.
 */
#include "common/package/payload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/host/write_all.h"

namespace package {

namespace {

constexpr char kEntryMagic[4] = {'Z', 'W', 'E', '2'};
constexpr char kTrailerMagic[8] = {'Z', 'W', 'P', 'A', 'K', 'E', 'T', '2'};
constexpr std::size_t kTrailerSize = 24;
// The header up to the data's checksum, and the whole header.
constexpr std::size_t kHeaderCheckedSize = 4 + 4 + 4 + 1 + 8 + 4;
// 25 + 4 = 29 bytes; ReadPayload's field offsets 4, 8, 12, 13, 21 and 25 follow the order in which
// AppendPayload puts the fields.
constexpr std::size_t kEntryHeaderSize = kHeaderCheckedSize + 4;
constexpr uint32_t kMaxPathLength = 4096;

// CRC-32 of the bytes, continuing from crc (0 to start).
uint32_t Crc(uint32_t crc, const char* bytes, std::size_t length) {
  uLong value = crc;
  while (length > 0) {
    // crc32 takes its length as uInt, so pieces of at most 1 GiB keep the cast from cutting off a
    // larger size.
    const uInt piece = static_cast<uInt>(std::min<std::size_t>(length, 1u << 30));
    value = crc32(value, reinterpret_cast<const Bytef*>(bytes), piece);
    bytes += piece;
    length -= piece;
  }
  return static_cast<uint32_t>(value);
}

void PutNumber(std::string& out, uint64_t value, int bytes) {
  // Lowest byte first: 300 in 4 bytes becomes 2C 01 00 00.
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint64_t GetNumber(const char* in, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) {
    // Without the step over unsigned char, a byte such as FF would be sign-extended where char is
    // signed and fill the higher bytes.
    value |= static_cast<uint64_t>(static_cast<unsigned char>(in[i])) << (8 * i);
  }
  return value;
}

bool ReadAt(int fd, char* buffer, std::size_t length, off_t offset) {
  std::size_t done = 0;
  while (done < length) {
    ssize_t n = pread(fd, buffer + done, length - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    // Zero means the file ended before length bytes came, which counts as a failure.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool IsPlainRelativePath(const std::string& path) {
  if (path.empty() || path.front() == '/' || path.back() == '/') return false;
  std::size_t start = 0;
  // For "a/b" the parts start at 0 and 2, then start is 4, past the size 3, and the loop ends;
  // "a//b" gives an empty part.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string::npos) {
      return false;
    }
    start = end + 1;
  }
  return true;
}

bool AppendPayload(const std::string& path, const std::vector<PayloadEntry>& entries) {
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0;
  // The size before appending is where the first entry will lie.
  const uint64_t start = ok ? static_cast<uint64_t>(st.st_size) : 0;
  std::string bytes;
  for (const PayloadEntry& entry : entries) {
    const std::size_t header = bytes.size();
    bytes.append(kEntryMagic, sizeof kEntryMagic);
    PutNumber(bytes, entry.path.size(), 4);
    PutNumber(bytes, entry.mode, 4);
    PutNumber(bytes, entry.link ? 1 : 0, 1);
    PutNumber(bytes, entry.data.size(), 8);
    PutNumber(bytes, Crc(0, entry.data.data(), entry.data.size()), 4);
    // The path is not in the buffer yet, so the checksum runs over the 25 header bytes and
    // continues over the path.
    const uint32_t headerCrc = Crc(Crc(0, bytes.data() + header, kHeaderCheckedSize),
                                   entry.path.data(), entry.path.size());
    PutNumber(bytes, headerCrc, 4);
    bytes += entry.path;
    bytes += entry.data;
  }
  PutNumber(bytes, start, 8);
  PutNumber(bytes, entries.size(), 8);
  bytes.append(kTrailerMagic, sizeof kTrailerMagic);
  ok = ok && WriteAll(fd, bytes);
  if (close(fd) != 0) ok = false;
  return ok;
}

PayloadStatus ReadPayload(const std::string& path, std::vector<PayloadEntry>& entries) {
  entries.clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return PayloadStatus::Unreadable;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return PayloadStatus::Unreadable;
  }
  const uint64_t fileSize = static_cast<uint64_t>(st.st_size);
  char trailer[kTrailerSize];
  if (fileSize < kTrailerSize ||
      !ReadAt(fd, trailer, kTrailerSize, static_cast<off_t>(fileSize - kTrailerSize))) {
    close(fd);
    return fileSize < kTrailerSize ? PayloadStatus::Missing : PayloadStatus::Unreadable;
  }
  if (std::memcmp(trailer + 16, kTrailerMagic, sizeof kTrailerMagic) != 0) {
    close(fd);
    return PayloadStatus::Missing;
  }
  const uint64_t start = GetNumber(trailer, 8);
  const uint64_t count = GetNumber(trailer + 8, 8);
  const uint64_t end = fileSize - kTrailerSize;
  // start > end comes first so that end - start cannot wrap. The count is compared by division, as
  // a product could overflow: 100 bytes hold at most 3 headers of 29.
  if (start > end || end - start > kMaxPayloadBytes || count > (end - start) / kEntryHeaderSize) {
    close(fd);
    return PayloadStatus::Damaged;
  }
  std::string bytes(end - start, '\0');
  const bool read = ReadAt(fd, bytes.data(), bytes.size(), static_cast<off_t>(start));
  close(fd);
  if (!read) return PayloadStatus::Unreadable;

  std::size_t pos = 0;
  for (uint64_t i = 0; i < count; ++i) {
    if (bytes.size() - pos < kEntryHeaderSize ||
        std::memcmp(bytes.data() + pos, kEntryMagic, sizeof kEntryMagic) != 0) {
      entries.clear();
      return PayloadStatus::Damaged;
    }
    const char* header = bytes.data() + pos;
    const uint64_t pathLength = GetNumber(header + 4, 4);
    const uint32_t mode = static_cast<uint32_t>(GetNumber(header + 8, 4));
    const uint64_t kind = GetNumber(header + 12, 1);
    const uint64_t dataLength = GetNumber(header + 13, 8);
    const uint32_t dataCrc = static_cast<uint32_t>(GetNumber(header + 21, 4));
    const uint32_t headerCrc = static_cast<uint32_t>(GetNumber(header + 25, 4));
    pos += kEntryHeaderSize;
    const uint64_t left = bytes.size() - pos;
    // pathLength is held against left before it is subtracted and before the checksum reads that
    // many bytes.
    if (pathLength > kMaxPathLength || kind > 1 || pathLength > left ||
        dataLength > left - pathLength ||
        Crc(Crc(0, header, kHeaderCheckedSize), bytes.data() + pos, pathLength) != headerCrc) {
      entries.clear();
      return PayloadStatus::Damaged;
    }
    PayloadEntry entry;
    entry.path = bytes.substr(pos, pathLength);
    // Only the permission bits are kept; set-user-ID and the like are dropped.
    entry.mode = mode & 0777;
    entry.link = kind == 1;
    entry.data = bytes.substr(pos + pathLength, dataLength);
    entry.intact = Crc(0, entry.data.data(), entry.data.size()) == dataCrc;
    pos += pathLength + dataLength;
    if (!IsPlainRelativePath(entry.path)) {
      entries.clear();
      return PayloadStatus::Damaged;
    }
    entries.push_back(std::move(entry));
  }
  // The entries must fill the range exactly; with a count of 0 only an empty range passes.
  if (pos != bytes.size()) {
    entries.clear();
    return PayloadStatus::Damaged;
  }
  return PayloadStatus::Ok;
}

}  // namespace package
