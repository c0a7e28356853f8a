// zwpackage: the build steps of the package that need the programs' own
// code (it is not part of the package).
//
//   zwpackage options FOLDER [PROJECT]
//       writes FOLDER/zweig.opt with zweig's own options writer: the
//       defaults of this host, colour scheme Normal and PROJECT as the
//       project to open at the first start
//   zwpackage bundle PROGRAM FOLDER
//       appends every file and symbolic link below FOLDER (paths relative
//       to it, each with its checksum) to PROGRAM, for the unpacking
//       programs doku and toolb; a link must name a file of its own folder
//       or below it
//   zwpackage wrap FOLDER WIDTH
//       breaks the lines of the text files in FOLDER (*.TXT) that are
//       longer than WIDTH at a blank, the continuation indented like the
//       start of the line (a list item's text after its "- ")
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/host/cp437.h"
#include "common/package/payload.h"
#include "zweig/config/options.h"

namespace {

namespace fs = std::filesystem;

int Usage() {
  std::fputs(
      "usage: zwpackage options FOLDER [PROJECT]\n"
      "       zwpackage bundle PROGRAM FOLDER\n"
      "       zwpackage wrap FOLDER WIDTH\n",
      stderr);
  return 2;
}

int WriteOptions(const std::string& folder, const std::string& project) {
  if (chdir(folder.c_str()) != 0) {
    std::fprintf(stderr, "zwpackage: cannot enter %s\n", folder.c_str());
    return 1;
  }
  SetDefaultOptions();
  Options.projectName = HostTextToCp437(project);  // zweig.opt holds CP437
  Options.colorScheme = 1;
  SaveOptions();
  std::error_code ec;
  if (fs::file_size(kOptionsFileName, ec) != kOptionsRecordSize || ec) {
    std::fprintf(stderr, "zwpackage: %s/%s was not written\n", folder.c_str(), kOptionsFileName);
    return 1;
  }
  return 0;
}

bool ReadWhole(const fs::path& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

int Bundle(const std::string& program, const std::string& folder) {
  std::vector<fs::path> paths;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (it->is_symlink() || it->is_regular_file()) paths.push_back(it->path());
  }
  if (ec) {
    std::fprintf(stderr, "zwpackage: cannot read %s\n", folder.c_str());
    return 1;
  }
  std::sort(paths.begin(), paths.end());
  std::vector<package::PayloadEntry> entries;
  for (const fs::path& path : paths) {
    package::PayloadEntry entry;
    entry.path = fs::relative(path, folder).generic_string();
    if (fs::is_symlink(fs::symlink_status(path))) {
      entry.link = true;
      entry.data = fs::read_symlink(path).string();
      // The unpacking programs refuse a link that leads anywhere but into
      // its own folder or below it.
      if (!package::IsPlainRelativePath(entry.data)) {
        std::fprintf(stderr, "zwpackage: the link %s leads out of its folder (%s)\n", path.c_str(),
                     entry.data.c_str());
        return 1;
      }
    } else {
      struct stat st;
      if (stat(path.c_str(), &st) != 0 || !ReadWhole(path, entry.data)) {
        std::fprintf(stderr, "zwpackage: cannot read %s\n", path.c_str());
        return 1;
      }
      entry.mode = st.st_mode & 0777;
    }
    entries.push_back(std::move(entry));
  }
  if (entries.empty()) {
    std::fprintf(stderr, "zwpackage: %s holds no files\n", folder.c_str());
    return 1;
  }
  if (!package::AppendPayload(program, entries)) {
    std::fprintf(stderr, "zwpackage: cannot append to %s\n", program.c_str());
    return 1;
  }
  return 0;
}

// The continuation indent of a line: its leading blanks, and after a list
// item's "- " or "* " the width of that mark as well.
std::size_t HangingIndent(const std::string& line) {
  std::size_t indent = line.find_first_not_of(' ');
  if (indent == std::string::npos) return 0;
  if (indent + 1 < line.size() && (line[indent] == '-' || line[indent] == '*') &&
      line[indent + 1] == ' ') {
    indent += 2;
  }
  return indent;
}

// Breaks one line into pieces of at most width characters at blanks; a
// word longer than the width stays whole.
void WrapLine(const std::string& line, std::size_t width, std::vector<std::string>& out) {
  if (line.size() <= width) {
    out.push_back(line);
    return;
  }
  const std::size_t indent = std::min(HangingIndent(line), width / 2);
  std::string rest = line;
  bool first = true;
  while (rest.size() > width) {
    const std::size_t from = first ? HangingIndent(rest) : indent;
    std::size_t cut = rest.rfind(' ', width);
    if (cut == std::string::npos || cut <= from) cut = rest.find(' ', width);
    if (cut == std::string::npos) break;
    std::string piece = rest.substr(0, cut);
    while (!piece.empty() && piece.back() == ' ') piece.pop_back();
    out.push_back(piece);
    const std::size_t next = rest.find_first_not_of(' ', cut);
    if (next == std::string::npos) {
      rest.clear();
      break;
    }
    rest = std::string(indent, ' ') + rest.substr(next);
    first = false;
  }
  if (!rest.empty() && rest.find_first_not_of(' ') != std::string::npos) out.push_back(rest);
}

int Wrap(const std::string& folder, const std::string& widthText) {
  const int width = std::atoi(widthText.c_str());
  if (width < 20) return Usage();
  std::error_code ec;
  for (const auto& item : fs::directory_iterator(folder, ec)) {
    std::string name = item.path().filename().string();
    std::transform(name.begin(), name.end(), name.begin(), ::toupper);
    if (!item.is_regular_file() || name.size() < 4 || name.substr(name.size() - 4) != ".TXT") {
      continue;
    }
    std::string text;
    if (!ReadWhole(item.path(), text)) return 1;
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
      std::size_t end = text.find("\r\n", start);
      if (end == std::string::npos) end = text.size();
      WrapLine(text.substr(start, end - start), static_cast<std::size_t>(width), lines);
      start = end + 2;
    }
    std::string wrapped;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) wrapped += "\r\n";
      wrapped += lines[i];
    }
    if (wrapped == text) continue;
    const fs::path scratch = item.path().string() + ".$$$";
    {
      std::ofstream out(scratch, std::ios::binary | std::ios::trunc);
      out << wrapped;
      out.close();
      if (!out) return 1;
    }
    fs::rename(scratch, item.path(), ec);
    if (ec) return 1;
  }
  return ec ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 2 && args.size() <= 3 && args[0] == "options") {
    return WriteOptions(args[1], args.size() == 3 ? args[2] : std::string());
  }
  if (args.size() == 3 && args[0] == "bundle") return Bundle(args[1], args[2]);
  if (args.size() == 3 && args[0] == "wrap") return Wrap(args[1], args[2]);
  return Usage();
}
