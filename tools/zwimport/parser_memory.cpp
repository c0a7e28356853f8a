#include "tools/zwimport/parser_memory.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <pugixml.hpp>

#include "common/host/heap.h"

namespace zwimport {

// Every block of cmark's starts with this header: the list of blocks held
// and the size asked for, so that a run can free all of them at once.
struct alignas(std::max_align_t) CmarkMemory::Block {
  Block* previous;
  Block* next;
  std::size_t size;
};

namespace {

CmarkMemory* current = nullptr;

}  // namespace

std::size_t ParserMemoryLimit() {
  const std::size_t free = LargestFreeBlock();
  const auto reserve = static_cast<std::size_t>(HeapReserve < 0 ? 0 : HeapReserve);
  return free > reserve ? free - reserve : 0;
}

CmarkMemory::CmarkMemory(std::size_t limit) : limit_(limit) {
  table_.calloc = &CmarkMemory::Calloc;
  table_.realloc = &CmarkMemory::Realloc;
  table_.free = &CmarkMemory::Free;
  current = this;
}

CmarkMemory::~CmarkMemory() {
  FreeAll();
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

void* CmarkMemory::Allocate(std::size_t size, bool zero) {
  if (size > std::numeric_limits<std::size_t>::max() - sizeof(Block)) OutOfMemory();
  if (running_ && (size > limit_ || inUse_ > limit_ - size)) OutOfMemory();
  void* raw = zero ? std::calloc(1, sizeof(Block) + size) : std::malloc(sizeof(Block) + size);
  if (raw == nullptr) OutOfMemory();
  auto* block = static_cast<Block*>(raw);
  block->previous = nullptr;
  block->next = blocks_;
  block->size = size;
  if (blocks_ != nullptr) blocks_->previous = block;
  blocks_ = block;
  inUse_ += size;
  return block + 1;
}

void* CmarkMemory::Resize(void* pointer, std::size_t size) {
  if (pointer == nullptr) return Allocate(size, false);
  Block* block = static_cast<Block*>(pointer) - 1;
  const std::size_t old = block->size;
  if (size > std::numeric_limits<std::size_t>::max() - sizeof(Block)) OutOfMemory();
  if (running_ && size > old && (size - old > limit_ || inUse_ > limit_ - (size - old))) {
    OutOfMemory();
  }
  // The block leaves the list while it may move.
  Block* previous = block->previous;
  Block* next = block->next;
  auto* moved = static_cast<Block*>(std::realloc(block, sizeof(Block) + size));
  if (moved == nullptr) OutOfMemory();  // the block is still there, and still listed
  if (previous != nullptr) {
    previous->next = moved;
  } else {
    blocks_ = moved;
  }
  if (next != nullptr) next->previous = moved;
  moved->size = size;
  inUse_ = inUse_ - old + size;
  return moved + 1;
}

void CmarkMemory::Release(void* pointer) {
  if (pointer == nullptr) return;
  Block* block = static_cast<Block*>(pointer) - 1;
  if (block->previous != nullptr) {
    block->previous->next = block->next;
  } else {
    blocks_ = block->next;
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
  while (blocks_ != nullptr) {
    Block* next = blocks_->next;
    std::free(blocks_);
    blocks_ = next;
  }
  inUse_ = 0;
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
