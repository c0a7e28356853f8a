/*
 * Counts bytes against a fixed capacity while malloc supplies the real memory. The capacity and
 * the bytes in use are shared by blocks and claims, so either one leaves less room for the other.
 * HeapFits applies the reserve, and AllocCopy and HeapClaim::Grow ask it before taking anything;
 * HeapAlloc checks the capacity alone. Blocks don't record their size, so the caller passes it
 * again on release.
 */
#include "common/host/heap.h"

#include <cstdlib>
#include <cstring>
#include <limits>

int32_t HeapReserve = kDefaultHeapReserve;

namespace {
std::size_t capacity = kDefaultHeapCapacity;
std::size_t inUse = 0;
}  // namespace

void SetHeapCapacity(std::size_t bytes) {
  capacity = bytes;
}
std::size_t HeapCapacity() {
  return capacity;
}
std::size_t HeapInUse() {
  return inUse;
}

std::size_t LargestFreeBlock() {
  // The capacity can be set below what is already in use; the unsigned subtraction would then wrap
  // to a huge free block.
  return inUse >= capacity ? 0 : capacity - inUse;
}
std::size_t FreeMemory() {
  return LargestFreeBlock();
}

bool HeapFits(std::size_t n) {
  // A negative reserve counts as 0. With 15000 bytes free and a reserve of 10240, n fits up to
  // 4760.
  int64_t reserve = HeapReserve < 0 ? 0 : HeapReserve;
  return static_cast<uint64_t>(LargestFreeBlock()) >= static_cast<uint64_t>(n) + reserve;
}

std::size_t HeapRoom() {
  const std::size_t free = LargestFreeBlock();
  const auto reserve = static_cast<std::size_t>(HeapReserve < 0 ? 0 : HeapReserve);
  return free > reserve ? free - reserve : 0;
}

void* HeapAlloc(std::size_t n) {
  if (n > LargestFreeBlock()) return nullptr;
  // malloc(0) may return null, which would look like a failure, so one byte is requested while 0
  // is counted.
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) return nullptr;
  inUse += n;
  return p;
}

void HeapFree(void* block, std::size_t n) {
  if (block == nullptr) return;
  std::free(block);
  // Stops at 0 instead of wrapping, as when a block outlives ResetHeap.
  inUse = n > inUse ? 0 : inUse - n;
}

void* AllocCopy(const void* source, std::size_t size) {
  if (!HeapFits(size)) return nullptr;
  void* p = HeapAlloc(size);
  if (p != nullptr) CopyBytes(p, source, size);
  return p;
}

void FreeBlock(void* block, std::size_t size) {
  HeapFree(block, size);
}

void CopyBytes(void* destination, const void* source, std::size_t count) {
  if (count == 0) return;
  std::memmove(destination, source, count);
}

HeapClaim::~HeapClaim() {
  inUse = bytes_ > inUse ? 0 : inUse - bytes_;
}

bool HeapClaim::Grow(std::size_t n) {
  if (!HeapFits(n)) return false;
  inUse += n;
  bytes_ += n;
  return true;
}

bool ParseHeapSize(std::string_view text, std::size_t& bytes) {
  std::size_t unit = 1;
  if (!text.empty()) {
    const char last = text.back();
    if (last == 'K' || last == 'k') unit = 1024;
    if (last == 'M' || last == 'm') unit = 1024 * 1024;
    if (unit != 1) text.remove_suffix(1);
  }
  if (text.empty()) return false;
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
  std::size_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const auto digit = static_cast<std::size_t>(c - '0');
    // Tested before multiplying, so the value never wraps. Were the limit 255, "256" would fail at
    // its 6: 25 > (255 - 6) / 10 = 24.
    if (value > (kMax - digit) / 10) return false;
    value = value * 10 + digit;
  }
  if (value == 0 || value > kMax / unit) return false;
  bytes = value * unit;
  return true;
}

void ApplyHeapEnvironment() {
  const char* text = std::getenv(kHeapEnvironmentVariable);
  std::size_t bytes = 0;
  if (text != nullptr && ParseHeapSize(text, bytes)) SetHeapCapacity(bytes);
}

void ResetHeap() {
  capacity = kDefaultHeapCapacity;
  inUse = 0;
  HeapReserve = kDefaultHeapReserve;
}
