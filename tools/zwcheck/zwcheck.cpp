#include "tools/zwcheck/zwcheck.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <utility>

#include "common/host/cp437.h"
#include "common/host/crt.h"
#include "common/host/dos_search.h"
#include "common/host/files.h"
#include "common/host/heap.h"
#include "common/host/record_file.h"
#include "common/project/folder_projects.h"
#include "common/project/project_files.h"
#include "common/project/topic_record.h"
#include "common/ui/strings.h"

namespace zwcheck {

namespace {

constexpr uint64_t kMaxLine = 255;
constexpr std::size_t kChunk = 64 * 1024;
// Impossible levels shown one by one per file; the rest in one line.
constexpr std::size_t kLevelLinesShown = 20;
// Characters of a heading quoted in a line.
constexpr std::size_t kHeadingShown = 40;
// What the check holds besides the bytes of a name or line, counted
// against the heap budget: a line of the report (the string and its room
// in the growing list, the allocator's header), an entry of a map or set.
constexpr std::size_t kLineCost = 2 * sizeof(std::string) + 16;
constexpr std::size_t kEntryCost = 48 + sizeof(std::string) + 16;

constexpr uint8_t kTab = 9, kLf = 10, kFormFeed = 12, kCr = 13, kCtrlZ = 26;

const char* const kUsage[] = {
    "ZWEIGWERK-CHECK  pr\x81"
    "ft ein Projekt und seine Dateien",
    "",
    "Aufruf: ZWCHECK Dokument-Name",
    "",
    "Dokument-Name",
    "  sollte die max. 8-stellige Bezeichnung",
    "  eines Dokumentes sein. Dokumente sind an",
    "  der Endung \"TRE\" zu erkennen. Die Endung",
    "  aber nicht angeben.",
    "",
    "Im Projekt-Verzeichnis starten. Jedes Problem steht",
    "in einer Zeile, zuletzt folgt das Ergebnis.",
    "R\x81"
    "ckgabewert: 0 ohne Probleme, 1 mit Problemen,",
    "2 bei falschem Aufruf.",
};

// Extensions of the project files, never reported as unlinked texts.
const std::set<std::string> kProjectExtensions = {"TRE", "TIN", "TRB", "TIB"};

// Upper case as file names are kept and matched (umlauts included), so
// that two spellings of one file are one name here too.
std::string Upper(std::string_view s) {
  return Cp437UpperCase(s);
}

// The extension of a name: what follows its last ".", "" when none.
std::string Extension(const std::string& name) {
  // Only the last dot counts: "A.B.TXT" gives "TXT", and a name ending in a dot gives "" like a
  // name without one.
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string Counted(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Hex(uint8_t byte) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", byte);
  return std::string(text) + "h";
}

// The packed DOS time of a file, 0 when it is not found.
uint32_t FileTime(const std::string& path) {
  SearchRec rec;
  return FindFirst(path, 0, rec) == kDosOk ? rec.time : 0;
}

// True when both regular files hold the same bytes.
bool SameBytes(const std::string& a, const std::string& b) {
  // Different sizes settle the answer before either file is opened.
  if (!FileExists(a) || !FileExists(b) || FileSize(a) != FileSize(b)) return false;
  std::FILE* fa = OpenFileRead(a);
  std::FILE* fb = OpenFileRead(b);
  bool same = fa != nullptr && fb != nullptr;
  std::vector<char> ba(kChunk), bb(kChunk);
  while (same) {
    const std::size_t na = std::fread(ba.data(), 1, ba.size(), fa);
    const std::size_t nb = std::fread(bb.data(), 1, bb.size(), fb);
    // The counts are compared first, so std::equal looks only at bytes that both reads filled.
    if (na != nb || std::ferror(fa) || std::ferror(fb) ||
        !std::equal(ba.begin(), ba.begin() + static_cast<long>(na), bb.begin())) {
      same = false;
    }
    // A short read is the end of the file. When the size is an exact multiple of the chunk, one
    // more round reads 0 bytes and ends here.
    if (na < ba.size()) break;
  }
  if (fa != nullptr) std::fclose(fa);
  if (fb != nullptr) std::fclose(fb);
  return same;
}

struct PairInfo {
  // Decided when the files are opened: a truncated record or a read error found later leaves it
  // true.
  bool readable = false;  // both files could be read
  uint64_t records = 0;
  uint64_t levels = 0;
};

class Checker {
 public:
  explicit Checker(std::string base) : base_(std::move(base)) {}

  Report Run() {
    const PairInfo project = CheckPair(".TRE", ".TIN", true);
    if (project.readable && !full_) CheckFolder();
    if (!full_) CheckBackups(project);
    if (full_) {
      // The reserve holds these last lines.
      report_.lines.push_back(
          "Problem: Der verf\x81gbare Speicher reicht nicht, um das Projekt ganz zu pr\x81"
          "fen; mehr Speicher gibt ZWEIG_HEAP");
      ++report_.problems;
    }
    std::string summary = "Ergebnis: ";
    summary += report_.problems == 0 ? std::string("keine Probleme")
                                     : Counted(report_.problems, "Problem", "Probleme");
    summary += "; " + Counted(project.records, "Begriff", "Begriffe") + ", " +
               Counted(textsChecked_, "Text", "Texte") +
               " gepr\x81"
               "ft";
    report_.lines.push_back(summary);
    return std::move(report_);
  }

 private:
  std::string base_;
  Report report_;
  uint64_t textsChecked_ = 0;
  std::map<std::string, uint64_t> firstLink_;  // upper-case name -> first topic
  std::set<std::string> extensions_ = {"TXT"};
  // What the check holds, within the heap budget; once it is used up the
  // check ends with a line that says so.
  HeapClaim held_;
  bool full_ = false;

  // Counts bytes the check is about to hold; false (and the check ends)
  // when the budget has no room for them.
  bool Hold(std::size_t bytes) {
    if (!full_ && !held_.Grow(bytes)) full_ = true;
    return !full_;
  }

  void Problem(const std::string& text, std::size_t count = 1) {
    if (!Hold(kLineCost + text.size() + 9)) return;
    report_.lines.push_back("Problem: " + text);
    report_.problems += count;
  }
  void Note(const std::string& text) {
    if (Hold(kLineCost + text.size())) report_.lines.push_back(text);
  }

  // "fehlt" or "ist keine lesbare Datei" for a path that FileExists refused.
  static std::string Unreadable(const std::string& path) {
    return PathExists(path) ? " ist keine lesbare Datei" : " fehlt";
  }

  // NAME + treExt and NAME + tinExt read side by side: truncation, the two
  // counts, the levels; with links, every record's linked file as well.
  PairInfo CheckPair(const char* treExt, const char* tinExt, bool links) {
    PairInfo info;
    const std::string treName = base_ + treExt;
    const std::string tinName = base_ + tinExt;
    // A project the heap cannot take is not read: no program could load it.
    const bool treThere = FileExists(treName);
    const long long treBytes = treThere ? FileSize(treName) : 0;
    const uint64_t fit = TopicsThatFit();
    if (treBytes > 0 && static_cast<uint64_t>(treBytes) / sizeof(TopicRecord) > fit) {
      Problem(
          treName + " ist zu gro\xE1 f\x81r den Speicher: " +
          Counted(static_cast<uint64_t>(treBytes) / sizeof(TopicRecord), "Begriff", "Begriffe") +
          ", h\x94"
          "chstens " +
          std::to_string(fit) + " (mehr Speicher gibt ZWEIG_HEAP)");
      return info;
    }
    RecordFile tre, tin;
    bool treOk = treThere && tre.OpenRead(treName, sizeof(TopicRecord));
    bool tinOk = FileExists(tinName) && tin.OpenRead(tinName, 2);
    if (!treOk) Problem(treName + Unreadable(treName));
    if (!tinOk) Problem(tinName + Unreadable(tinName));
    info.readable = treOk && tinOk;

    int previous = 0;
    bool levelsEnded = false;
    std::size_t levelLines = 0, levelsHidden = 0;
    auto levelProblem = [&](const std::string& text) {
      if (levelLines < kLevelLinesShown) {
        ++levelLines;
        Problem(tinName + ": " + text);
      } else {
        ++levelsHidden;
      }
    };
    for (uint64_t index = 1; !full_; ++index) {
      TopicRecord record;
      int16_t level = 0;
      const bool haveRecord = treOk && tre.Read(&record);
      const bool haveLevel = tinOk && tin.Read(&level);
      treOk = haveRecord;
      tinOk = haveLevel;
      if (!haveRecord && !haveLevel) break;
      const std::string entry = "Eintrag " + std::to_string(index);
      if (haveLevel) {
        ++info.levels;
        if (levelsEnded) {
        } else if (level < 0) {
          levelProblem(entry + " hat die Ebene " + std::to_string(level) +
                       ", was danach folgt, wird nicht gelesen");
          levelsEnded = true;
        } else if (level == 0) {
          levelProblem(entry + " hat die Ebene 0, so l\x84\xE1t sich das Projekt nicht laden");
        } else if (index == 1 && level != 1) {
          levelProblem(entry + " hat die Ebene " + std::to_string(level) +
                       ", der erste muss Ebene 1 haben");
        } else if (index > 1 && level > previous + 1) {
          levelProblem(entry + " springt von Ebene " + std::to_string(previous) + " auf Ebene " +
                       std::to_string(level));
        }
        previous = level;
      }
      if (haveRecord) {
        ++info.records;
        if (links) CheckTopic(index, record);
      }
    }
    if (full_) return info;
    if (levelsHidden > 0) {
      Problem(
          tinName + ": " +
              Counted(levelsHidden, "weitere unm\x94gliche Ebene", "weitere unm\x94gliche Ebenen"),
          levelsHidden);
    }
    ReportReadEnd(tre, treName, sizeof(TopicRecord), "der letzte Satz");
    ReportReadEnd(tin, tinName, 2, "der letzte Eintrag");
    if (info.readable && info.records != info.levels) {
      Problem(treName + " hat " + Counted(info.records, "Satz", "S\x84tze") + ", " + tinName + " " +
              Counted(info.levels, "Ebene", "Ebenen"));
    }
    return info;
  }

  // A file that stopped with an error: a truncated last record, or a read
  // error.
  void ReportReadEnd(RecordFile& file, const std::string& name, std::size_t size,
                     const char* what) {
    // A file that was never opened has already been reported by CheckPair.
    if (!file.IsOpen()) return;
    const bool error = file.Error();
    file.Close();
    if (!error) return;
    const long long bytes = FileSize(name);
    // Bytes left over after the last whole record: a .TIN file of 7 bytes has 7 % 2 = 1 left,
    // shown as "1 von 2 Bytes". An unknown size counts as no rest and is reported as a read error.
    const auto rest = bytes < 0 ? 0 : static_cast<std::size_t>(bytes) % size;
    if (rest != 0) {
      Problem(name + ": " + what + " ist unvollst\x84ndig (" + std::to_string(rest) + " von " +
              std::to_string(size) + " Bytes)");
    } else {
      Problem(name + ": Lesefehler");
    }
  }

  void CheckTopic(uint64_t index, const TopicRecord& record) {
    const std::string name = TopicFileName(record);
    if (name.empty()) return;
    std::string heading = TopicHeading(record);
    if (heading.size() > kHeadingShown) heading = heading.substr(0, kHeadingShown) + "...";
    const std::string topic = "Begriff " + std::to_string(index) + " \"" + heading + "\": ";
    if (!IsBareFileName(name)) {
      Problem(topic + "\"" + name + "\" ist kein reiner Datei-Name");
      return;
    }
    const std::string key = Upper(name);
    if (!Hold(2 * (kEntryCost + key.size()))) return;
    if (!kProjectExtensions.contains(Extension(key))) extensions_.insert(Extension(key));
    const auto [first, isNew] = firstLink_.emplace(key, index);
    if (!isNew) {
      Problem(topic + name + " geh\x94rt schon zu Begriff " + std::to_string(first->second));
      return;
    }
    if (!FileExists(name)) {
      Problem(topic + (PathExists(name) ? name : "Datei " + name) + Unreadable(name));
      return;
    }
    ++textsChecked_;
    CheckText(name);
  }

  // Each kind of fault adds one problem per text, however often it occurs; the line gives the
  // number and the first place.
  void CheckText(const std::string& name) {
    std::FILE* file = OpenFileRead(name);
    if (file == nullptr) {
      Problem(name + " ist keine lesbare Datei");
      return;
    }
    TextScan scan;
    std::vector<char> buffer(kChunk);
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) {
      scan.Feed(std::string_view(buffer.data(), n));
    }
    // The error state has to be read before fclose, which ends the use of the stream. What was
    // read up to an error is still judged.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    scan.Finish();
    if (failed) Problem(name + ": Lesefehler");
    if (scan.longLines > 0) {
      Problem(name + ": " + Counted(scan.longLines, "Zeile", "Zeilen") +
              " l\x84nger als 255 Zeichen (zuerst Zeile " + std::to_string(scan.firstLongLine) +
              " mit " + std::to_string(scan.firstLongLength) + " Zeichen)");
    }
    if (scan.badBytes > 0) {
      Problem(name + ": " + Counted(scan.badBytes, "unzul\x84ssiges Byte", "unzul\x84ssige Bytes") +
              " (zuerst " + Hex(scan.firstBadByte) + " in Zeile " +
              std::to_string(scan.firstBadLine) + ", Spalte " +
              std::to_string(scan.firstBadColumn) + ")");
    }
    if (scan.hiddenBytes > 0) {
      Problem(name + ": Ctrl-Z in Zeile " + std::to_string(scan.ctrlZLine) + " beendet den Text, " +
              Counted(scan.hiddenBytes, "Byte", "Bytes") + " danach werden nicht gelesen");
    }
  }

  // The files of the current directory with a text extension that no topic
  // links, and the texts of the project that other projects of the
  // directory link as well. A text of another project is no stray file;
  // a text shared with another project may be meant, so it is told, not
  // counted.
  void CheckFolder() {
    SearchRec rec;
    int status = FindFirst("*.*", 0, rec);
    if (status == kDosPathNotFound) {
      Problem("Verzeichnis " + CurrentDir() +
              " l\x84\xE1t sich nicht lesen, Texte ohne Begriff und andere Projekte nicht "
              "gepr\x81"
              "ft");
      return;
    }
    std::vector<SearchRec> unlinked;
    std::set<std::string> names;  // asked of the other projects
    for (const auto& entry : firstLink_) {
      if (!Hold(kEntryCost + entry.first.size())) return;
      names.insert(entry.first);
    }
    for (; status == kDosOk; status = FindNext(rec)) {
      if ((rec.attr & kAttrDirectory) != 0) continue;
      const std::string key = Upper(rec.name);
      if (!extensions_.contains(Extension(key)) || firstLink_.contains(key)) continue;
      if (!Hold(kEntryCost + 2 * sizeof(SearchRec) + 2 * key.size())) return;
      names.insert(key);
      unlinked.push_back(rec);
    }
    const ProjectsByText others = OtherProjectsLinking("", base_ + ".TRE", names);
    for (const auto& [text, projects] : others) {
      if (!Hold(kEntryCost + text.size() + projects.size() * (sizeof(std::string) + 16))) return;
    }
    for (const SearchRec& file : unlinked) {
      if (full_) return;
      if (others.contains(Upper(file.name))) continue;
      Problem(file.name + " (" + Counted(file.size, "Byte", "Bytes") +
              ") geh\x94rt zu keinem Begriff");
    }
    for (const auto& [text, projects] : others) {
      if (!firstLink_.contains(text)) continue;
      Note("Hinweis: " + text + " geh\x94rt auch " +
           OtherProjectsPhrase(projects, projects.size()));
    }
  }

  // No backup at all is only a note, while half a backup is a problem. A full pair is checked like
  // the project and then compared with it, if both pairs could be opened.
  void CheckBackups(const PairInfo& project) {
    const std::string trb = base_ + ".TRB";
    const std::string tib = base_ + ".TIB";
    const bool haveTrb = PathExists(trb);
    const bool haveTib = PathExists(tib);
    if (!haveTrb && !haveTib) {
      Note("Sicherung: keine (" + trb + " und " + tib + " fehlen)");
      return;
    }
    if (!haveTrb || !haveTib) {
      Problem("Sicherung unvollst\x84ndig: " + (haveTrb ? tib : trb) + " fehlt");
      return;
    }
    // Links stay off: the backup's topics would meet the project's own entries in firstLink_ and
    // be reported as duplicates.
    const PairInfo backup = CheckPair(".TRB", ".TIB", false);
    if (!backup.readable) return;
    const std::string pair = trb + " und " + tib;
    if (!project.readable) {
      Note("Sicherung: " + pair + ", " + Counted(backup.records, "Begriff", "Begriffe"));
      return;
    }
    const std::string tre = base_ + ".TRE";
    const std::string tin = base_ + ".TIN";
    const uint32_t treTime = FileTime(tre), tinTime = FileTime(tin);
    const uint32_t trbTime = FileTime(trb), tibTime = FileTime(tib);
    // A newer backup is told, not counted: copying a folder file by file
    // gives any order of times, and a failed save shows in the project
    // files themselves.
    std::string state;
    // Equal contents win over the times. Otherwise one newer half is enough for "neuer", and "so
    // alt wie" needs both times equal.
    if (SameBytes(tre, trb) && SameBytes(tin, tib)) {
      state = "gleicher Inhalt wie das Projekt";
    } else if (trbTime > treTime || tibTime > tinTime) {
      state = "neuer als das Projekt";
    } else if (trbTime == treTime && tibTime == tinTime) {
      state = "so alt wie das Projekt";
    } else {
      state = "\x84lter als das Projekt";
    }
    Note("Sicherung: " + pair + ", " + Counted(backup.records, "Begriff", "Begriffe") + ", " +
         state);
  }
};

}  // namespace

// Lines are counted when they end, so the line being read has the number lines + 1. The length
// leaves out the line end.
void TextScan::EndLine() {
  if (lineLength_ > kMaxLine) {
    if (longLines == 0) {
      firstLongLine = lines + 1;
      firstLongLength = lineLength_;
    }
    ++longLines;
  }
  ++lines;
  lineLength_ = 0;
  lineOpen_ = false;
}

void TextScan::Feed(std::string_view bytes) {
  for (char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    if (ctrlZ) {
      if (byte != kCtrlZ) ++hiddenBytes;
      continue;
    }
    const bool afterCr = afterCr_;
    afterCr_ = false;
    if (byte == kLf && afterCr) continue;  // the LF of CR LF
    if (byte == kCr || byte == kLf) {
      EndLine();
      afterCr_ = byte == kCr;
      continue;
    }
    if (byte == kCtrlZ) {
      ctrlZ = true;
      ctrlZLine = lines + 1;
      continue;
    }
    lineOpen_ = true;
    ++lineLength_;
    // Tab and form feed do their jobs; every other code below 20h but NUL
    // is a character of the code page (§, ¶, the card suits).
    if (byte < 32 && IsCp437TextControl(byte) && byte != kTab && byte != kFormFeed) {
      if (badBytes == 0) {
        firstBadByte = byte;
        firstBadLine = lines + 1;
        firstBadColumn = lineLength_;
      }
      ++badBytes;
    }
  }
}

void TextScan::Finish() {
  // Only a last line without a line end is still open here; an empty text keeps 0 lines.
  if (lineOpen_) EndLine();
}

Report CheckProject(const std::string& name) {
  return Checker(name).Run();
}

int RunZwCheck(const std::vector<std::string>& args) {
  if (args.size() != 1 || args[0].empty()) {
    for (const char* line : kUsage) CrtWriteLn(line);
    return 2;
  }
  // A project name is upper case, as its files are spelt (märz checks
  // MÄRZ.TRE); a directory in front keeps its case. "NAME.TRE" typed with
  // its extension names NAME.
  const std::size_t slash = args[0].find_last_of("/\\");
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  std::string name = args[0].substr(0, start) + Upper(args[0].substr(start));
  // The name is already in upper case, so "kunde.tre" becomes KUNDE. A bare ".TRE" is too short to
  // be cut, and X.TRE stays whole when a file X.TRE.TRE exists.
  if (name.size() > start + 4 && name.ends_with(".TRE") && !PathExists(name + ".TRE")) {
    name.resize(name.size() - 4);
  }
  const Report report = CheckProject(name);
  for (const std::string& line : report.lines) CrtWriteLn(line);
  return report.problems == 0 ? 0 : 1;
}

}  // namespace zwcheck
