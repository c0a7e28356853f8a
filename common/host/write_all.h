// Writing every byte to a descriptor: write(2) may take fewer bytes than
// given, or be interrupted by a signal, and is called again until all are
// written.
#pragma once

#include <cstddef>
#include <string_view>

// Writes size bytes from data at the descriptor's offset. False when a write
// fails (or writes nothing). Async-signal-safe.
bool WriteAll(int fd, const void* data, std::size_t size);
inline bool WriteAll(int fd, std::string_view bytes) {
  return WriteAll(fd, bytes.data(), bytes.size());
}
