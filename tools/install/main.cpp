// install: the package installer. It has no arguments.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "common/host/cp437.h"
#include "common/host/crt.h"
#include "common/host/file_replace.h"
#include "common/host/heap.h"
#include "common/host/process.h"
#include "common/host/terminal.h"
#include "common/ui/window.h"
#include "tools/install/install.h"

int main() {
  ApplyHeapEnvironment();
  InstallScratchFileCleanup();
  if (!StartCursesTerminal()) {
    std::string line = TerminalStartFailure(
        "install", "install: Die Installation braucht ein Terminal (Standard-Ein- und -Ausgabe).");
    std::fprintf(stderr, "%s\n", line.c_str());
    return kExitFailed;
  }
  InitWindows();
  int code = install::RunInstall(install::DefaultPaths());
  EndTerminal();
  // The full screen is gone with the terminal restored; what the installer
  // reported stays readable below the shell's prompt.
  const bool utf8 = PlainOutputUtf8(STDOUT_FILENO);
  for (const std::string& line : install::Transcript()) {
    std::string text = utf8 ? Cp437ToUtf8(line) : line;
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
  }
  return code;
}
