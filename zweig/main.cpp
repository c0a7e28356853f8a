// zweig [PROJEKT]: the outline and document workshop.
#include <cstdio>
#include <string>
#include <vector>

#include "common/host/arguments.h"
#include "common/host/file_replace.h"
#include "common/host/heap.h"
#include "common/host/process.h"
#include "common/host/recovery_hook.h"
#include "common/host/terminal.h"
#include "zweig/main_loop.h"
#include "zweig/project_recovery.h"

int main(int argc, char** argv) {
  ApplyHeapEnvironment();
  InstallScratchFileCleanup();
  if (!StartCursesTerminal()) {
    std::string line = TerminalStartFailure(
        "zweig", "zweig: ZWEIGWERK braucht ein Terminal (Standard-Ein- und -Ausgabe).");
    std::fprintf(stderr, "%s\n", line.c_str());
    return kExitFailed;
  }
  // Unsaved work goes to recovery files when the user pauses and before a
  // hang-up or a termination ends the program.
  SetRecoveryHook(KeepRecoveryFiles);
  std::vector<std::string> args = ProgramArguments(argc, argv);
  if (args.size() > 1) args.resize(1);
  const int code = RunZweig(args);
  EndTerminal();
  return code;
}
