// Bytes sent to the terminal while a text scrolls line by line: zweig's
// editor beside vim (the terminal editor of the machine) on the same text,
// each run on a pseudo-terminal of 80x25 under several terminal types. The
// cursor is first taken to the bottom row (not counted); then every key
// moves it one line further, which scrolls the text by one line; the same
// upwards. One key at a time, each answered in full before the next. The
// tree view is measured the same way on a project of as many topics, beside
// vim on a file of its headings.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/pty_program.h"
#include "common/project/topic_record.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int kLines = 300;
constexpr int kLead = 28;   // keys that take the cursor to the edge
constexpr int kSteps = 60;  // counted keys each way
// A key is sent once the answer to the one before has been quiet this long,
// longer than the programs' interval of presentations while they work.
constexpr auto kQuiet = 60ms;

const char* const kTerms[] = {"xterm-256color", "screen", "tmux", "linux", "vt100"};

const char* const kWords[] = {"die",    "Biene",   "sammelt", "Nektar", "im",     "Sommer",
                              "und",    "das",     "Volk",    "baut",   "Waben",  "aus",
                              "Wachs",  "der",     "Imker",   "erntet", "Honig",  "wenn",
                              "Linden", "bluehen", "Raps",    "Wiese",  "Garten", "warm"};

std::string Line(int i) {
  unsigned seed = static_cast<unsigned>(i) * 2654435761u + 17u;
  auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  std::string line = "Zeile " + std::to_string(i + 1) + ":";
  const std::size_t length = 40 + next(36);
  while (line.size() < length) {
    line += ' ';
    line += kWords[next(sizeof kWords / sizeof kWords[0])];
  }
  return line;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (!out) {
    std::perror(path.c_str());
    std::exit(1);
  }
}

// A project of `topics` topics on one level; the first links TEXT.TXT.
void WriteProject(const fs::path& dir, const std::string& name, int topics) {
  std::string tre, tin;
  for (int i = 0; i < topics; ++i) {
    TopicRecord record = NewTopicRecord(i == 0 ? "Text" : Line(i).substr(0, 60));
    if (i == 0) SetTopicFileName(record, "TEXT.TXT");
    tre.append(reinterpret_cast<const char*>(&record), sizeof record);
    tin += '\x01';
    tin += '\0';
  }
  WriteFile(dir / (name + ".TRE"), tre);
  WriteFile(dir / (name + ".TIN"), tin);
}

struct Counts {
  double down = 0;   // bytes a line, scrolling down
  double up = 0;     // bytes a line, scrolling up
  int silent = 0;    // keys that got no answer (the measurement is off then)
  bool ran = false;  // the program showed what it should
};

// Sends `count` keys one at a time and returns the bytes written in answer.
std::size_t Keys(PtyProgram& program, std::string_view key, int count, int& silent) {
  std::size_t bytes = 0;
  for (int i = 0; i < count; ++i) {
    program.Send(key);
    const std::size_t got = program.Settle(kQuiet, 1000ms);
    if (got == 0) ++silent;
    bytes += got;
  }
  return bytes;
}

Counts Measure(PtyProgram& program, std::string_view ready, std::string_view open,
               std::string_view opened, std::string_view down, std::string_view up) {
  Counts c;
  if (!program.WaitFor(ready, 5000ms)) return c;
  program.Settle(300ms, 300ms);
  if (!open.empty()) {
    program.ClearOutput();
    program.Send(open);
    if (!program.WaitFor(opened, 5000ms)) return c;
    program.Settle(300ms, 300ms);
  }
  c.ran = true;
  int ignored = 0;
  Keys(program, down, kLead, ignored);
  c.down = static_cast<double>(Keys(program, down, kSteps, c.silent)) / kSteps;
  Keys(program, up, kLead, ignored);
  c.up = static_cast<double>(Keys(program, up, kSteps, c.silent)) / kSteps;
  return c;
}

struct Row {
  Counts zweigText, vimText, zweigTree, vimTree;
};

std::vector<std::string> VimCommand(const std::string& file) {
  return {"vim", "-N", "-u", "DEFAULTS", "-i", "NONE", "-n", file};
}

}  // namespace

int main() {
  const char* binDir = std::getenv("ZW_BIN_DIR");
  const std::string zweig =
      fs::absolute(fs::path(binDir != nullptr ? binDir : ZW_BIN_DIR) / "zweig").string();
  if (std::system("command -v vim >/dev/null 2>&1") != 0) {
    std::printf("vim missing: skipped\n");
    return 0;
  }
  char templ[] = "/tmp/zw_bench_scroll_XXXXXX";
  if (mkdtemp(templ) == nullptr) return 1;
  const fs::path dir = templ;

  std::string text, headings;
  for (int i = 0; i < kLines; ++i) {
    text += Line(i) + "\r\n";
    headings += (i == 0 ? std::string("Text") : Line(i).substr(0, 60)) + "\n";
  }
  std::vector<Row> rows(std::size(kTerms));
  std::vector<std::thread> workers;
  for (std::size_t t = 0; t < std::size(kTerms); ++t) {
    // Each terminal type in a folder of its own (zweig writes zweig.opt).
    const fs::path folder = dir / kTerms[t];
    fs::create_directories(folder / "home");
    WriteFile(folder / "TEXT.TXT", text);
    WriteFile(folder / "HEADINGS.TXT", headings);
    WriteProject(folder, "SCROLL", kLines);
    // Every program in a thread of its own: a key is answered within the
    // pause a person leaves between two presses, so the runs take time.
    const std::string term = kTerms[t];
    const std::string home = (folder / "home").string();
    const std::string where = folder.string();
    Row& row = rows[t];
    workers.emplace_back([&, where, term, home] {
      PtyProgram p({zweig, "SCROLL"}, where, term, home);
      row.zweigText = Measure(p, "Projekt-Baum", "\x1b[BD", "Zeile 1:", "\x18", "\x05");
    });
    workers.emplace_back([&, where, term, home] {
      PtyProgram p(VimCommand("TEXT.TXT"), where, term, home);
      row.vimText = Measure(p, "Zeile 1:", "", "", "j", "k");
    });
    workers.emplace_back([&, where, term, home] {
      PtyProgram p({zweig, "SCROLL"}, where, term, home);
      row.zweigTree = Measure(p, "Projekt-Baum", "", "", "\x1b[B", "\x1b[A");
    });
    workers.emplace_back([&, where, term, home] {
      PtyProgram p(VimCommand("HEADINGS.TXT"), where, term, home);
      row.vimTree = Measure(p, "Zeile 2:", "", "", "j", "k");
    });
  }
  for (std::thread& w : workers) w.join();
  fs::remove_all(dir);

  int status = 0;
  std::printf(
      "bytes a line while scrolling by one line, zweig beside vim (aim: ratio <= 1.00)\n"
      "  %-15s %23s %23s  %s\n",
      "terminal", "editor down/up", "vim down/up", "ratio");
  auto ratio = [](const Counts& a, const Counts& b) {
    return (a.down + a.up) / (b.down + b.up > 0 ? b.down + b.up : 1);
  };
  for (std::size_t t = 0; t < std::size(kTerms); ++t) {
    const Row& r = rows[t];
    if (!r.zweigText.ran || !r.vimText.ran || !r.zweigTree.ran || !r.vimTree.ran) {
      std::printf("  %-15s a program did not start as expected\n", kTerms[t]);
      status = 1;
      continue;
    }
    std::printf("  %-15s %11.1f / %-9.1f %11.1f / %-9.1f  %.2f\n", kTerms[t], r.zweigText.down,
                r.zweigText.up, r.vimText.down, r.vimText.up, ratio(r.zweigText, r.vimText));
    const int silent = r.zweigText.silent + r.vimText.silent;
    if (silent > 0) std::printf("  %-15s (%d keys got no answer)\n", "", silent);
  }
  std::printf("  tree view, beside vim on a file of its headings:\n");
  for (std::size_t t = 0; t < std::size(kTerms); ++t) {
    const Row& r = rows[t];
    if (!r.zweigTree.ran || !r.vimTree.ran) continue;
    std::printf("  %-15s %11.1f / %-9.1f %11.1f / %-9.1f  %.2f\n", kTerms[t], r.zweigTree.down,
                r.zweigTree.up, r.vimTree.down, r.vimTree.up, ratio(r.zweigTree, r.vimTree));
  }
  return status;
}
