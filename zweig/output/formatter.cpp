#include "zweig/output/formatter.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "common/host/files.h"

bool FormatFailed = false;

void ResetFormatter() {
  FormatFailed = false;
}

namespace {

constexpr char kBlank = ' ';

char UpperAlignment(char a) {
  return a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a;
}

// Justification. The gaps (runs of blanks, the indent included) are widened in
// passes from right to left; in each pass every blank that existed when the
// pass began receives one more blank beside it, so a run of k blanks grows by
// k, until the line is width characters long. Instead of inserting blank by
// blank, the growth of each run is counted first and the line is built once.
// Returns false (out untouched) when the line stays as it is.
bool Justify(std::string_view s, int width, std::string& out) {
  const long missingTotal = static_cast<long>(width) - static_cast<long>(s.size());
  if (missingTotal <= 0) return false;

  struct Run {
    std::size_t end;  // index behind the run's last blank
    long original;    // blanks in the run in s
    long size;        // blanks in the run, grown ones included
  };
  // A line of up to 255 characters has at most 128 runs; longer lines (only
  // with widths beyond 255) take their runs from the heap.
  Run local[128];
  std::vector<Run> heapRuns;
  Run* runs = local;
  if (s.size() > 255) {
    heapRuns.resize(s.size() / 2 + 1);
    runs = heapRuns.data();
  }
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] != kBlank) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < s.size() && s[j] == kBlank) ++j;
    runs[count++] = {j, static_cast<long>(j - i), static_cast<long>(j - i)};
    i = j;
  }
  if (count == 0) return false;  // a line without a blank is never justified

  long missing = missingTotal;
  while (missing > 0) {
    for (std::size_t k = count; k-- > 0 && missing > 0;) {
      const long add = std::min(runs[k].size, missing);
      runs[k].size += add;
      missing -= add;
    }
  }

  out.resize(static_cast<std::size_t>(width));
  char* d = out.data();
  std::size_t from = 0;
  for (std::size_t k = 0; k < count; ++k) {
    // Copy up to the end of the run, then the blanks it gained.
    const Run& r = runs[k];
    std::memcpy(d, s.data() + from, r.end - from);
    d += r.end - from;
    const std::size_t gained = static_cast<std::size_t>(r.size - r.original);
    std::memset(d, kBlank, gained);
    d += gained;
    from = r.end;
  }
  std::memcpy(d, s.data() + from, s.size() - from);
  return true;
}

// AlignLine without a copy where the line stays as it is: the result is
// either a view into line or the contents of scratch.
std::string_view AlignView(std::string_view line, char alignment, int width, std::string& scratch) {
  if (!line.empty() && line.back() == kBlank) line.remove_suffix(1);
  const long len = static_cast<long>(line.size());
  long pad = 0;
  switch (UpperAlignment(alignment)) {
    case 'R':
      pad = width - len;
      break;
    case 'C':
      pad = (width - len) / 2;
      break;
    case 'B':
      if (Justify(line, width, scratch)) return scratch;
      return line;
    default:
      return line;
  }
  if (pad <= 0) return line;
  scratch.assign(static_cast<std::size_t>(pad), kBlank);
  scratch.append(line);
  return scratch;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return UpperAlignment(x) == UpperAlignment(y); });
}

std::string_view LastComponent(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string AlignLine(std::string_view line, char alignment, int width) {
  std::string scratch;
  return std::string(AlignView(line, alignment, width, scratch));
}

// Input lines are taken whole from the reader, whatever their length, and
// words are cut from them in full: a line longer than 255 characters loses
// nothing, and a word longer than the width (or than 255 characters) stands
// alone on its own output line. Memory use is one input line, one pending
// output line and one aligned line.
void FormatFile(std::string_view directory, std::string_view fileName, uint8_t width,
                uint8_t indent, char alignment) {
  FormatFailed = true;
  if (!IsBareFileName(fileName)) return;

  std::string textPath(directory);
  textPath.append(fileName);
  textPath = ResolvePath(textPath);
  // Creating the work file would truncate a text file of the same name.
  if (EqualsIgnoringCase(LastComponent(textPath), kFormatWorkName)) return;
  if (!FileExists(textPath)) return;

  TextReader reader;
  if (!reader.Open(textPath)) return;
  std::string workPath(directory);
  workPath.append(kFormatWorkName);
  workPath = ResolvePath(workPath);
  TextWriter writer;
  if (!writer.Create(workPath)) {
    reader.Close();
    return;
  }

  const char align = UpperAlignment(alignment);
  const std::size_t lineWidth = width;
  std::string line;
  std::string pending(indent, kBlank);
  std::string scratch;
  std::size_t pos = 0;
  bool needLine = true;
  bool endOfInput = false;

  // Writes the pending line, aligned unless the alignment is B, if it is not
  // empty (a paragraph end and the end of input).
  auto flushParagraphLine = [&]() {
    const std::string_view out =
        align == 'B' ? std::string_view(pending) : AlignView(pending, align, width, scratch);
    if (!out.empty()) writer.WriteLine(out);
  };

  for (;;) {
    if (reader.Error() || writer.Error()) break;
    if (needLine) {
      if (!reader.ReadLine(line)) {
        endOfInput = !reader.Error();
        break;
      }
      needLine = false;
      pos = 0;
      if (line.empty()) {  // paragraph end
        flushParagraphLine();
        writer.WriteLine();
        pending.assign(indent, kBlank);
        needLine = true;
        continue;
      }
    }
    while (pos < line.size() && line[pos] == kBlank) ++pos;
    if (pos == line.size()) {  // blanks at the end of a line yield nothing
      needLine = true;
      continue;
    }
    std::size_t end = line.find(kBlank, pos);
    if (end == std::string::npos) end = line.size();
    const std::size_t n = end - pos;
    const std::size_t c = pending.size();
    if (c + n > lineWidth) {
      // Overflow: the pending line is written even when it holds no word;
      // a continuation line is never indented.
      writer.WriteLine(AlignView(pending, align, width, scratch));
      pending.assign(line, pos, n);
      pending.push_back(kBlank);
    } else {
      pending.append(line, pos, n);
      if (c + n < lineWidth) pending.push_back(kBlank);  // no blank after an exact fit
    }
    pos = end;
  }
  flushParagraphLine();

  reader.Close();
  const bool written = writer.Close();
  if (endOfInput && written) {
    // One atomic step: the old text stays until the new one is complete.
    // When the rename fails the text is untouched and the new one is
    // dropped; the caller is told.
    FormatFailed = !ReplaceFile(workPath, textPath);
    if (FormatFailed) DeleteFile(workPath);
  } else {
    DeleteFile(workPath);
    FormatFailed = true;
  }
}
