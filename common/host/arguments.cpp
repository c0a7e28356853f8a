/*
 * Converts the arguments behind argv[0] one by one; argc of 0 or 1 gives an empty list.
 */
#include "common/host/arguments.h"

#include "common/host/cp437.h"

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(HostTextToCp437(argv[i]));
  return args;
}
