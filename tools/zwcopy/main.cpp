#include <string>
#include <vector>

#include "common/host/arguments.h"
#include "common/host/file_replace.h"
#include "common/host/heap.h"
#include "common/host/terminal.h"
#include "tools/zwcopy/zwcopy.h"

int main(int argc, char** argv) {
  ApplyHeapEnvironment();
  InstallScratchFileCleanup();
  StartPlainTerminal();
  std::vector<std::string> args = ProgramArguments(argc, argv);
  int code = zwcopy::RunZwCopy(args);
  EndTerminal();
  return code;
}
