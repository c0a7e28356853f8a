// zwcheck PROJEKT: checks a project and its files in the current directory.
#include "common/host/plain_program.h"
#include "tools/zwcheck/zwcheck.h"

int main(int argc, char** argv) {
  return RunPlainProgram(
      argc, argv, [](const std::vector<std::string>& args) { return zwcheck::RunZwCheck(args); });
}
