// zweig [PROJEKT]: the outline and document workshop.
#include <cstdio>
#include <string>
#include <vector>

#include "common/host/heap.h"
#include "common/host/terminal.h"
#include "zweig/main_loop.h"

int main(int argc, char** argv) {
  ApplyHeapEnvironment();
  if (!StartCursesTerminal()) {
    std::fputs("zweig: ZWEIGWERK braucht ein Terminal (Standard-Ein- und -Ausgabe).\n", stderr);
    return 1;
  }
  std::vector<std::string> args;
  if (argc > 1) args.emplace_back(argv[1]);
  RunZweig(args);
  EndTerminal();
  return 0;
}
