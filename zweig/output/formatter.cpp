#include "zweig/output/formatter.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "common/host/file_replace.h"
#include "common/host/files.h"
#include "common/host/text_file.h"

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

}  // namespace

std::string AlignLine(std::string_view line, char alignment, int width) {
  std::string scratch;
  return std::string(AlignView(line, alignment, width, scratch));
}

namespace {

// Pieces in which input lines are read: a line longer than this (a text
// without line ends, a linked binary) costs no more memory than a piece.
constexpr std::size_t kInputPiece = 4096;
// A word longer than any width is written straight through: it stands alone
// on its line whatever the pending line holds, so it need not be held.
constexpr std::size_t kLongestHeldWord = 255;

// One run of the formatter: the filling state and the output (a TextWriter,
// or anything else with its Write and WriteLine). A word is collected across
// the pieces of its line; a word too long to be held is streamed, and the
// pending line then stands for that word (already written) followed by its
// blank.
template <typename Writer>
class FormatRun {
 public:
  FormatRun(Writer& writer, uint8_t width, uint8_t indent, char alignment)
      : writer_(writer),
        width_(width),
        indent_(indent),
        align_(UpperAlignment(alignment)),
        pending_(indent, kBlank) {}

  // A piece of a line; lineEnds when the line ends behind it.
  void Piece(std::string_view piece, bool lineStart, bool lineEnds) {
    if (lineStart && lineEnds && piece.empty()) {  // an empty line
      ParagraphEnd();
      return;
    }
    std::size_t pos = 0;
    while (pos < piece.size()) {
      if (piece[pos] == kBlank) {
        EndWord();
        ++pos;
        continue;
      }
      std::size_t end = piece.find(kBlank, pos);
      if (end == std::string_view::npos) end = piece.size();
      const std::string_view run = piece.substr(pos, end - pos);
      if (streaming_) {
        writer_.Write(run);
      } else {
        word_.append(run);
        if (word_.size() > kLongestHeldWord) StartStreaming();
      }
      pos = end;
    }
    if (lineEnds) EndWord();
  }

  // The end of the input: the pending line as at a paragraph end, without
  // the empty line.
  void End() {
    EndWord();
    FlushParagraphLine();
  }

 private:
  // Writes the pending line, aligned unless the alignment is B, if it is not
  // empty (a paragraph end and the end of input).
  void FlushParagraphLine() {
    if (pendingStreamed_) {
      // The pending line is the streamed word and its blank: aligned, only
      // the blank goes; unaligned (B), the blank stays.
      writer_.WriteLine(align_ == 'B' ? " " : "");
      return;
    }
    const std::string_view out =
        align_ == 'B' ? std::string_view(pending_) : AlignView(pending_, align_, width_, scratch_);
    if (!out.empty()) writer_.WriteLine(out);
  }

  // Overflow: the pending line is written even when it holds no word.
  void WritePendingLine() {
    if (pendingStreamed_) {
      writer_.WriteLine();  // aligned, the streamed word loses only its blank
    } else {
      writer_.WriteLine(AlignView(pending_, align_, width_, scratch_));
    }
    pendingStreamed_ = false;
  }

  void ParagraphEnd() {
    EndWord();
    FlushParagraphLine();
    writer_.WriteLine();
    pending_.assign(indent_, kBlank);
    pendingStreamed_ = false;
  }

  void StartStreaming() {
    WritePendingLine();
    writer_.Write(word_);
    word_.clear();
    pending_.clear();
    streaming_ = true;
  }

  void EndWord() {
    if (streaming_) {
      streaming_ = false;
      pendingStreamed_ = true;
      return;
    }
    if (word_.empty()) return;
    const std::size_t n = word_.size();
    const std::size_t c = pendingStreamed_ ? kLongestHeldWord + 1 : pending_.size();
    if (c + n > width_) {
      // A continuation line is never indented.
      WritePendingLine();
      pending_.assign(word_);
      pending_.push_back(kBlank);
    } else {
      pending_.append(word_);
      if (c + n < width_) pending_.push_back(kBlank);  // no blank after an exact fit
    }
    word_.clear();
  }

  Writer& writer_;
  const std::size_t width_;
  const std::size_t indent_;
  const char align_;
  std::string pending_;
  std::string word_;
  std::string scratch_;
  bool streaming_ = false;
  bool pendingStreamed_ = false;
};

}  // namespace

// Input lines are read in pieces and words are collected across them: a
// line longer than 255 characters loses nothing, and a word longer than the
// width (or than 255 characters) stands alone on its own output line. The
// new text goes to a scratch file beside the text, which replaces it only
// when it is complete (FileReplacement): the old text stays whole on every
// failure, a link to the text stays a link, and its permissions are kept.
bool FormatFile(std::string_view directory, std::string_view fileName, uint8_t width,
                uint8_t indent, char alignment, ReplacementBatch* batch) {
  if (!IsBareFileName(fileName)) return false;

  std::string textPath(directory);
  textPath.append(fileName);
  if (!FileExists(textPath)) return false;
  // The text must be read as the batch's replacement left it.
  if (batch != nullptr && batch->Holds(textPath)) return false;

  TextReader reader;
  if (!reader.Open(textPath)) return false;
  TextWriter writer;
  if (!writer.Create(textPath)) return false;

  FormatRun<TextWriter> run(writer, width, indent, alignment);
  std::string piece;
  bool lineStart = true;
  bool endOfInput = false;
  for (;;) {
    // The I/O status is tested before each piece: the first error stops.
    if (reader.Error() || writer.Error()) break;
    if (!reader.ReadLine(piece, kInputPiece)) {
      endOfInput = !reader.Error();
      break;
    }
    const bool lineEnds = !reader.LineContinues();
    run.Piece(piece, lineStart, lineEnds);
    lineStart = lineEnds;
  }
  if (!endOfInput) {
    writer.Discard();
    return false;
  }
  run.End();
  reader.Close();
  if (batch != nullptr) return batch->Add(writer.Replacement());
  return writer.Close();
}

namespace {

// The lines of a filled paragraph, kept in memory.
class LineCollector {
 public:
  explicit LineCollector(std::vector<std::string>& lines) : lines_(lines) {}
  void Write(std::string_view bytes) { line_.append(bytes); }
  void WriteLine(std::string_view bytes = {}) {
    line_.append(bytes);
    lines_.push_back(std::move(line_));
    line_.clear();
  }

 private:
  std::vector<std::string>& lines_;
  std::string line_;
};

}  // namespace

std::vector<std::string> FillLines(const std::vector<std::string_view>& lines, uint8_t width,
                                   uint8_t indent, char alignment) {
  std::vector<std::string> filled;
  LineCollector collector(filled);
  FormatRun<LineCollector> run(collector, width, indent, alignment);
  for (std::string_view line : lines) run.Piece(line, true, true);
  run.End();
  return filled;
}
