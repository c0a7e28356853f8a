// The frame of a command-line program: heap budget from the environment,
// scratch files removed on an ending signal, plain terminal, arguments in
// CP437. run gets the arguments and gives the exit status.
#pragma once

#include <string>
#include <vector>

#include "common/host/arguments.h"
#include "common/host/file_replace.h"
#include "common/host/heap.h"
#include "common/host/terminal.h"

template <typename Run>
int RunPlainProgram(int argc, char** argv, Run run) {
  ApplyHeapEnvironment();
  InstallScratchFileCleanup();
  StartPlainTerminal();
  const std::vector<std::string> args = ProgramArguments(argc, argv);
  const int code = run(args);
  EndTerminal();
  return code;
}
