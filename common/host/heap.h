// Heap budget: the PC heap of the original platform, kept as a fixed capacity
// in bytes that every allocation made under the heap rules is counted against.
// The largest free block is capacity minus the bytes in use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Bytes that every allocation of the tree store, the string list and the heap
// copies must leave free. 10240 at program start.
extern int32_t HeapReserve;

constexpr std::size_t kDefaultHeapCapacity = 64u * 1024u * 1024u;
constexpr int32_t kDefaultHeapReserve = 10240;

// Sets the capacity (tests use small ones to reach out-of-memory paths).
void SetHeapCapacity(std::size_t bytes);
std::size_t HeapCapacity();
std::size_t HeapInUse();

// Largest free block = capacity - bytes in use (never negative).
std::size_t LargestFreeBlock();
// Total free memory as shown on the status line; equal to LargestFreeBlock().
std::size_t FreeMemory();

// "fits": LargestFreeBlock() >= n + HeapReserve.
bool HeapFits(std::size_t n);
// What may still be taken under that rule: LargestFreeBlock() less the
// reserve, 0 when the reserve is not free.
std::size_t HeapRoom();

// Allocates n bytes counted against the budget, without the reserve test
// (callers that need the reserve rule test HeapFits first). Returns nullptr
// when n exceeds LargestFreeBlock(). n may be 0 (a unique non-null pointer).
void* HeapAlloc(std::size_t n);
// Releases a block of n bytes obtained from HeapAlloc/AllocCopy; nullptr is ignored.
void HeapFree(void* block, std::size_t n);

// Allocates size bytes under the reserve rule and copies size bytes from
// source into them; nullptr (nothing allocated) when they do not fit.
void* AllocCopy(const void* source, std::size_t size);
// Releases a block of size bytes.
void FreeBlock(void* block, std::size_t size);
// Copies count bytes from source to destination, from the first upwards;
// nothing for 0.
void CopyBytes(void* destination, const void* source, std::size_t count);

// A share of the budget held without a block behind it: what a program
// keeps in containers of its own (names, lines of a report) is counted
// against the budget as the heap's blocks are, and given back when the
// claim ends.
class HeapClaim {
 public:
  HeapClaim() = default;
  ~HeapClaim();
  HeapClaim(const HeapClaim&) = delete;
  HeapClaim& operator=(const HeapClaim&) = delete;

  // Adds n bytes under the reserve rule (HeapFits); false, nothing added,
  // when they do not fit.
  [[nodiscard]] bool Grow(std::size_t n);
  std::size_t Bytes() const { return bytes_; }

 private:
  std::size_t bytes_ = 0;
};

// The heap budget a user sets for every program: the environment variable
// ZWEIG_HEAP holds a number of bytes, optionally followed by K (1024 bytes)
// or M (1024 * 1024 bytes), in either case.
inline constexpr char kHeapEnvironmentVariable[] = "ZWEIG_HEAP";
// Reads such a value; false (bytes unchanged) for anything else: an empty
// text, other characters, 0, or a value beyond what the host can count.
bool ParseHeapSize(std::string_view text, std::size_t& bytes);
// Sets the capacity from ZWEIG_HEAP when it holds a valid value; otherwise
// the capacity stays as it is. Programs call it once at start.
void ApplyHeapEnvironment();

// Back to program-start state: default capacity, nothing in use counted,
// HeapReserve = 10240. For tests; blocks still held are forgotten.
void ResetHeap();
