/*
 * Sets up the window system, then hands the arguments and the terminal check to RunZwImport.
 */
#include "common/host/plain_program.h"
#include "common/ui/window.h"
#include "tools/zwimport/zwimport.h"

int main(int argc, char** argv) {
  return RunPlainProgram(argc, argv, [](const std::vector<std::string>& args) {
    InitWindows();  // the progress window
    return zwimport::RunZwImport(args, HaveTerminal());
  });
}
