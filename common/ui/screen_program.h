// The frame of a full-screen program, beside the plain one
// (common/host/plain_program.h): heap budget from the environment, scratch
// files removed on an ending signal, arguments in CP437, the terminal taken
// over as a full screen with the windows started, and given back at the end.
// Without a terminal the program's line goes to standard error and it ends
// with kExitFailed.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "common/host/arguments.h"
#include "common/host/file_replace.h"
#include "common/host/heap.h"
#include "common/host/process.h"
#include "common/host/signals.h"
#include "common/host/terminal.h"
#include "common/ui/window.h"

struct ScreenProgram {
  const char* name;            // the program's name, as in the no-terminal line
  const char* needsTerminal;   // the line written when there is no terminal
  bool plainWithoutArguments;  // no arguments: the plain console (a usage text)
};

template <typename Run>
int RunScreenProgram(int argc, char** argv, const ScreenProgram& program, Run run) {
  ApplyHeapEnvironment();
  InstallScratchFileCleanup();
  const std::vector<std::string> args = ProgramArguments(argc, argv);
  if (program.plainWithoutArguments && args.empty()) {
    StartPlainTerminal();
  } else if (!StartCursesTerminal()) {
    const std::string line = TerminalStartFailure(program.name, program.needsTerminal);
    std::fprintf(stderr, "%s\n", line.c_str());
    return kExitFailed;
  }
  InitWindows();
  const int code = run(args);
  EndTerminal();
  return code;
}
