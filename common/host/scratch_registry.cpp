#include "common/host/scratch_registry.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

// Filled and emptied with the ending signals held back, read by the signal
// handler: a slot's path is complete before the slot counts as used.
constexpr int kSlots = 64;
struct Slot {
  volatile sig_atomic_t used;
  volatile sig_atomic_t folder;  // a scratch folder: removed after the files
  char path[PATH_MAX];
};
Slot slots[kSlots];

}  // namespace

int RegisterUnfinished(const std::string& path, bool folder) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    if (slots[i].used) continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    slots[i].folder = folder ? 1 : 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slots[i].used = 1;
    return i;
  }
  return -1;
}

void UnregisterUnfinished(int& handle) {
  if (handle >= 0) slots[handle].used = 0;
  handle = -1;
}

void RemoveScratchFilesNow() {
  for (Slot& slot : slots) {
    if (slot.used && !slot.folder) unlink(slot.path);
  }
  for (Slot& slot : slots) {
    if (slot.used && slot.folder) rmdir(slot.path);
  }
}

std::size_t RegisteredScratchFiles() {
  std::size_t n = 0;
  for (const Slot& slot : slots) n += slot.used ? 1 : 0;
  return n;
}
