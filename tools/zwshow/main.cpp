// zwshow Dokument-Name [Farbe]: the read-only project viewer.
#include <cstdio>
#include <string>
#include <vector>

#include "common/host/heap.h"
#include "common/host/terminal.h"
#include "common/ui/window.h"
#include "tools/zwshow/zwshow.h"

int main(int argc, char** argv) {
  ApplyHeapEnvironment();
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    // The usage text is plain lines, with or without a terminal.
    StartPlainTerminal();
  } else if (!StartCursesTerminal()) {
    std::fprintf(stderr, "%s\n", zwshow::kNeedsTerminal);
    return 1;
  }
  InitWindows();
  const int code = zwshow::RunZwShow(args);
  EndTerminal();
  return code;
}
