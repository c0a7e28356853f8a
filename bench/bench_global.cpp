// Global search and global formatting over a generated project of 1,000
// linked files holding 50 MB in all, beside grep -Fin / grep -Fwin and
// fmt -w 63 over the same files in the same run (best of three each; grep
// and fmt write their lines to a file), printed as ratios. The programs run headless: the search
// options are confirmed with Enter and the hit list is left with Esc.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/host/terminal.h"
#include "common/project/project_files.h"
#include "common/project/topic_record.h"
#include "common/project/tree_store.h"
#include "common/ui/string_list.h"
#include "common/ui/window.h"
#include "zweig/config/desktop.h"
#include "zweig/config/options.h"
#include "zweig/output/global_format.h"
#include "zweig/output/global_search.h"
#include "zweig/output/hit_list.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 1000;
constexpr std::size_t kBytesPerFile = 50u * 1024u * 1024u / kFiles;
constexpr int kRuns = 3;
constexpr char kTerm[] = "honig";

// Words of a beekeeper's text, umlauts in CP437; "Honig" in several
// spellings, alone and inside longer words.
const char* const kWords[] = {
    "die",     "der",    "das",       "und",        "Biene",       "Bienen",     "Volk",
    "Stock",   "Wabe",   "Waben",     "K\x94nigin", "Drohnen",     "Arbeiterin", "fliegt",
    "sammelt", "Nektar", "Pollen",    "im",         "Fr\x81hjahr", "Sommer",     "Herbst",
    "Winter",  "Imker",  "Schleuder", "Glas",       "Gl\x84ser",   "mit",        "auf",
    "aus",     "f\x81r", "Wachs",     "Kerze",      "Bl\x81te",    "Linde",      "Raps",
    "Akazie",  "Wald",   "Wiese",     "Garten",     "gro\xE1",     "klein",      "s\x81\xE1",
    "warm",    "kalt",   "Zarge",     "Rahmen",     "Deckel",      "Boden",      "Flugloch",
    "Varroa",  "Milbe",  "Brut",      "Larve",      "Ei",          "Zelle",      "Futter",
    "Zucker",  "Wasser", "Tracht",    "Ernte",      "Schwarm",     "Rauch",      "Schleier",
    "Honig",   "honig",  "HONIG",     "Honigwabe",  "Waldhonig",   "Honig-Glas"};

std::string MakeText(unsigned& seed) {
  auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  const unsigned wordCount = sizeof kWords / sizeof kWords[0];
  std::string text;
  text.reserve(kBytesPerFile + 256);
  while (text.size() < kBytesPerFile) {
    const unsigned lines = 2 + next(10);
    for (unsigned l = 0; l < lines; ++l) {
      const std::size_t lineLen = 30 + next(81);
      const std::size_t start = text.size();
      while (text.size() - start < lineLen) {
        // One word in 300 is one of the last seven, which hold "Honig".
        const unsigned plain = wordCount - 7;
        text += kWords[next(300) == 0 ? plain + next(7) : next(plain)];
        text += ' ';
      }
      text += "\r\n";
    }
    text += "\r\n";
  }
  return text;
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Processor time (user and system) of this process and of its finished
// children: the machine may be shared, and waiting for a processor is not
// the program's cost.
double ProcessorSeconds() {
  timespec own{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &own);
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);
  auto tv = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return static_cast<double>(own.tv_sec) + own.tv_nsec / 1e9 + tv(children.ru_utime) +
         tv(children.ru_stime);
}

struct Timing {
  double wall = -1;  // best of the runs
  double cpu = -1;   // best of the runs
};

// Best of kRuns after one run that is not counted (the first reading of
// the files costs more); prepare runs before each, not timed.
Timing Best(const std::function<bool()>& run, const std::function<void()>& prepare = {}) {
  Timing best;
  for (int i = -1; i < kRuns; ++i) {
    if (prepare) prepare();
    const double c0 = ProcessorSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    if (!run()) return Timing{};
    const double wall = Seconds(std::chrono::steady_clock::now() - t0);
    const double cpu = ProcessorSeconds() - c0;
    if (i < 0) continue;
    if (best.wall < 0 || wall < best.wall) best.wall = wall;
    if (best.cpu < 0 || cpu < best.cpu) best.cpu = cpu;
  }
  return best;
}

void Report(const char* what, const Timing& ours, const char* other, const Timing& theirs,
            double aim) {
  std::printf(
      "%-28s %6.3f s (cpu %6.3f)  %-12s %6.3f s (cpu %6.3f)  ratio %.2f (cpu %.2f), aim %s %.1f\n",
      what, ours.wall, ours.cpu, other, theirs.wall, theirs.cpu, ours.wall / theirs.wall,
      ours.cpu / theirs.cpu, aim < 1.01 ? "<" : "<=", aim);
}

std::string FileName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "K%04d.TXT", i);
  return name;
}

// The number of hits the last search listed.
std::size_t hitsListed = 0;

bool Search() {
  StringListHandle hits = ListInit();
  if (hits == nullptr) return false;
  const bool complete = SearchProjectTexts(hits.get(), ProjectTree->root);
  hitsListed = ListCount(hits.get());
  return complete;
}

}  // namespace

int main(int argc, char** argv) {
  // "search" as the argument leaves the formatting out, "format" the
  // searches (for profiling).
  const bool searchOnly = argc > 1 && std::string(argv[1]) == "search";
  const bool formatOnly = argc > 1 && std::string(argv[1]) == "format";
  std::string tmpl = (fs::temp_directory_path() / "zwbench_globalXXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path dir = tmpl;
  const fs::path originals = dir / "orig";
  const fs::path project = dir / "proj";
  fs::create_directory(originals);
  fs::create_directory(project);

  unsigned seed = 4711;
  std::uintmax_t bytes = 0;
  std::string fileList;
  for (int i = 1; i <= kFiles; ++i) {
    const std::string text = MakeText(seed);
    std::ofstream(originals / FileName(i), std::ios::binary) << text;
    bytes += text.size();
    fileList += " '" + (project / FileName(i)).string() + "'";
  }
  auto restore = [&] {
    for (int i = 1; i <= kFiles; ++i) {
      fs::copy_file(originals / FileName(i), project / FileName(i),
                    fs::copy_options::overwrite_existing);
    }
  };
  restore();
  std::printf("project: %d files, %.1f MB\n", kFiles,
              static_cast<double>(bytes) / (1024.0 * 1024.0));

  StartHeadlessTerminal();
  InitWindows();
  SetDefaultOptions();
  DrawDesktop();
  Options.globalPath = project.string() + "/";
  Options.projectName = "BENCH";
  NewProjectTree(Options.projectName, "BENCH");
  TreeNode* last = nullptr;
  for (int i = 1; i <= kFiles; ++i) {
    TopicRecord record = NewTopicRecord("Kapitel " + std::to_string(i));
    SetTopicFileName(record, FileName(i));
    record.format = 1;
    if (last == nullptr) {
      if (!TreeAdd(ProjectTree, ProjectTree->root, true, &record, sizeof record)) return 1;
      last = ProjectTree->root->firstChild;
    } else {
      if (!TreeAdd(ProjectTree, last, false, &record, sizeof record)) return 1;
      last = last->next;
    }
  }

  int status = 0;
  struct SearchCase {
    const char* what;
    bool wholeWords;
    const char* grepFlags;
  } cases[] = {{"search", false, "-Fin"}, {"search, whole words", true, "-Fwin"}};
  for (const auto& c : cases) {
    if (formatOnly) break;
    Options.searchTerm = kTerm;
    Options.ignoreCase = 1;
    Options.wholeWords = c.wholeWords ? 1 : 0;
    const Timing ours = Best(Search);
    const std::size_t hits = hitsListed;
    const std::string grep = std::string("LC_ALL=C grep ") + c.grepFlags + " " + kTerm + fileList;
    std::size_t grepLines = 0;
    if (FILE* p = popen((grep + " | wc -l").c_str(), "r")) {
      unsigned long n = 0;
      if (std::fscanf(p, "%lu", &n) == 1) grepLines = n;
      pclose(p);
    }
    // grep's lines go to a file: with its output on /dev/null, grep stops
    // reading each file at its first hit, and would not search the rest.
    const std::string grepOut = (dir / "grep.out").string();
    const Timing theirs =
        Best([&] { return std::system((grep + " >'" + grepOut + "'").c_str()) == 0; });
    if (ours.wall < 0 || theirs.wall < 0) {
      std::printf("%s: failed\n", c.what);
      status = 1;
      continue;
    }
    std::printf("%s: %zu hits; grep %s: %zu lines\n", c.what, hits, c.grepFlags, grepLines);
    Report(c.what, ours, (std::string("grep ") + c.grepFlags).c_str(), theirs, 1.5);
  }

  if (searchOnly) {
    fs::remove_all(dir);
    return status;
  }
  Options.textWidth = 63;
  Options.paragraphIndent = 0;
  Options.alignment = "L";
  const Timing format = Best(
      [] {
        bool stopped = true;
        stopped = !GlobalFormat();
        return !stopped;
      },
      restore);
  restore();
  const Timing fmt = Best([&] {
    return std::system(("LC_ALL=C fmt -w 63" + fileList + " >'" + (dir / "fmt.out").string() + "'")
                           .c_str()) == 0;
  });
  if (format.wall < 0 || fmt.wall < 0) {
    std::printf("format: failed\n");
    status = 1;
  } else {
    Report("global format 63 L", format, "fmt -w 63", fmt, 1.0);
  }

  DropProjectTree();
  CloseDesktop();
  EndTerminal();
  fs::remove_all(dir);
  return status;
}
