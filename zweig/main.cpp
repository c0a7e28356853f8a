// zweig [PROJEKT]: the outline and document workshop.
#include <string>
#include <vector>

#include "common/host/recovery_hook.h"
#include "common/ui/screen_program.h"
#include "zweig/main_loop.h"
#include "zweig/project_recovery.h"

int main(int argc, char** argv) {
  return RunScreenProgram(
      argc, argv,
      {"zweig", "zweig: ZWEIGWERK braucht ein Terminal (Standard-Ein- und -Ausgabe).", false},
      [](std::vector<std::string> args) {
        // Unsaved work goes to recovery files when the user pauses and
        // before a hang-up or a termination ends the program.
        SetRecoveryHook(KeepRecoveryFiles);
        if (args.size() > 1) args.resize(1);
        return RunZweig(args);
      });
}
