// Snapshots of a generated project of 1,000 linked texts holding 50 MB in
// all: the first one beside `git add -A && git commit` of the same files in
// a repository of their own (best of three each, printed as a ratio), and
// one after 10 texts changed (best of five, against its aim in seconds).
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "common/host/files.h"
#include "common/project/project_files.h"
#include "common/project/topic_record.h"
#include "common/project/tree_store.h"
#include "common/versions/history.h"

namespace fs = std::filesystem;
using namespace versions;

namespace {

constexpr int kFiles = 1000;
// Integer division: 52,428,800 / 1000 gives 52,428 bytes. MakeText stops at the first word that
// reaches this size.
constexpr std::size_t kBytesPerFile = 50u * 1024u * 1024u / kFiles;
constexpr int kChanged = 10;
constexpr double kFirstAim = 1.5;      // times git add and commit
constexpr double kIncrementAim = 0.2;  // seconds

const char* const kWords[] = {"die",   "der",     "das",        "und",         "Biene",
                              "Volk",  "Stock",   "Wabe",       "Honig",       "Imker",
                              "Wachs", "Linde",   "Raps",       "Brut",        "Zelle",
                              "Ernte", "Schwarm", "K\x94nigin", "Fr\x81hjahr", "gro\xE1"};

// The seed is passed by value, so a text depends on its seed alone and can be made again.
std::string MakeText(unsigned seed) {
  std::string text;
  text.reserve(kBytesPerFile + 128);
  const unsigned n = sizeof kWords / sizeof kWords[0];
  while (text.size() < kBytesPerFile) {
    seed = seed * 1103515245u + 12345u;
    text += kWords[(seed >> 16) % n];
    // About one word in eleven ends a line, taken from other bits of the same seed that chose the
    // word.
    text += (seed >> 8) % 11 == 0 ? "\r\n" : " ";
  }
  return text;
}

std::string FileName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "K%04d.TXT", i);
  return name;
}

// Child time counts once the child has been waited for, as std::system does. The difference around
// a run therefore covers both the snapshots taken in this process and the git commands.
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
  // Negative means not measured; main tests for it before it trusts a comparison.
  double wall = -1, cpu = -1;
};

// Best of runs; prepare runs before each, not timed.
Timing Best(int runs, const std::function<bool()>& run, const std::function<void()>& prepare) {
  Timing best;
  for (int i = 0; i < runs; ++i) {
    prepare();
    const double c0 = ProcessorSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    // One failed run discards the earlier ones too, so a result stands for a full set of runs.
    if (!run()) return Timing{};
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = ProcessorSeconds() - c0;
    // The two minima are kept apart and may come from different runs.
    if (best.wall < 0 || wall < best.wall) best.wall = wall;
    if (best.cpu < 0 || cpu < best.cpu) best.cpu = cpu;
  }
  return best;
}

// The project's files as written a while ago.
void Age(const fs::path& path) {
  const std::time_t then = std::time(nullptr) - 3600;
  utimbuf times{then, then};
  utime(path.c_str(), &times);
}

}  // namespace

int main() {
  // The process id in the name keeps benchmarks running side by side out of each other's folders.
  const fs::path work =
      fs::temp_directory_path() / ("zw_bench_history_" + std::to_string(getpid()));
  const fs::path project = work / "projekt", plain = work / "git";
  fs::create_directories(project);
  fs::create_directories(plain);

  TreeStoreHandle tree = TreeCreate();
  bool built = tree != nullptr;
  // Gives the topics the names K0999.TXT down to K0000.TXT, the same ones written below. The first
  // failed add clears built and ends the loop.
  for (int i = kFiles - 1; i >= 0 && built; --i) {
    TopicRecord r = NewTopicRecord("Kapitel " + std::to_string(i));
    SetTopicFileName(r, FileName(i));
    built = TreeAdd(tree.get(), tree->root, true, &r, sizeof r);
  }
  // built is tested first, so a tree that could not be created is not dereferenced.
  if (!built || !SaveTopics(tree.get(), (project / "BENCH").string(), tree->root->firstChild)) {
    std::printf("bench_history: the project could not be written\n");
    return 1;
  }
  std::size_t bytes = 0;
  for (int i = 0; i < kFiles; ++i) {
    // Each file has its own seed (0 gives 1, 1 gives 7920), so the texts differ and git, which
    // stores equal contents once, has to store them separately.
    const std::string text = MakeText(static_cast<unsigned>(i) * 7919u + 1u);
    bytes += text.size();
    std::ofstream(project / FileName(i), std::ios::binary) << text;
    std::ofstream(plain / FileName(i), std::ios::binary) << text;
  }
  for (const char* ext : {"TRE", "TIN"}) {
    // git gets the project's two topic files as well, so both sides hold the same 1,002 files.
    fs::copy_file(project / (std::string("BENCH.") + ext), plain / (std::string("BENCH.") + ext));
  }
  // Runs after the last file is written, since a later write would set the time back to now.
  for (const auto& e : fs::directory_iterator(project)) Age(e.path());
  InvalidateNameCache();
  std::printf("project: %d files, %.1f MB\n", kFiles, static_cast<double>(bytes) / 1e6);

  const ProjectPlace place{project.string() + "/", "BENCH"};
  // Read once and passed to each snapshot below; between snapshots only linked texts change, not
  // the topic files.
  ProjectState state;
  if (!StateOnDisk(place, state)) return 1;
  const fs::path historyFolder = project / "BENCH.VERSIONEN";

  // The first snapshot: the history made anew each time.
  const Timing first = Best(
      3,
      [&] {
        // A new History for each run, gone before the next prepare step deletes its folder.
        // Opening it counts in the measured time.
        History h;
        return History::Open(place, true, h) == HistoryStatus::Ok &&
               h.Take(state, SnapshotKind::Saved, "gespeichert").status == HistoryStatus::Ok;
      },
      [&] { fs::remove_all(historyFolder); });
  // The identity is given on the command line, so the commit does not depend on the user's git
  // settings. The cd affects only the shell that std::system starts.
  const std::string git = "cd '" + plain.string() +
                          "' && git -c user.name=Bench -c user.email=b@x add -A && git -c "
                          "user.name=Bench -c user.email=b@x commit -q -m gespeichert";
  const Timing theirs = Best(
      3, [&] { return std::system(git.c_str()) == 0; },
      [&] {
        // Removing and initialising the repository is not timed; only add and commit are.
        fs::remove_all(plain / ".git");
        std::system(("git init -q '" + plain.string() + "'").c_str());
      });

  // Then 10 texts changed since the last snapshot, on a history of one.
  int round = 0;
  History h;
  if (History::Open(place, true, h) != HistoryStatus::Ok) return 1;
  // The last timed run left its history on disk and no text has changed since, so Holds() is asked
  // here instead of comparing the status with Ok.
  if (!h.Take(state, SnapshotKind::Saved, "gespeichert").Holds()) return 1;
  const Timing increment = Best(
      5,
      [&] { return h.Take(state, SnapshotKind::Saved, "gespeichert").status == HistoryStatus::Ok; },
      [&] {
        ++round;
        for (int k = 0; k < kChanged; ++k) {
          // Steps of 101 stay below 1000 for k up to 9, so a round picks ten different files:
          // round 1 takes 97, 198, ... 905 and, after the wrap, 6.
          const int i = (round * 97 + k * 101) % kFiles;
          // Appending changes both size and content. The temporary stream closes at the end of the
          // statement, so the text is on file before the timed Take.
          std::ofstream(project / FileName(i), std::ios::binary | std::ios::app)
              << "Neu " << round << "\r\n";
        }
      });

  std::printf(
      "%-28s %6.3f s (cpu %6.3f)  %-14s %6.3f s (cpu %6.3f)  ratio %.2f (cpu %.2f), aim <= %.1f\n",
      "first snapshot", first.wall, first.cpu, "git add+commit", theirs.wall, theirs.cpu,
      first.wall / theirs.wall, first.cpu / theirs.cpu, kFirstAim);
  std::printf("%-28s %6.3f s (cpu %6.3f), aim <= %.1f s\n", "snapshot, 10 texts changed",
              increment.wall, increment.cpu, kIncrementAim);
  fs::remove_all(work);
  tree.reset();
  // The tests for > 0 are needed because a failed timing is -1, which would pass the upper limits.
  // With git at 1.0 s, a first snapshot of up to 1.5 s meets the aim; processor time is printed
  // but not judged.
  const bool met = first.wall > 0 && theirs.wall > 0 && first.wall <= kFirstAim * theirs.wall &&
                   increment.wall > 0 && increment.wall <= kIncrementAim;
  return met ? 0 : 1;
}
