/*
 * Hands the command-line arguments to RunZwVersion and returns what RunPlainProgram gives back.
 */
#include "common/host/plain_program.h"
#include "tools/zwversion/zwversion.h"

int main(int argc, char** argv) {
  return RunPlainProgram(argc, argv, [](const std::vector<std::string>& args) {
    return zwversion::RunZwVersion(args);
  });
}
