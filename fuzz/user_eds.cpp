// user.eds as the reader of the external editors meets it. Input: the file.
// The table must keep its limits, and every entry's extension must lead to
// its program when a file of that extension is edited (no program is
// really started).
#include <string>

#include "common/host/cp437.h"
#include "fuzz/fuzz_support.h"
#include "zweig/topic_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::StartSession();
  fuzz::WriteFile(kEditorTableFile, std::string_view(reinterpret_cast<const char*>(data), size));
  std::string started;
  SetProgramRunnerForTests([&started](const std::string& program, const std::vector<std::string>&) {
    started = program;
    return ProgramRun{true, 0};
  });
  LoadEditorTable();
  fuzz::Check(EditorTable.count >= 0 && EditorTable.count <= kMaxExternalEntries, "entry count");
  DrawDesktop();
  for (int i = 0; i < EditorTable.count; ++i) {
    const EditorEntry& e = EditorTable.entries[static_cast<std::size_t>(i)];
    fuzz::Check(e.extension.size() <= 3 && e.command.size() <= 80, "entry too long");
    for (char c : e.extension) fuzz::Check(c < 'a' || c > 'z', "extension not upper case");
    started.clear();
    const bool ran = TryExternalEditor("TEXT." + e.extension);
    // The first entry of that extension runs (entries with a dot in their
    // extension are never found: the extension ends at the last dot).
    if (e.extension.find('.') == std::string::npos) {
      fuzz::Check(ran, "an entry's extension finds no program");
      for (int j = 0; j < EditorTable.count; ++j) {
        if (EditorTable.entries[static_cast<std::size_t>(j)].extension == e.extension) {
          // The program goes out under its host name (UTF-8).
          fuzz::Check(
              started == Cp437ToHostName(EditorTable.entries[static_cast<std::size_t>(j)].command),
              "another program ran");
          break;
        }
      }
    }
  }
  CloseDesktop();
  fuzz::CheckHeapReleased();
  fuzz::EndSession();
  return 0;
}
