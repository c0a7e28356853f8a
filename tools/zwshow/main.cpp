// zwshow Dokument-Name [Farbe]: the read-only project viewer.
#include <string>
#include <vector>

#include "common/ui/screen_program.h"
#include "tools/zwshow/zwshow.h"

int main(int argc, char** argv) {
  // The usage text is plain lines, with or without a terminal.
  return RunScreenProgram(
      argc, argv, {"zwshow", zwshow::kNeedsTerminal, true},
      [](const std::vector<std::string>& args) { return zwshow::RunZwShow(args); });
}
