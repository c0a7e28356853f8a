// zweig.ini as the reader of the extra settings meets it. Input: the file.
// What is read is written back; read again and written once more, the file
// must come out the same, and a file too long to keep, or one with bytes
// behind a Ctrl-Z, is never written over.
#include <string>

#include "fuzz/fuzz_support.h"
#include "zweig/config/extra_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::StartSession();
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  fuzz::WriteFile(kExtraSettingsFileName, file);
  ResetExtraSettings();
  LoadExtraSettings();
  const ExtraSettings first = Extras;
  if (SaveExtraSettings()) {
    const std::size_t ctrlZ = file.find('\x1A');
    fuzz::Check(ctrlZ == std::string_view::npos ||
                    file.find_first_not_of('\x1A', ctrlZ) == std::string_view::npos,
                "bytes behind a Ctrl-Z were written over");
    const std::string once = fuzz::ReadFile(kExtraSettingsFileName);
    ResetExtraSettings();
    LoadExtraSettings();
    fuzz::Check(Extras == first, "the settings read back differ");
    fuzz::Check(SaveExtraSettings(), "a file written cannot be written again");
    fuzz::Check(fuzz::ReadFile(kExtraSettingsFileName) == once, "the file changes when rewritten");
  } else {
    fuzz::Check(fuzz::ReadFile(kExtraSettingsFileName) == file, "a file not written changed");
  }
  ResetExtraSettings();
  fuzz::CheckHeapReleased();
  fuzz::EndSession();
  return 0;
}
