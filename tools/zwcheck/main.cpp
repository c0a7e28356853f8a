// zwcheck PROJEKT: checks a project and its files in the current directory.
#include <string>
#include <vector>

#include "common/host/arguments.h"
#include "common/host/file_replace.h"
#include "common/host/heap.h"
#include "common/host/terminal.h"
#include "tools/zwcheck/zwcheck.h"

int main(int argc, char** argv) {
  ApplyHeapEnvironment();
  InstallScratchFileCleanup();
  StartPlainTerminal();
  std::vector<std::string> args = ProgramArguments(argc, argv);
  const int code = zwcheck::RunZwCheck(args);
  EndTerminal();
  return code;
}
