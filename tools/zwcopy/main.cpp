/*
 * Runs RunZwCopy inside RunPlainProgram, whose result becomes the exit code.
 */
#include "common/host/plain_program.h"
#include "tools/zwcopy/zwcopy.h"

int main(int argc, char** argv) {
  return RunPlainProgram(
      argc, argv, [](const std::vector<std::string>& args) { return zwcopy::RunZwCopy(args); });
}
