// The project's file of writing targets (NAME.ZWZ) as its reader meets it.
// Input: the file. What is read is written back; read again, the values are
// the same, and written once more the file comes out the same; a file that
// cannot be read whole is never written over.
#include <string>

#include "fuzz/fuzz_support.h"
#include "zweig/writing_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::StartSession();
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  fuzz::WriteFile("P.ZWZ", file);
  const TargetFile first = ReadTargetFile("P");
  if (WriteTargetFile("P", first)) {
    const std::string once = fuzz::ReadFile("P.ZWZ");
    const TargetFile again = ReadTargetFile("P");
    fuzz::Check(again.readable, "a file written cannot be read whole");
    fuzz::Check(again.projectTarget == first.projectTarget && again.dayTarget == first.dayTarget &&
                    again.day == first.day && again.dayStart == first.dayStart,
                "the targets read back differ");
    fuzz::Check(WriteTargetFile("P", again), "a file written cannot be written again");
    fuzz::Check(fuzz::ReadFile("P.ZWZ") == once, "the file changes when rewritten");
  } else {
    fuzz::Check(fuzz::ReadFile("P.ZWZ") == file, "a file not written changed");
  }
  fuzz::CheckHeapReleased();
  fuzz::EndSession();
  return 0;
}
