/*
 * Runs the exporter through RunPlainProgram, setting up windows before the export starts, and
 * returns that call's result as exit status.
 */
#include <string>

#include "common/host/plain_program.h"
#include "common/ui/window.h"
#include "tools/zwexport/zwexport.h"

int main(int argc, char** argv) {
  const std::string program = argc > 0 ? argv[0] : "zwexport";
  return RunPlainProgram(argc, argv, [&program](const std::vector<std::string>& args) {
    InitWindows();  // the progress window
    return zwexport::RunZwExport(args, HaveTerminal(), program);
  });
}
