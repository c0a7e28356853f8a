#include "tools/zwimport/parser_memory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <pugixml.hpp>

#include "common/host/heap.h"

namespace zwimport {

// Every block of cmark's starts with a header whose last word tells a small
// block from a large one. A small block's header gives the size asked for
// and the room it has (a multiple of 16, at least 16, so that a freed one
// can hold the link to the next of its room); a large block's links it into
// the list of those held, so that a run can free all of them at once.
namespace {

constexpr std::uint32_t kSmallKind = 0x5A5A5A5A;
constexpr std::uint32_t kLargeKind = 0xA5A5A5A5;

struct alignas(std::max_align_t) SmallHeader {
  std::size_t size;
  std::uint32_t room;
  std::uint32_t kind;
};

std::uint32_t KindOf(void* pointer) {
  std::uint32_t kind;
  std::memcpy(&kind, static_cast<char*>(pointer) - sizeof kind, sizeof kind);
  return kind;
}

std::size_t RoomFor(std::size_t size) {
  return size <= 16 ? 16 : (size + 15) & ~std::size_t{15};
}

}  // namespace

struct alignas(std::max_align_t) CmarkMemory::Large {
  Large* previous;
  Large* next;
  std::size_t size;
  std::uint32_t unused;
  std::uint32_t kind;
};

struct alignas(std::max_align_t) CmarkMemory::Chunk {
  Chunk* next;
};

static_assert(sizeof(SmallHeader) % alignof(std::max_align_t) == 0);

namespace {

CmarkMemory* current = nullptr;

}  // namespace

std::size_t ParserMemoryLimit() {
  return HeapRoom();
}

CmarkMemory::CmarkMemory(std::size_t limit) : limit_(limit) {
  table_.calloc = &CmarkMemory::Calloc;
  table_.realloc = &CmarkMemory::Realloc;
  table_.free = &CmarkMemory::Free;
  current = this;
}

CmarkMemory::~CmarkMemory() {
  FreeAll();
  while (chunks_ != nullptr) {
    Chunk* next = chunks_->next;
    std::free(chunks_);
    chunks_ = next;
  }
  current = nullptr;
}

bool CmarkMemory::Run(void (*parse)(void*), void* context) {
  if (setjmp(jump_) != 0) {
    running_ = false;
    FreeAll();
    return false;
  }
  running_ = true;
  parse(context);
  running_ = false;
  return true;
}

void* CmarkMemory::Calloc(std::size_t count, std::size_t size) {
  if (size != 0 && count > std::numeric_limits<std::size_t>::max() / size) current->OutOfMemory();
  return current->Allocate(count * size, true);
}

void* CmarkMemory::Realloc(void* pointer, std::size_t size) {
  return current->Resize(pointer, size);
}

void CmarkMemory::Free(void* pointer) {
  current->Release(pointer);
}

// The blocks held count with the sizes asked for, as cmark asks for them.
void CmarkMemory::Count(std::size_t bytes) {
  if (running_ && (bytes > limit_ || inUse_ > limit_ - bytes)) OutOfMemory();
  inUse_ += bytes;
}

void* CmarkMemory::Allocate(std::size_t size, bool zero) {
  if (size > kSmallLimit) return AllocateLarge(size, zero);
  void* block = AllocateSmall(size);
  if (zero) std::memset(block, 0, size);
  return block;
}

void* CmarkMemory::AllocateSmall(std::size_t size) {
  const std::size_t room = RoomFor(size);
  Count(size);
  void*& freed = freeSmall_[room / 16];
  if (freed != nullptr) {
    void* block = freed;
    freed = *static_cast<void**>(block);
    (static_cast<SmallHeader*>(block) - 1)->size = size;
    return block;
  }
  const std::size_t need = sizeof(SmallHeader) + room;
  if (static_cast<std::size_t>(end_ - cut_) < need) {
    Chunk* next = current_ != nullptr ? current_->next : chunks_;
    if (next == nullptr) {
      next = static_cast<Chunk*>(std::malloc(sizeof(Chunk) + kChunkSize));
      if (next == nullptr) OutOfMemory();
      next->next = nullptr;
      (current_ != nullptr ? current_->next : chunks_) = next;
    }
    current_ = next;
    cut_ = reinterpret_cast<char*>(next + 1);
    end_ = cut_ + kChunkSize;
  }
  Cut(need);
  auto* header = reinterpret_cast<SmallHeader*>(cut_);
  cut_ += need;
  header->size = size;
  header->room = static_cast<std::uint32_t>(room);
  header->kind = kSmallKind;
  return header + 1;
}

// What the chunks give out stays within twice the limit, whatever cmark
// frees and asks for anew in other sizes.
void CmarkMemory::Cut(std::size_t bytes) {
  constexpr std::size_t kMost = std::numeric_limits<std::size_t>::max();
  const std::size_t cap = limit_ > kMost / 2 ? kMost : 2 * limit_;
  if (running_ && (bytes > cap || cutTotal_ > cap - bytes)) OutOfMemory();
  cutTotal_ += bytes;
}

void* CmarkMemory::AllocateLarge(std::size_t size, bool zero) {
  if (size > std::numeric_limits<std::size_t>::max() - sizeof(Large)) OutOfMemory();
  Count(size);
  void* raw = zero ? std::calloc(1, sizeof(Large) + size) : std::malloc(sizeof(Large) + size);
  if (raw == nullptr) OutOfMemory();
  auto* block = static_cast<Large*>(raw);
  block->previous = nullptr;
  block->next = large_;
  block->size = size;
  block->kind = kLargeKind;
  if (large_ != nullptr) large_->previous = block;
  large_ = block;
  return block + 1;
}

void* CmarkMemory::Resize(void* pointer, std::size_t size) {
  if (pointer == nullptr) return Allocate(size, false);
  if (KindOf(pointer) == kSmallKind) {
    SmallHeader* header = static_cast<SmallHeader*>(pointer) - 1;
    const std::size_t old = header->size;
    const std::size_t room = header->room;
    const std::size_t grown = RoomFor(size);
    // A block that has the room keeps its place, and so does the block cut
    // last, which grows where it is (a buffer filled line by line).
    const bool fits = size <= room;
    const bool growsInPlace = !fits && size <= kSmallLimit &&
                              static_cast<char*>(pointer) + room == cut_ &&
                              static_cast<std::size_t>(end_ - cut_) >= grown - room;
    if (fits || growsInPlace) {
      if (size > old) Count(size - old);
      if (growsInPlace) {
        Cut(grown - room);
        cut_ += grown - room;
        header->room = static_cast<std::uint32_t>(grown);
      }
      if (size < old) inUse_ -= old - size;
      header->size = size;
      return pointer;
    }
    void* moved = Allocate(size, false);
    std::memcpy(moved, pointer, old);
    Release(pointer);
    return moved;
  }
  Large* block = static_cast<Large*>(pointer) - 1;
  const std::size_t old = block->size;
  if (size > std::numeric_limits<std::size_t>::max() - sizeof(Large)) OutOfMemory();
  if (size > old) Count(size - old);
  // The block leaves the list while it may move.
  Large* previous = block->previous;
  Large* next = block->next;
  auto* moved = static_cast<Large*>(std::realloc(block, sizeof(Large) + size));
  if (moved == nullptr) OutOfMemory();  // the block is still there, and still listed
  if (previous != nullptr) {
    previous->next = moved;
  } else {
    large_ = moved;
  }
  if (next != nullptr) next->previous = moved;
  moved->size = size;
  if (size < old) inUse_ -= old - size;
  return moved + 1;
}

void CmarkMemory::Release(void* pointer) {
  if (pointer == nullptr) return;
  if (KindOf(pointer) == kSmallKind) {
    // Kept for the next block of its room.
    SmallHeader* header = static_cast<SmallHeader*>(pointer) - 1;
    inUse_ -= header->size;
    void*& freed = freeSmall_[header->room / 16];
    *static_cast<void**>(pointer) = freed;
    freed = pointer;
    return;
  }
  Large* block = static_cast<Large*>(pointer) - 1;
  if (block->previous != nullptr) {
    block->previous->next = block->next;
  } else {
    large_ = block->next;
  }
  if (block->next != nullptr) block->next->previous = block->previous;
  inUse_ -= block->size;
  std::free(block);
}

void CmarkMemory::OutOfMemory() {
  if (!running_) std::abort();  // as cmark's own allocator ends when the system has no more
  std::longjmp(jump_, 1);
}

void CmarkMemory::FreeAll() {
  while (large_ != nullptr) {
    Large* next = large_->next;
    std::free(large_);
    large_ = next;
  }
  // The chunks stay, to be cut again from their start.
  current_ = nullptr;
  cut_ = end_ = nullptr;
  std::fill(std::begin(freeSmall_), std::end(freeSmall_), nullptr);
  inUse_ = 0;
  cutTotal_ = 0;
}

namespace {

// pugixml's blocks carry their size in front.
struct alignas(std::max_align_t) XmlBlock {
  std::size_t size;
};

std::size_t xmlLimit = std::numeric_limits<std::size_t>::max();
std::size_t xmlInUse = 0;

void* XmlAllocate(std::size_t size) {
  if (size > xmlLimit || xmlInUse > xmlLimit - size) return nullptr;
  if (size > std::numeric_limits<std::size_t>::max() - sizeof(XmlBlock)) return nullptr;
  auto* block = static_cast<XmlBlock*>(std::malloc(sizeof(XmlBlock) + size));
  if (block == nullptr) return nullptr;
  block->size = size;
  xmlInUse += size;
  return block + 1;
}

void XmlDeallocate(void* pointer) {
  if (pointer == nullptr) return;
  XmlBlock* block = static_cast<XmlBlock*>(pointer) - 1;
  xmlInUse -= block->size;
  std::free(block);
}

// Installed as the program starts, before any document is made, so that
// every block pugixml frees is one of these.
const bool xmlFunctionsInstalled = [] {
  pugi::set_memory_management_functions(&XmlAllocate, &XmlDeallocate);
  return true;
}();

}  // namespace

void LimitXmlMemory(std::size_t limit) {
  (void)xmlFunctionsInstalled;
  xmlLimit = limit;
}

}  // namespace zwimport
