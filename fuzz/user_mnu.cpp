// user.mnu as the reader of the external menu meets it. Input: the file.
// All menus are built with it and coloured, the main menu is opened with
// its " Extern-Menü " shown, and every entry's command code runs its
// program (no program is really started).
#include <string>

#include "common/host/terminal.h"
#include "fuzz/fuzz_support.h"
#include "zweig/config/menus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::StartSession();
  fuzz::WriteFile(kExternalMenuFile, std::string_view(reinterpret_cast<const char*>(data), size));
  int runs = 0;
  SetProgramRunnerForTests([&runs](const std::string&, const std::vector<std::string>&) {
    ++runs;
    return ProgramRun{true, 0};
  });
  Workshop workshop;
  workshop.menus = BuildMenus();
  ApplyMenuColors(workshop.menus);
  DrawDesktop();
  fuzz::Check(ExternalMenu.count >= 0 && ExternalMenu.count <= kMaxExternalEntries, "entry count");
  fuzz::Check((ExternalMenu.count > 0) == (workshop.menus.external != nullptr),
              "menu without entries");
  for (int i = 0; i < ExternalMenu.count; ++i) {
    const ExternalEntry& e = ExternalMenu.entries[static_cast<std::size_t>(i)];
    fuzz::Check(e.program.size() <= 8, "program name too long");
    runs = 0;
    DispatchCommand(workshop, std::string("E") + e.hotLetter);
    int sameLetter = 0;
    for (int j = 0; j < ExternalMenu.count; ++j) {
      sameLetter += ExternalMenu.entries[static_cast<std::size_t>(j)].hotLetter == e.hotLetter;
    }
    fuzz::Check(runs == sameLetter, "the entries of a hot letter did not all run");
  }
  // "E" opens the external menu (when there is one); the Esc keys that
  // answer every further wait close the menus again.
  HeadlessPushKeys("E");
  MenuCommand code;
  RunMenu(workshop.menus.Haupt(), code);
  CloseDesktop();
  workshop.menus = ZweigMenus{};
  fuzz::CheckHeapReleased();
  fuzz::EndSession();
  return 0;
}
