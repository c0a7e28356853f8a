// Spelling over a generated project of 1,000 linked files holding 50 MB in
// all (F7 in the tree view: headings and texts, with the progress window),
// beside hunspell -l -d de_DE over the same texts in UTF-8, printed as a
// ratio. The words are drawn from the German dictionary with the frequencies
// of a natural text (a few words very often, most of them rarely), and one
// word in a hundred is misspelt. Ours: best of three, each with a fresh
// spell checker (the dictionary loaded anew, nothing known of the words);
// hunspell once, its list written to a file.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nuspell/dictionary.hxx>
#include <string>
#include <vector>

#include "common/host/cp437.h"
#include "common/host/terminal.h"
#include "common/project/project_files.h"
#include "common/project/topic_record.h"
#include "common/project/tree_store.h"
#include "common/ui/window.h"
#include "zweig/config/desktop.h"
#include "zweig/config/extra_settings.h"
#include "zweig/config/options.h"
#include "zweig/spell/program_speller.h"
#include "zweig/spelling_list.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 1000;
// Integer division gives 52,428 bytes (52,428,800 / 1000, the remainder dropped). It is a lower
// bound: MakeText stops only after the paragraph that reaches it.
constexpr std::size_t kBytesPerFile = 50u * 1024u * 1024u / kFiles;
constexpr std::size_t kVocabulary = 40000;
constexpr int kRuns = 3;

// A linear congruential generator with a fixed seed, so with the same dictionary files every start
// of the benchmark builds the same texts. Next returns 0 to n - 1 and must not be given 0. It
// drops the low 33 bits, since the low bits of such a generator repeat after short periods.
struct Random {
  unsigned long long state = 4711;
  unsigned Next(unsigned n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<unsigned>((state >> 33) % n);
  }
};

// Words of the dictionary that it accepts as they stand, in code page 437.
std::vector<std::string> DictionaryWords() {
  nuspell::Dictionary dictionary;
  dictionary.load_aff_dic(std::filesystem::path("/usr/share/hunspell/de_DE.aff"));
  std::ifstream dic("/usr/share/hunspell/de_DE.dic");
  std::vector<std::string> words;
  std::string line;
  std::getline(dic, line);  // the count
  Random random;
  while (std::getline(dic, line) && words.size() < kVocabulary) {
    const std::string word = line.substr(0, line.find('/'));
    // Keeps about one entry in three, so that the vocabulary reaches further into the file than
    // its first 40,000 entries.
    if (word.size() < 2 || random.Next(3) != 0) continue;  // a spread of the letters
    std::string cp437;
    // An entry may be a stem that is valid only with an ending, hence the test by spell(). The
    // word is tested as it stands in the file but kept in code page 437, the form the project's
    // texts need.
    if (!HostNameToCp437(word, cp437) || !dictionary.spell(word)) continue;
    words.push_back(cp437);
  }
  return words;
}

// Drops or doubles one character: "Honig" with at = 2 becomes "Hoig" or "Honnig". Words of three
// characters or fewer are only ever lengthened. The word must not be empty, and the result may by
// chance be a correct word again.
std::string Misspelt(std::string word, Random& random) {
  const std::size_t at = random.Next(static_cast<unsigned>(word.size()));
  if (word.size() > 3 && random.Next(2) == 0) {
    word.erase(at, 1);
  } else {
    word.insert(at, 1, word[at]);
  }
  return word;
}

// Writes paragraphs of 2 to 11 lines, each paragraph followed by an empty line. words and
// cumulative must be of the same size and not empty, as pick takes the last sum and an index from
// them.
std::string MakeText(const std::vector<std::string>& words, const std::vector<double>& cumulative,
                     Random& random) {
  std::string text;
  text.reserve(kBytesPerFile + 256);
  auto pick = [&]() -> const std::string& {
    const double r = random.Next(1u << 30) / static_cast<double>(1u << 30) * cumulative.back();
    std::size_t lo = 0, hi = cumulative.size() - 1;
    // Finds the first sum that is not below r, so each word is drawn in proportion to its weight.
    // With sums 1, 1.5, 1.83 and r = 1.2 the search ends at index 1. As r stays below the last
    // sum, there is always such an entry.
    while (lo < hi) {
      const std::size_t mid = (lo + hi) / 2;
      if (cumulative[mid] < r)
        lo = mid + 1;
      else
        hi = mid;
    }
    return words[lo];
  };
  while (text.size() < kBytesPerFile) {
    const unsigned lines = 2 + random.Next(10);
    for (unsigned l = 0; l < lines; ++l) {
      const std::size_t lineLength = 30 + random.Next(40);
      const std::size_t start = text.size();
      while (text.size() - start < lineLength) {
        const std::string& word = pick();
        text += random.Next(100) == 0 ? Misspelt(word, random) : word;
        text += random.Next(12) == 0 ? ", " : " ";
      }
      // Replaces the blank after the last word. There is one, because a line is at least 30
      // characters long and so holds a word.
      text.back() = '.';
      text += "\r\n";
    }
    text += "\r\n";
  }
  return text;
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Adds the time of finished and awaited child processes to our own. This way one difference serves
// both sides: the speller runs in this process, hunspell in a child that std::system waits for.
double ProcessorSeconds() {
  timespec own{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &own);
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);
  auto tv = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return static_cast<double>(own.tv_sec) + own.tv_nsec / 1e9 + tv(children.ru_utime) +
         tv(children.ru_stime);
}

// Negative values mean that there is no result; main takes them as a failure.
struct Timing {
  double wall = -1;
  double cpu = -1;
};

// Wall and processor time are minimised separately, so the two may come from different runs. One
// failed run discards the results of those before it.
Timing Time(const std::function<bool()>& run, int runs) {
  Timing best;
  for (int i = 0; i < runs; ++i) {
    const double c0 = ProcessorSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    if (!run()) return Timing{};
    const double wall = Seconds(std::chrono::steady_clock::now() - t0);
    const double cpu = ProcessorSeconds() - c0;
    if (best.wall < 0 || wall < best.wall) best.wall = wall;
    if (best.cpu < 0 || cpu < best.cpu) best.cpu = cpu;
  }
  return best;
}

// Gives K0001.TXT to K1000.TXT. Both text folders and the topic records take their names from
// here, so the links in the tree match the files on disk.
std::string FileName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "K%04d.TXT", i);
  return name;
}

}  // namespace

int main() {
  // mkdtemp writes the final name into the string itself, so the template must be modifiable.
  std::string tmpl = (fs::temp_directory_path() / "zwbench_spellXXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path dir = tmpl;
  const fs::path project = dir / "proj";
  const fs::path utf8 = dir / "utf8";
  fs::create_directory(project);
  fs::create_directory(utf8);

  const std::vector<std::string> words = DictionaryWords();
  std::vector<double> cumulative;
  double sum = 0;
  for (std::size_t rank = 1; rank <= words.size(); ++rank) {
    // The word at rank n weighs 1/n (Zipf's law). With 40,000 words the sum is about 11.2, so the
    // first word makes up some 9% of the text.
    sum += 1.0 / static_cast<double>(rank);
    cumulative.push_back(sum);
  }
  Random random;
  std::uintmax_t bytes = 0;
  std::string fileList;
  for (int i = 1; i <= kFiles; ++i) {
    const std::string text = MakeText(words, cumulative, random);
    std::ofstream(project / FileName(i), std::ios::binary) << text;
    std::ofstream(utf8 / FileName(i), std::ios::binary) << Cp437ToUtf8(text);
    bytes += text.size();
    // Quoted for the shell, so that a blank in the path does not split it. Under /tmp an entry
    // takes 42 bytes, about 42 KB in all; Linux limits a single argument to 128 KB, which matters
    // if kFiles grows.
    fileList += " '" + (utf8 / FileName(i)).string() + "'";
  }
  std::printf("project: %d files, %.1f MB, %zu words of the dictionary\n", kFiles,
              static_cast<double>(bytes) / (1024.0 * 1024.0), words.size());

  StartHeadlessTerminal();
  InitWindows();
  SetDefaultOptions();
  DrawDesktop();
  // Set after SetDefaultOptions, which could otherwise overwrite it. The slash is added because
  // the path itself ends without one.
  Options.globalPath = project.string() + "/";
  Options.projectName = "BENCH";
  NewProjectTree(Options.projectName, "BENCH");
  TreeNode* last = nullptr;
  for (int i = 1; i <= kFiles; ++i) {
    TopicRecord record = NewTopicRecord("Kapitel " + std::to_string(i));
    SetTopicFileName(record, FileName(i));
    // The first topic becomes the root's child, each later one the sibling after last. Keeping
    // last avoids a walk along the chain for every topic.
    if (last == nullptr) {
      if (!TreeAdd(ProjectTree, ProjectTree->root, true, &record, sizeof record)) return 1;
      last = ProjectTree->root->firstChild;
    } else {
      if (!TreeAdd(ProjectTree, last, false, &record, sizeof record)) return 1;
      last = last->next;
    }
  }

  std::size_t unknown = 0;
  const Timing ours = Time(
      [&] {
        // Inside the timed part, so loading the dictionary counts for us as it does for hunspell.
        ResetProgramSpeller();
        std::vector<UnknownWord> found;
        bool stopped = false;
        if (!CheckProjectSpelling(found, stopped) || stopped) return false;
        unknown = found.size();
        return true;
      },
      kRuns + 1);
  const std::string listed = (dir / "hunspell.out").string();
  const Timing theirs = Time(
      [&] {
        return std::system(
                   ("hunspell -l -d de_DE -i utf-8" + fileList + " >'" + listed + "'").c_str()) ==
               0;
      },
      1);
  // Hunspell lists a word each time it occurs, while ours counts different words, so the two
  // numbers are not expected to agree.
  std::size_t hunspellLines = 0;
  {
    std::ifstream in(listed);
    for (std::string line; std::getline(in, line);) ++hunspellLines;
  }
  int status = 0;
  // Only a failed run changes the exit status; a ratio above the aim is just printed.
  if (ours.wall < 0 || theirs.wall < 0) {
    std::printf("spelling: failed\n");
    status = 1;
  } else {
    std::printf("spelling: %zu different unknown words; hunspell -l: %zu lines\n", unknown,
                hunspellLines);
    std::printf(
        "%-28s %6.3f s (cpu %6.3f)  %-12s %6.3f s (cpu %6.3f)  ratio %.2f (cpu %.2f), aim <= 1.0\n",
        "spelling, whole project", ours.wall, ours.cpu, "hunspell -l", theirs.wall, theirs.cpu,
        ours.wall / theirs.wall, ours.cpu / theirs.cpu);
  }
  // Taken down in the reverse order of the setup: tree, desktop, terminal.
  DropProjectTree();
  CloseDesktop();
  EndTerminal();
  fs::remove_all(dir);
  return status;
}
