// The frame of a command-line program: heap budget from the environment,
// scratch files removed on an ending signal, plain terminal, arguments in
// CP437 (or, for a program that hands its arguments to the host as paths,
// in the host's bytes). run gets the arguments and gives the exit status.
// The full-screen programs have theirs beside it (common/ui/screen_program.h).
#pragma once

#include <string>
#include <vector>

#include "common/host/arguments.h"
#include "common/host/file_replace.h"
#include "common/host/heap.h"
#include "common/host/signals.h"
#include "common/host/terminal.h"

// How a program takes its arguments.
enum class ArgumentForm {
  kCp437,      // names and texts, converted as ProgramArguments does
  kHostBytes,  // host paths, passed on as the host gave them
};

// The arguments (argv[1..]) in the form asked for.
inline std::vector<std::string> ArgumentsAs(ArgumentForm form, int argc, char** argv) {
  if (form == ArgumentForm::kCp437) return ProgramArguments(argc, argv);
  return std::vector<std::string>(argv + 1, argv + argc);
}

template <typename Run>
int RunPlainProgram(int argc, char** argv, Run run, ArgumentForm form = ArgumentForm::kCp437) {
  ApplyHeapEnvironment();
  InstallScratchFileCleanup();
  StartPlainTerminal();
  const std::vector<std::string> args = ArgumentsAs(form, argc, argv);
  const int code = run(args);
  EndTerminal();
  return code;
}
