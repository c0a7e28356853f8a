// toolb [Projekte-Verzeichnis]: the installer's second unpacking program,
// run without arguments in the program directory. From the files it carries
// at the end of its own file it unpacks
//  - the example project into the projects directory,
//  - the manual pages and the companion programs' own names (links to
//    toola, toolc, toold) into the current directory,
// and it writes pro.pfade beside pro, naming the program and the projects
// directory for pro. The installer names its directories in the environment
// (ZWEIG_PROJEKTE, ZWEIG_BATCH). Nothing that exists is overwritten.
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/host/cp437.h"
#include "common/host/crt.h"
#include "common/host/files.h"
#include "common/host/plain_program.h"
#include "common/package/payload.h"
#include "common/package/unpack.h"

namespace {

const char* const kUsage[] = {
    "ZWEIGWERK-TOOLB  V1.4 (Dezember 2024)  von der ZWEIGWERK-Werkstatt",
    "",
    "Aufruf: toolb [Projekte-Verzeichnis]",
    "",
    "Wird im Programm-Verzeichnis aufgerufen und packt aus:",
    "  das Beispiel-Projekt IMKEREI mit seinem Extern-Men\x81 (user.mnu)",
    "  in das Projekte-Verzeichnis, die Handbuchseiten (man/man1) und",
    "  die Namen zwexport, zwimport, zwcheck, zwdocx, zwodt, zwepub",
    "  und zwpdf in das aktuelle Verzeichnis;",
    "  dazu pro.pfade neben pro mit den beiden Verzeichnissen.",
    "Projekte-Verzeichnis",
    "  ohne Angabe das vom Installationsprogramm genannte",
    "  (ZWEIG_PROJEKTE).",
    "Vorhandene Dateien werden nie \x81"
    "berschrieben.",
};

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

void Report(const std::string& line) {
  CrtWriteLn(line);
}

// pro.pfade in the batch directory: the two folders pro starts from.
bool WritePathsForPro(const std::string& batch, const std::string& programs,
                      const std::string& projects) {
  const std::string path = ResolveHostPath(batch + "/pro.pfade");
  const std::string text = "PROGRAMME=" + programs + "\nPROJEKTE=" + projects + "\n";
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) {
    Report("Schon vorhanden: " + Utf8ToCp437(path));
    return false;
  }
  if (!package::WriteNewFile(path, text, 0644)) {
    Report("Fehler: " + Utf8ToCp437(path) + " konnte nicht geschrieben werden.");
    return false;
  }
  Report("Geschrieben: " + Utf8ToCp437(path));
  return true;
}

int Run(const std::vector<std::string>& args) {
  const bool asked = args.size() == 1 && (args[0] == "-h" || args[0] == "--hilfe" ||
                                          args[0] == "--help" || args[0] == "-?");
  const std::string projects = args.empty() ? Env("ZWEIG_PROJEKTE") : args[0];
  if (args.size() > 1 || asked || projects.empty() || projects[0] == '-') {
    for (const char* line : kUsage) CrtWriteLn(line);
    return asked ? 0 : 2;
  }
  std::vector<package::PayloadEntry> entries;
  if (!package::ReadOwnPayload(
          entries, "Fehler: Dieses Programm enth\x84lt keine Dateien zum Auspacken.", Report)) {
    return 1;
  }
  const std::string programs = package::AbsoluteFolder(".");
  const std::string projectsPath = package::AbsoluteFolder(projects);
  const std::string batch =
      Env("ZWEIG_BATCH").empty() ? programs : package::AbsoluteFolder(Env("ZWEIG_BATCH"));

  bool allWritten = true;
  CrtWriteLn("Beispiel-Projekt nach " + Utf8ToCp437(projectsPath) + ":");
  if (package::UnpackPart(entries, "projekte", projectsPath, Report) !=
      package::UnpackOutcome::Written) {
    allWritten = false;
  }
  CrtWriteLn("Handbuchseiten und Programmnamen nach " + Utf8ToCp437(programs) + ":");
  if (package::UnpackPart(entries, "programme", programs, Report) !=
      package::UnpackOutcome::Written) {
    allWritten = false;
  }
  if (!WritePathsForPro(batch, programs, projectsPath)) allWritten = false;
  return allWritten ? 0 : 1;
}

}  // namespace

// The arguments are folders of the host, handed to the unpacker as they
// were given.
int main(int argc, char** argv) {
  return RunPlainProgram(argc, argv, Run, ArgumentForm::kHostBytes);
}
