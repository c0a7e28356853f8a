// The text-kind file beside a project as its reader meets it. Input: the
// file. Written with the kind read, it must read back as that kind and come
// out the same when written again; a file not read whole is never written
// over.
#include "common/project/text_kind.h"

#include <string>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::StartSession();
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  fuzz::WriteFile("P.ZWT", file);
  const TextKindFile first = ReadTextKindFile("P");
  if (WriteTextKind("P", first.kind)) {
    fuzz::Check(first.readable, "a file not read whole was written over");
    const std::string once = fuzz::ReadFile("P.ZWT");
    fuzz::Check(ReadTextKind("P") == first.kind, "the kind read back differs");
    fuzz::Check(WriteTextKind("P", first.kind), "a file written cannot be written again");
    fuzz::Check(fuzz::ReadFile("P.ZWT") == once, "the file changes when rewritten");
  } else {
    fuzz::Check(fuzz::ReadFile("P.ZWT") == file, "a file not written changed");
  }
  fuzz::CheckHeapReleased();
  fuzz::EndSession();
  return 0;
}
