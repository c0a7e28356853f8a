// zwshow Dokument-Name [Farbe]: the read-only project viewer.
#include <cstdio>
#include <string>
#include <vector>

#include "common/host/arguments.h"
#include "common/host/file_replace.h"
#include "common/host/heap.h"
#include "common/host/process.h"
#include "common/host/terminal.h"
#include "common/ui/window.h"
#include "tools/zwshow/zwshow.h"

int main(int argc, char** argv) {
  ApplyHeapEnvironment();
  InstallScratchFileCleanup();
  std::vector<std::string> args = ProgramArguments(argc, argv);
  if (args.empty()) {
    // The usage text is plain lines, with or without a terminal.
    StartPlainTerminal();
  } else if (!StartCursesTerminal()) {
    std::string line = TerminalStartFailure("zwshow", zwshow::kNeedsTerminal);
    std::fprintf(stderr, "%s\n", line.c_str());
    return kExitFailed;
  }
  InitWindows();
  const int code = zwshow::RunZwShow(args);
  EndTerminal();
  return code;
}
