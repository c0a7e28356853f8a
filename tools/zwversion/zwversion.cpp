/*
 * Fetches a project's version history into a hidden scratch folder, then either lists its
 * snapshots or restores one into an empty target folder. RunZwVersion drives the run in a fixed
 * order: fetch, open, choose a snapshot, find the project's name in it, move the history to its
 * lasting place, write the files. The name has to come from the snapshot because the history's
 * final folder is called after it. From the fetch up to that move, each failure removes the
 * scratch folder and a target folder made by this run.
 */
#include "tools/zwversion/zwversion.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "common/host/cp437.h"
#include "common/host/crt.h"
#include "common/host/files.h"
#include "common/host/process.h"
#include "common/project/project_files.h"
#include "common/versions/history.h"
#include "common/versions/history_copy.h"
#include "common/versions/restore.h"

namespace zwversion {

namespace {

using namespace versions;

const char* const kUsage[] = {
    "ZWEIGWERK-VERSION  holt ein Projekt aus seinen Versionen",
    "",
    "Aufruf: ZWVERSION Versionen [Ziel-Verzeichnis [Stand]]",
    "",
    "Versionen",
    "  der Ordner NAME.VERSIONEN eines Projektes, seine Kopie",
    "  (Versionen-Kopie in zweig.ini) oder deren Adresse",
    "  (ssh://..., https://...).",
    "Ziel-Verzeichnis",
    "  ein leeres Verzeichnis, angelegt, wenn es fehlt; dorthin",
    "  kommen Baum, Texte und die Versionen selbst.",
    "Stand",
    "  Nummer aus der Liste (1 ist der neueste und die Vorgabe),",
    "  Name eines benannten Standes oder seine Kennung.",
    "",
    "Nur mit den Versionen: die Liste der St\x84nde.",
    "R\x81"
    "ckgabewert: 0 wenn getan, 1 bei einem Fehler",
    "oder falschem Aufruf.",
};

void Line(const std::string& text) {
  CrtWriteLn(text);
}

int Failed(const std::string& text) {
  Line("Fehler: " + text);
  return kExitFailed;
}

// A folder for the fetched history: hidden, inside parent (a host path
// ending in "/").
std::string MakeScratch(const std::string& parent) {
  // mkdtemp replaces the X's in this string itself, so afterwards pattern holds the unique name
  // that is returned. An empty result tells the caller that no folder could be made.
  std::string pattern = parent + ".zwversion-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return "";
  rmdir(pattern.c_str());  // the fetch makes it itself
  return pattern;
}

// A folder that cannot be opened counts as not empty, so the caller refuses it. Hidden entries
// count as content; just "." and ".." are passed over.
bool EmptyFolder(const std::string& path) {
  DIR* d = opendir(path.c_str());
  if (d == nullptr) return false;
  bool empty = true;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") empty = false;
  }
  closedir(d);
  return empty;
}

// A snapshot without a name of its own shows its substitute text in parentheses.
std::string Shown(const SnapshotInfo& s) {
  return SnapshotTime(s) + "  " + (s.named ? s.name : "(" + s.name + ")");
}

// The snapshot the user named: a number of the list, a tag or name, or
// the start of an id.
const SnapshotInfo* Chosen(const std::vector<SnapshotInfo>& list, const std::string& which) {
  if (list.empty()) return nullptr;
  // No choice given means the first entry, number 1 of the printed list.
  if (which.empty()) return &list.front();
  char* end = nullptr;
  const long n = std::strtol(which.c_str(), &end, 10);
  // Text that is a number to its last character is settled here and never tried as a name or id:
  // with 20 snapshots "3" gives list[2], and "1234" gives nothing. "12ab" stops at the "a" and
  // goes on to the names.
  if (end != which.c_str() && *end == '\0') {
    return n >= 1 && static_cast<std::size_t>(n) <= list.size() ? &list[n - 1] : nullptr;
  }
  for (const SnapshotInfo& s : list) {
    if (s.named && (s.name == which || HostTextToCp437(s.tag) == which)) return &s;
  }
  // Fewer than four characters are not tried as an id. Where several ids start alike, the first in
  // list order wins.
  if (which.size() >= 4) {
    for (const SnapshotInfo& s : list) {
      if (s.id.compare(0, which.size(), which) == 0) return &s;
    }
  }
  return nullptr;
}

// The project's name: the snapshot's .TRE without its extension.
std::string ProjectNameIn(const std::vector<std::string>& names) {
  for (const std::string& n : names) {
    // The size test keeps a bare ".TRE" from giving an empty name. The extension matches in either
    // case, so "HAUS.tre" gives "HAUS"; the first match is taken.
    if (n.size() > 4 && Cp437UpperCase(n.substr(n.size() - 4)) == ".TRE") {
      return HostTextToCp437(n.substr(0, n.size() - 4));
    }
  }
  return "";
}

}  // namespace

int RunZwVersion(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 3) {
    for (const char* line : kUsage) Line(line);
    return kExitFailed;
  }
  // A history given as a folder is read as it is found on disk.
  std::string source = Cp437ToUtf8(args[0]);
  if (IsFolderRemote(source)) {
    const std::string found = ResolvePath(args[0]);
    if (!DirectoryExists(args[0])) return Failed("Versionen " + args[0] + " nicht gefunden");
    source = found;
  }
  const bool listOnly = args.size() == 1;
  std::string target;
  bool targetMade = false;  // the folder was made here: it goes again when nothing came
  if (!listOnly) {
    target = ResolvePath(args[1]);
    if (!DirectoryExists(args[1])) {
      if (!MakeDir(args[1])) {
        return Failed("Verzeichnis " + args[1] + " l\x84\xE1t sich nicht anlegen");
      }
      targetMade = true;
    }
    // Resolved again because the folder may have been made just now.
    target = ResolvePath(args[1]);
    if (!EmptyFolder(target)) return Failed("Das Ziel-Verzeichnis " + args[1] + " ist nicht leer");
    // Later paths are made by appending directly to target, so it must end in a slash.
    if (target.back() != '/') target += '/';
  }
  // A list leaves nothing behind, so its scratch folder goes under TMPDIR, or /tmp when that is
  // unset or empty. A restore puts it inside the target, so that the later rename stays within one
  // folder; rename cannot move between file systems.
  const char* tmp = std::getenv("TMPDIR");
  std::string scratchParent =
      listOnly ? std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/" : target;
  const std::string scratch = MakeScratch(scratchParent);
  if (scratch.empty()) return Failed("kein Platz f\x81r die Versionen");
  // The order matters: rmdir removes only an empty folder, and the scratch folder may lie inside
  // target. The error code keeps a failed removal from throwing.
  auto drop = [&] {
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    if (targetMade) rmdir(target.c_str());
  };
  Line("Hole Versionen: " + HostTextToCp437(source));
  CopyResult got = FetchHistory(source, scratch, [] { return KeyPressed(); });
  if (!got.ok) {
    drop();
    return Failed(got.note);
  }
  History history;
  std::vector<SnapshotInfo> list;
  // The place is left empty here, since the project's name is not known until a snapshot's file
  // names have been read.
  if (History::OpenPath(scratch, ProjectPlace{}, history) != HistoryStatus::Ok ||
      history.List(list) != HistoryStatus::Ok) {
    drop();
    return Failed(
        "Die Versionen sind besch\x84"
        "digt");
  }
  if (listOnly) {
    // Numbers start at 1, as Chosen expects them.
    for (std::size_t i = 0; i < list.size(); ++i) {
      Line(std::to_string(i + 1) + "  " + Shown(list[i]));
    }
    drop();
    return 0;
  }
  const SnapshotInfo* chosen = Chosen(list, args.size() == 3 ? args[2] : "");
  if (chosen == nullptr) {
    drop();
    return Failed("Diesen Stand gibt es nicht: " + (args.size() == 3 ? args[2] : ""));
  }
  const std::string id = chosen->id;
  Line("Stand: " + Shown(*chosen));
  std::vector<std::string> names;
  const HistoryStatus listed = history.FileNames(id, names);
  if (listed == HistoryStatus::Damaged) {
    drop();
    return Failed(
        "Der Stand ist besch\x84"
        "digt; nichts geholt");
  }
  // Any status but Ok ends up as an empty name, and so in the message that there is no project.
  const std::string name = listed == HistoryStatus::Ok ? ProjectNameIn(names) : "";
  if (name.empty() || !IsProjectName(name)) {
    drop();
    return Failed("Der Stand enth\x84lt kein Projekt");
  }
  // The history goes along under its own name, then the files come out of it.
  history = History();
  const ProjectPlace place{Utf8ToCp437(target), name};
  const std::string historyPath = target + Cp437ToHostName(Cp437UpperCase(name) + kHistorySuffix);
  if (rename(scratch.c_str(), historyPath.c_str()) != 0) {
    drop();
    return Failed("Die Versionen lassen sich nicht ablegen");
  }
  // Opened anew at its final path, this time with the project's folder and name.
  if (History::OpenPath(historyPath, place, history) != HistoryStatus::Ok) {
    return Failed(
        "Die Versionen sind besch\x84"
        "digt");
  }
  RestoreResult r = WriteSnapshotFiles(history, id, target, names);
  if (!r.Done()) {
    return Failed(r.status == HistoryStatus::Damaged ? "Der Stand ist besch\x84"
                                                       "digt; nichts geholt"
                                                     : "Schreiben hat nicht geklappt");
  }
  for (const std::string& n : names) Line("Geholt: " + HostTextToCp437(n));
  return 0;
}

}  // namespace zwversion
