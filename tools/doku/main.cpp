// doku [Ziel-Verzeichnis]: unpacks the manual, a project named DOKU, which
// this program carries at the end of its own file. The installer runs it
// without arguments in the projects directory's DOKU folder.
#include <string>
#include <vector>

#include "common/host/cp437.h"
#include "common/host/crt.h"
#include "common/host/plain_program.h"
#include "common/package/payload.h"
#include "common/package/unpack.h"

namespace {

// The text is CP437, where \x81 is the u umlaut. That literal ends right after the escape because
// the b and e that follow are hex digits and would be read as part of it.
const char* const kUsage[] = {
    "ZWEIGWERK-DOKU  V1.4 (Dezember 2024)  von der ZWEIGWERK-Werkstatt",
    "",
    "Aufruf: doku [Ziel-Verzeichnis]",
    "",
    "Packt das Handbuch als ZWEIGWERK-Projekt DOKU aus:",
    "  in das Ziel-Verzeichnis oder, ohne Angabe,",
    "  in das aktuelle Verzeichnis. Vorhandene Dateien",
    "  werden nie \x81"
    "berschrieben.",
    "Danach zeigt \"zwshow DOKU\" (oder \"zweig DOKU\")",
    "  in diesem Verzeichnis das Handbuch.",
};

int Run(const std::vector<std::string>& args) {
  if (args.size() > 1 || (args.size() == 1 && (args[0].empty() || args[0][0] == '-'))) {
    for (const char* line : kUsage) CrtWriteLn(line);
    const bool asked = args.size() == 1 && (args[0] == "-h" || args[0] == "--hilfe" ||
                                            args[0] == "--help" || args[0] == "-?");
    return asked ? 0 : 2;
  }
  std::vector<package::PayloadEntry> entries;
  if (!package::ReadOwnPayload(entries,
                               "Fehler: Dieses Programm enth\x84lt kein Handbuch zum Auspacken.",
                               [](const std::string& line) { CrtWriteLn(line); })) {
    return 1;
  }
  const std::string folder = args.empty() ? std::string(".") : args[0];
  const auto outcome =
      package::UnpackPart(entries, "", folder, [](const std::string& line) { CrtWriteLn(line); });
  if (outcome != package::UnpackOutcome::Written) return 1;
  CrtWriteLn("Das Handbuch ist ausgepackt: zwshow DOKU zeigt es.");
  return 0;
}

}  // namespace

// The arguments are folders of the host, handed to the unpacker as they
// were given.
int main(int argc, char** argv) {
  return RunPlainProgram(argc, argv, Run, ArgumentForm::kHostBytes);
}
