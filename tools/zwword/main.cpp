/*
 * Runs the exporter as a plain console program, taking over the screen only with a terminal.
 */
#include "common/host/plain_program.h"
#include "common/ui/window.h"
#include "tools/zwword/zwword.h"

int main(int argc, char** argv) {
  return RunPlainProgram(argc, argv, [](const std::vector<std::string>& args) {
    InitWindows();  // the progress window
    return zwword::RunZwWord(args, HaveTerminal());
  });
}
