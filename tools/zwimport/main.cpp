#include <string>
#include <vector>

#include "common/host/arguments.h"
#include "common/host/file_replace.h"
#include "common/host/heap.h"
#include "common/host/terminal.h"
#include "common/ui/window.h"
#include "tools/zwimport/zwimport.h"

int main(int argc, char** argv) {
  ApplyHeapEnvironment();
  InstallScratchFileCleanup();
  StartPlainTerminal();
  InitWindows();
  std::vector<std::string> args = ProgramArguments(argc, argv);
  int code = zwimport::RunZwImport(args, HaveTerminal());
  EndTerminal();
  return code;
}
