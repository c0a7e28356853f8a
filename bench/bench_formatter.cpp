// Formats a generated 50 MB text to width 63 and compares the time with GNU
// fmt -w 63 and par 63 on the same text in the same run (best of three each).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "zweig/output/formatter.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kTextBytes = 50u * 1024u * 1024u;
constexpr int kRuns = 3;

// Paragraphs of random words (some with CP437 umlauts), lines of 30 to 110
// characters ending in CR LF, an empty line between paragraphs.
void Generate(const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  std::string buf;
  buf.reserve(1 << 20);
  // A fixed seed gives the same text in each run of the program, so times can be compared between
  // runs.
  unsigned seed = 4711;
  auto next = [&seed](unsigned n) {
    // Unsigned arithmetic wraps by definition, which the generator relies on. The upper 16 bits
    // are used because the low bits of such a generator repeat after short periods.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  static const char kUmlauts[] = {'\x84', '\x94', '\x81', '\xE1'};
  std::size_t total = 0;
  while (total < kTextBytes) {
    const unsigned lines = 2 + next(14);
    for (unsigned l = 0; l < lines; ++l) {
      // The target is 30 to 110 characters including blanks. Whole words are added until it is
      // reached, so a line can pass it by up to 13: one short of the target, then a word of 12 and
      // two blanks.
      const std::size_t lineLen = 30 + next(81);
      std::size_t start = buf.size();
      while (buf.size() - start < lineLen) {
        const unsigned wordLen = 1 + next(12);
        for (unsigned i = 0; i < wordLen; ++i) {
          buf += next(40) == 0 ? kUmlauts[next(4)] : static_cast<char>('a' + next(26));
        }
        buf += ' ';
        // About one gap in eight is two blanks wide, so the formatters also meet uneven spacing.
        if (next(8) == 0) buf += ' ';
      }
      buf += "\r\n";
    }
    buf += "\r\n";
    // Checked once per paragraph. A paragraph has at most 15 lines of 125 bytes and an empty line,
    // 1,877 bytes, so the margin of 4,096 keeps buf within its reserved 1 MB. As total grows only
    // here, the text ends with a full buffer: 51 of them, about 50.8 MB.
    if (buf.size() > (1 << 20) - 4096) {
      total += buf.size();
      out.write(buf.data(), static_cast<std::streamsize>(buf.size()));
      buf.clear();
    }
  }
  out.write(buf.data(), static_cast<std::streamsize>(buf.size()));
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Best time of kRuns runs of a shell command; negative when it failed.
double TimeCommand(const std::string& command) {
  // Negative stands for no result yet, so the first run sets the value whatever it takes. The time
  // includes starting the shell.
  double best = -1;
  for (int i = 0; i < kRuns; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = std::system(command.c_str());
    const double s = Seconds(std::chrono::steady_clock::now() - t0);
    if (rc != 0) return -1;
    if (best < 0 || s < best) best = s;
  }
  return best;
}

bool HaveCommand(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// par is not part of coreutils: install it once when running as root with apt.
bool EnsurePar() {
  // An installed par is used as it is. The install's own result is not looked at; searching for
  // the command again decides.
  if (HaveCommand("par")) return true;
  if (geteuid() != 0 || !HaveCommand("apt-get")) return false;
  std::printf("par missing: trying apt-get install -y par\n");
  // Shows the message before the install, which can take long and has its own output discarded.
  std::fflush(stdout);
  std::system("apt-get install -y par >/dev/null 2>&1");
  return HaveCommand("par");
}

}  // namespace

int main() {
  std::string tmpl = (fs::temp_directory_path() / "zwbenchXXXXXX").string();
  // mkdtemp writes the final name over the X characters, so it needs the string's own writable
  // buffer, and tmpl holds the real path afterwards.
  if (mkdtemp(tmpl.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path dir = tmpl;
  const fs::path source = dir / "source.txt";
  Generate(source);
  const auto bytes = fs::file_size(source);
  std::printf("text: %.1f MB\n", static_cast<double>(bytes) / (1024.0 * 1024.0));

  double formatter = -1;
  for (int i = 0; i < kRuns; ++i) {
    // Each run starts from the generated text, whatever the run before left in TEXT.TXT. The copy
    // is made before the clock starts.
    fs::copy_file(source, dir / "TEXT.TXT", fs::copy_options::overwrite_existing);
    const auto t0 = std::chrono::steady_clock::now();
    const bool formatted = FormatFile(dir.string() + "/", "TEXT.TXT", 63, 0, 'L');
    const double s = Seconds(std::chrono::steady_clock::now() - t0);
    if (!formatted) {
      std::printf("FormatFile failed\n");
      fs::remove_all(dir);
      return 1;
    }
    if (formatter < 0 || s < formatter) formatter = s;
  }
  std::printf("FormatFile 63 L      %7.3f s  %6.1f MB/s (aim >= 400 MB/s)\n", formatter,
              static_cast<double>(bytes) / (1024.0 * 1024.0) / formatter);

  // justified output costs a little more
  double justified = -1;
  for (int i = 0; i < kRuns; ++i) {
    fs::copy_file(source, dir / "TEXT.TXT", fs::copy_options::overwrite_existing);
    const auto t0 = std::chrono::steady_clock::now();
    if (!FormatFile(dir.string() + "/", "TEXT.TXT", 63, 2, 'B')) break;
    const double s = Seconds(std::chrono::steady_clock::now() - t0);
    if (justified < 0 || s < justified) justified = s;
  }
  std::printf("FormatFile 63 B      %7.3f s\n", justified);

  const std::string in = "'" + source.string() + "'";
  const std::string out = "'" + (dir / "other.txt").string() + "'";
  // The C locale makes the tools treat the CP437 umlauts as single bytes; in a UTF-8 locale they
  // would be invalid sequences.
  const double fmt = TimeCommand("LC_ALL=C fmt -w 63 < " + in + " > " + out);
  if (fmt < 0) {
    std::printf("fmt -w 63 failed or missing\n");
  } else {
    // The ratio is the other tool's time over FormatFile's, so above 1 means FormatFile is faster:
    // 0.30 s against 0.10 s prints 3.00.
    std::printf("fmt -w 63            %7.3f s  fmt/FormatFile = %.2f%s\n", fmt, fmt / formatter,
                fmt < formatter ? "  (FormatFile slower than fmt)" : "");
  }
  if (EnsurePar()) {
    const double par = TimeCommand("LC_ALL=C par 63 < " + in + " > " + out);
    if (par < 0) {
      std::printf("par 63 failed\n");
    } else {
      std::printf("par 63               %7.3f s  par/FormatFile = %.2f\n", par, par / formatter);
    }
  } else {
    std::printf("par missing: skipped\n");
  }
  fs::remove_all(dir);
  return 0;
}
