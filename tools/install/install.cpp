#include "tools/install/install.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "common/host/cp437.h"
#include "common/host/crt.h"
#include "common/host/dos_search.h"
#include "common/host/file_replace.h"
#include "common/host/files.h"
#include "common/host/heap.h"
#include "common/host/process.h"
#include "common/ui/dialogs.h"
#include "common/ui/forms.h"
#include "common/ui/strings.h"
#include "common/ui/window.h"

namespace install {

namespace {

constexpr uint8_t kWindowAttr = 0x70;
constexpr uint8_t kFieldAttr = 0x07;
constexpr uint8_t kFieldColumn = 43;
constexpr uint8_t kFieldWidth = 20;
constexpr uint8_t kFieldMaxLen = 255;

constexpr const char* kNoMemory1 = "Es ist nicht gen\x81gend Speicher f\x81r das INSTALL-Programm";
constexpr const char* kNoMemory2 = "vorhanden! Das Programm wurde abgebrochen.";
constexpr const char* kSourceLabel = "Lfw./Pfad der zu installierenden Dateien";
constexpr const char* kProgramLabel = "Lfw./Pfad f\x81r die EXE-Dateien";
constexpr const char* kBatchLabel = "Lfw./Pfad f\x81r die BAT-Dateien";
constexpr const char* kProjectsLabel = "Lfw./Pfad f\x81r Projekte";
constexpr const char* kLegend = "<Return> <Down> <Up> <ESC> <2*ESC>";
constexpr const char* kQuestion = " Soll mit der Installation begonnen werden (J/N)?";
constexpr const char* kSucceeded = "Die Installation ist erfolgreich beendet worden";
// A file that could not be copied (a full disk, a target that cannot be
// written), and the end of an installation that lacks such a file or what
// an unpacking program should have unpacked.
constexpr const char* kCopyFailed = "  Fehler: Die Datei konnte nicht kopiert werden";
constexpr const char* kIncomplete =
    "Die Installation ist nicht vollst\x84ndig durchgef\x81hrt worden";
constexpr const char* kRunFailed = "Die Ausf\x81hrung eines externen Programmes hat nicht geklappt";

enum class Target { Program, Batch, Documentation };

struct PackageFile {
  const char* name;
  Target target;
};

// The package's files under their names on this host: programs without an
// extension, the batch file as the shell script pro.
constexpr PackageFile kPackage[] = {
    {"pro", Target::Batch},          {"zwcopy", Target::Program},
    {"zwshow", Target::Program},     {"zweig", Target::Program},
    {"zwword", Target::Program},     {"toola", Target::Program},
    {"doku", Target::Documentation}, {"toolb", Target::Program},
    {"toolc", Target::Program},      {"toold", Target::Program},
    {"zweig.opt", Target::Program},  {"LIESMICH.TXT", Target::Program},
};

uint8_t* copyBuffer = nullptr;
std::vector<std::string> transcript;

void Line(const std::string& text) {
  CrtWriteLn(text);
  transcript.push_back(text);
}

// The home folder in CP437, as the form shows it.
std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return HostTextToCp437(home);
  }
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    return HostTextToCp437(pw->pw_dir);
  }
  return std::string();
}

// A path that stays valid when the current directory changes, in the host's
// bytes (for the environment and the programs started).
std::string Absolute(const std::string& path) {
  std::string resolved = ResolvePath(path);
  if (!resolved.empty() && resolved.front() == '/') return resolved;
  return CurrentHostDir() + resolved;
}

// Runs program (an absolute path) in dir with no arguments. Not started when
// dir cannot be entered: a program of the same name elsewhere is not run.
ProgramRun RunIn(const std::string& dir, const std::string& program) {
  if (!ChangeDir(dir)) return ProgramRun{};
  return RunProgram(program, {});
}

// The question in its window; true for J or j.
bool Confirmed() {
  WindowHandle w = OpenWindow(0, 0, 52, 3, kWindowAttr, " Achtung ");
  ClrScr();
  CrtWrite(kQuestion);
  const KeyCode key = ReadKeyCode();
  CloseWindow(w);
  return key == 'J' || key == 'j';
}

}  // namespace

InstallPaths DefaultPaths() {
  InstallPaths paths;
  std::string self(4096, '\0');
  ssize_t n = readlink("/proc/self/exe", self.data(), self.size());
  self.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  std::size_t slash = self.rfind('/');
  paths.source =
      slash == std::string::npos ? std::string(".") : HostTextToCp437(self.substr(0, slash));
  const std::string home = HomeFolder();
  paths.program = home + "/zweig";
  paths.batch = home + "/zweig";
  paths.projects = home + "/projects";
  CleanPath(paths.source);
  CleanPath(paths.program);
  CleanPath(paths.batch);
  CleanPath(paths.projects);
  return paths;
}

void CleanPath(std::string& path) {
  path = NormalizePath(path);
  while (!path.empty() && path.back() == '/') path.pop_back();
}

bool DirectoryFound(const std::string& dir) {
  SearchRec rec;
  return FindFirst(dir + "/*.*", kAttrAnyFile, rec) == kDosOk;
}

void MakePath(const std::string& path) {
  for (std::size_t i = 1; i < path.size(); ++i) {
    if (path[i] != '/') continue;
    const std::string prefix = path.substr(0, i);
    if (!DirectoryFound(prefix)) MakeDir(prefix);
  }
  if (!path.empty() && !DirectoryFound(path)) MakeDir(path);
}

bool CopyFile(const std::string& source, const std::string& target) {
  if (copyBuffer == nullptr) return false;
  std::FILE* in = OpenFileRead(source);
  if (in == nullptr) return true;  // not in the package: nothing to copy
  // The copy replaces an earlier installed file only when it is complete,
  // and it may be run (the unpacking programs are), so it takes the
  // source's permissions, less what the umask withholds. A target that is
  // the source itself is installed already.
  struct stat inStat;
  FileReplacement out;
  if (fstat(fileno(in), &inStat) != 0 || !out.Begin(target)) {
    std::fclose(in);
    return false;
  }
  if (out.Replaces(inStat)) {
    std::fclose(in);
    return true;
  }
  const mode_t mask = umask(0);
  umask(mask);
  if (!out.SetMode(inStat.st_mode & 0777 & ~mask)) {
    std::fclose(in);
    return false;
  }
  // The system copies the contents where it can (CopyFrom); otherwise
  // they pass through the copy buffer.
  const bool copied = out.CopyFrom(fileno(in));
  while (!copied) {
    ssize_t got = read(fileno(in), copyBuffer, kCopyBufferSize);
    if (got < 0) out.Fail();
    if (got > 0) out.Write(copyBuffer, static_cast<std::size_t>(got));
    if (got <= 0 || out.Failed()) break;
  }
  std::fclose(in);
  return out.Commit();
}

KeyCode RunInstallForm(InstallPaths& paths) {
  Form form;
  form.width = 65;
  form.height = 13;
  form.attr = kWindowAttr;
  form.title = " ZWEIGWERK-Installation ";
  form.fieldAttr = kFieldAttr;
  form.labels = {{2, 2, kSourceLabel}, {2, 3, std::string(61, '_')}, {2, 5, kProgramLabel},
                 {2, 7, kBatchLabel},  {2, 9, kProjectsLabel},       {15, 11, kLegend}};
  std::string* values[] = {&paths.source, &paths.program, &paths.batch, &paths.projects};
  const uint8_t rows[] = {2, 5, 7, 9};
  for (int i = 0; i < 4; ++i) {
    std::string* value = values[i];
    FormField field = TextField(kFieldColumn, rows[i], kFieldWidth, kFieldMaxLen, *value);
    field.afterEdit = [value] { CleanPath(*value); };
    form.fields.push_back(std::move(field));
  }
  return RunForm(form);
}

InstallResult Install(const InstallPaths& paths) {
  InstallResult result;
  const std::string docDir = paths.projects + "/DOKU";
  WindowHandle w = OpenWindow(0, 0, 65, 13, kWindowAttr, " Installation l\x84uft... ");
  ClrScr();
  for (const std::string* dir : {&paths.program, &paths.batch, &paths.projects, &docDir}) {
    if (!DirectoryFound(*dir)) {
      Line("Erzeuge Verzeichnis " + *dir);
      MakePath(*dir);
    }
  }
  std::string docCopy;  // the manual's unpacking program as copied now
  for (const PackageFile& file : kPackage) {
    const std::string source = paths.source + "/" + file.name;
    std::string target;
    switch (file.target) {
      case Target::Program:
        target = paths.program + "/" + file.name;
        break;
      case Target::Batch:
        target = paths.batch + "/" + file.name;
        break;
      case Target::Documentation:
        target = paths.projects + "/DOKU/" + file.name;
        break;
    }
    Line("Kopiere " + source + " nach " + target);
    if (!CopyFile(source, target)) {
      Line(kCopyFailed);
      result.copied = false;
    } else if (file.target == Target::Documentation && FileExists(source)) {
      docCopy = target;
    }
  }
  CloseWindow(w);

  // Both programs are named before the current directory moves. They learn
  // the directories of the form from the environment (their command line
  // stays empty): toolb unpacks the example into the projects directory and
  // tells pro where the programs and the projects are.
  const std::string docProgram = Absolute(paths.projects + "/doku/doku");
  const std::string toolProgram = Absolute(paths.program + "/toolb");
  setenv("ZWEIG_PROGRAMME", Absolute(paths.program).c_str(), 1);
  setenv("ZWEIG_BATCH", Absolute(paths.batch).c_str(), 1);
  setenv("ZWEIG_PROJEKTE", Absolute(paths.projects).c_str(), 1);
  // An unpacking program ends with a status other than 0 when it left
  // something out (a full disk, a file in the way); it has said what.
  Line("Extrahiere " + paths.projects + "/DOKU/doku");
  const ProgramRun doc = RunIn(paths.projects + "/doku", docProgram);
  result.started = doc.started;
  result.unpacked = doc.started && doc.exitCode == 0;
  // Its work is done: the projects folder keeps the manual, not the
  // program that unpacked it (the package folder has it still).
  if (!docCopy.empty() && !IsSymbolicLink(docCopy)) DeleteFile(docCopy);
  Line("Extrahiere " + paths.program + "/toolb");
  const ProgramRun tool = RunIn(paths.program, toolProgram);
  if (!tool.started) {
    MessageBox(kRunFailed, kWindowAttr);
    result.started = false;
  }
  if (!tool.started || tool.exitCode != 0) result.unpacked = false;
  return result;
}

int RunInstall(const InstallPaths& defaults) {
  copyBuffer = static_cast<uint8_t*>(HeapAlloc(kCopyBufferSize));
  if (copyBuffer == nullptr) {
    Line(kNoMemory1);
    Line(kNoMemory2);
    return kExitFailed;
  }
  InstallPaths paths = defaults;
  bool failed = false;
  for (;;) {
    if (RunInstallForm(paths) == KeyEsc) break;
    if (Confirmed()) {
      const InstallResult result = Install(paths);
      failed = !result.Complete();
      Line(failed ? kIncomplete : kSucceeded);
      break;
    }
  }
  HeapFree(copyBuffer, kCopyBufferSize);
  copyBuffer = nullptr;
  return failed ? kExitFailed : 0;
}

const std::vector<std::string>& Transcript() {
  return transcript;
}

void ResetInstall() {
  if (copyBuffer != nullptr) HeapFree(copyBuffer, kCopyBufferSize);
  copyBuffer = nullptr;
  transcript.clear();
}

}  // namespace install
