// Memory for the trees the document parsers build, held within a limit.
//
// libcmark takes its memory through a table of functions and assumes that
// every allocation succeeds; pugixml takes it through two global functions
// and reports a failed allocation as its own error. Both are given blocks
// counted against a limit here: cmark's within a run that ends at once,
// with everything it allocated freed, when the limit is reached; pugixml's
// failing as it expects.
#pragma once

#include <cmark.h>

#include <csetjmp>
#include <cstddef>

namespace zwimport {

// The memory the parsers may take: what the heap budget (ZWEIG_HEAP) has
// free beyond its reserve.
std::size_t ParserMemoryLimit();

// One at a time: the allocation functions cmark calls find it through a
// pointer of the module.
//
// cmark makes and frees many small blocks (nodes, the buffers of their
// text) and frees a tree at the end in one go. Small blocks are therefore
// cut from large chunks, each freed one kept for the next block of its
// room (in steps of 16 bytes), and FreeAll gives the chunks back at once to
// be cut anew; larger blocks come from the system one by one. What counts
// against the limit is the size of every block held, as cmark asks for it;
// what the chunks give out (freed blocks kept included) stays within twice
// the limit.
class CmarkMemory {
 public:
  explicit CmarkMemory(std::size_t limit);
  ~CmarkMemory();  // frees whatever cmark still holds of it
  CmarkMemory(const CmarkMemory&) = delete;
  CmarkMemory& operator=(const CmarkMemory&) = delete;

  // For cmark_parser_new_with_mem: every node made by that parser keeps it.
  cmark_mem* Table() { return &table_; }
  // Calls parse(context), which must allocate through Table() only and
  // must hold no object with a destructor in its frames. False when the
  // limit was reached on the way: everything allocated through Table()
  // since this object was made is freed then (trees made before too).
  // Outside a run allocations are not limited.
  bool Run(void (*parse)(void*), void* context);
  std::size_t InUse() const { return inUse_; }
  // Frees every block allocated through Table() (outside a run): every
  // tree made through it at once, without walking the trees.
  void FreeAll();

 private:
  struct Large;
  struct Chunk;
  static constexpr std::size_t kSmallLimit = 2048;  // larger blocks are the system's
  static constexpr std::size_t kChunkSize = std::size_t{1} << 20;
  static void* Calloc(std::size_t count, std::size_t size);
  static void* Realloc(void* pointer, std::size_t size);
  static void Free(void* pointer);
  void* Allocate(std::size_t size, bool zero);
  void* AllocateSmall(std::size_t size);
  void* AllocateLarge(std::size_t size, bool zero);
  void* Resize(void* pointer, std::size_t size);
  void Release(void* pointer);
  void Count(std::size_t bytes);
  void Cut(std::size_t bytes);
  [[noreturn]] void OutOfMemory();

  cmark_mem table_;
  std::size_t limit_;
  std::size_t inUse_ = 0;     // the sizes of the blocks held
  std::size_t cutTotal_ = 0;  // what the chunks gave out since FreeAll
  Large* large_ = nullptr;    // every large block held, newest first
  Chunk* chunks_ = nullptr;   // every chunk, the one being cut first among those used
  Chunk* current_ = nullptr;  // the chunk being cut
  char* cut_ = nullptr;       // where the next small block begins in it
  char* end_ = nullptr;       // its end
  void* freeSmall_[kSmallLimit / 16 + 1] = {};  // freed small blocks by size step
  bool running_ = false;
  std::jmp_buf jump_;
};

// Limits what pugixml may allocate from now on. Its allocation functions
// are this module's from the program's start on.
void LimitXmlMemory(std::size_t limit);

}  // namespace zwimport
