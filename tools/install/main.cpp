// install: the package installer. It has no arguments.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/host/cp437.h"
#include "common/host/crt.h"
#include "common/ui/screen_program.h"
#include "tools/install/install.h"

int main(int argc, char** argv) {
  const int code = RunScreenProgram(
      argc, argv,
      {"install", "install: Die Installation braucht ein Terminal (Standard-Ein- und -Ausgabe).",
       false},
      [](const std::vector<std::string>&) { return install::RunInstall(install::DefaultPaths()); });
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
