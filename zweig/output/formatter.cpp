#include "zweig/output/formatter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/host/file_replace.h"
#include "common/host/files.h"

namespace {

constexpr char kBlank = ' ';
constexpr char kCtrlZ = 26;

char UpperAlignment(char a) {
  return a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a;
}

// Justification of the len characters at s, in place; s has room for width
// characters. The gaps (runs of blanks, the indent included) are widened in
// passes from right to left; in each pass every blank that existed when the
// pass began receives one more blank beside it, so a run of k blanks grows by
// k, until the line is width characters long. Instead of inserting blank by
// blank, the growth of each run is counted first and the line is moved into
// its new shape once, from its right end. Returns the new length (len when
// the line stays as it is).
std::size_t JustifyInPlace(char* s, std::size_t len, int width) {
  const long missingTotal = static_cast<long>(width) - static_cast<long>(len);
  if (missingTotal <= 0) return len;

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
  if (len > 255) {
    heapRuns.resize(len / 2 + 1);
    runs = heapRuns.data();
  }
  std::size_t count = 0;
  for (std::size_t i = 0; i < len;) {
    if (s[i] != kBlank) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < len && s[j] == kBlank) ++j;
    runs[count++] = {j, static_cast<long>(j - i), static_cast<long>(j - i)};
    i = j;
  }
  if (count == 0) return len;  // a line without a blank is never justified

  long missing = missingTotal;
  while (missing > 0) {
    for (std::size_t k = count; k-- > 0 && missing > 0;) {
      const long add = std::min(runs[k].size, missing);
      runs[k].size += add;
      missing -= add;
    }
  }

  // From the right: the text behind each run moves right by what the runs
  // up to it gained, and the gained blanks go in front of it.
  char* to = s + width;
  std::size_t from = len;
  for (std::size_t k = count; k-- > 0;) {
    const Run& r = runs[k];
    const std::size_t text = from - r.end;
    to -= text;
    std::memmove(to, s + r.end, text);
    const std::size_t gained = static_cast<std::size_t>(r.size - r.original);
    to -= gained;
    std::memset(to, kBlank, gained);
    from = r.end;
  }
  return static_cast<std::size_t>(width);
}

// Aligns the len characters at s in place (s has room for width of them)
// and returns the new length: one trailing blank is dropped, then L keeps
// the line, R and C put blanks in front, B widens the gaps between words.
std::size_t AlignInPlace(char* s, std::size_t len, char alignment, int width) {
  if (len > 0 && s[len - 1] == kBlank) --len;
  long pad = 0;
  switch (alignment) {
    case 'R':
      pad = width - static_cast<long>(len);
      break;
    case 'C':
      pad = (width - static_cast<long>(len)) / 2;
      break;
    case 'B':
      return JustifyInPlace(s, len, width);
    default:
      return len;
  }
  if (pad <= 0) return len;
  std::memmove(s + pad, s, len);
  std::memset(s, kBlank, static_cast<std::size_t>(pad));
  return len + static_cast<std::size_t>(pad);
}

}  // namespace

std::string AlignLine(std::string_view line, char alignment, int width) {
  std::string out(line);
  out.resize(std::max(line.size(), static_cast<std::size_t>(std::max(width, 0))));
  out.resize(AlignInPlace(out.data(), line.size(), UpperAlignment(alignment), width));
  return out;
}

namespace {

// A word longer than any width is written straight through: it stands alone
// on its line whatever the pending line holds, so it need not be held.
constexpr std::size_t kLongestHeldWord = 255;
// The output is gathered in one buffer and handed on once this much is in it.
// It is more than the replacement's own buffer, so that it goes to the file
// without being copied again.
constexpr std::size_t kOutputChunk = 128 * 1024;
// Room behind the chunk: a pending line (at most a held word, its blank and
// the width) aligned, its line end, and a 16-byte copy's overrun.
constexpr std::size_t kOutputRoom = 2048;

// The filling state of one run, with its output. The pending line is kept
// at the end of the output buffer, where it is written once complete, so
// that every word is copied once, from the input to the output. A word too
// long to be held is written through as it comes; the pending line then
// stands for that word (already written) followed by its blank.
//
// Sink takes the bytes (Put) and learns where each line ends (LineEnds, at
// the offset of its CR LF in the whole output), when it wants to.
template <typename Sink>
class Filler {
 public:
  Filler(Sink& sink, uint8_t width, uint8_t indent, char alignment)
      : sink_(sink),
        width_(width),
        indent_(indent),
        align_(UpperAlignment(alignment)),
        out_(new char[kOutputChunk + kOutputRoom]) {
    std::memset(out_.get(), kBlank, indent_);
    used_ = indent_;
  }

  // A whole word of n > 0 characters. kPadded: 16 bytes can be read from
  // word on, whatever n is.
  template <bool kPadded>
  void Word(const char* word, std::size_t n) {
    if (n > kLongestHeldWord) {
      StreamStart(word, n);
      StreamEnd();
      return;
    }
    const std::size_t c = pendingStreamed_ ? kLongestHeldWord + 1 : used_ - lineStart_;
    if (c + n > width_) {
      // A continuation line is never indented.
      WritePendingLine();
      Copy<kPadded>(word, n);
      out_[used_++] = kBlank;
    } else {
      Copy<kPadded>(word, n);
      if (c + n < width_) out_[used_++] = kBlank;  // no blank after an exact fit
    }
  }

  // A word too long to be held: its first part, further parts, its end.
  void StreamStart(const char* part, std::size_t n) {
    WritePendingLine();
    PutThrough(part, n);
  }
  void StreamMore(const char* part, std::size_t n) { PutThrough(part, n); }
  void StreamEnd() {
    lineStart_ = used_;
    pendingStreamed_ = true;
  }

  void ParagraphEnd() {
    FlushParagraphLine();
    EndLine();
    std::memset(out_.get() + used_, kBlank, indent_);
    used_ += indent_;
  }

  // The end of the input: the pending line as at a paragraph end, without
  // the empty line; then everything goes to the sink.
  void End() {
    FlushParagraphLine();
    sink_.Put(out_.get(), used_);
    used_ = lineStart_ = 0;
  }

 private:
  template <bool kPadded>
  void Copy(const char* word, std::size_t n) {
    char* to = out_.get() + used_;
#if defined(__SSE2__)
    if (kPadded && n <= 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(word)));
    } else {
      std::memcpy(to, word, n);
    }
#else
    std::memcpy(to, word, n);
#endif
    used_ += n;
  }

  // Ends the line that the buffer holds up to used_ with CR LF; the next
  // line begins behind it, and a full chunk goes to the sink.
  void EndLine() {
    if constexpr (Sink::kWantsLineEnds) sink_.LineEnds(handed_ + used_);
    out_[used_] = '\r';
    out_[used_ + 1] = '\n';
    used_ += 2;
    lineStart_ = used_;
    pendingStreamed_ = false;
    if (used_ >= kOutputChunk) {
      sink_.Put(out_.get(), used_);
      handed_ += used_;
      used_ = lineStart_ = 0;
    }
  }

  void AlignPending() {
    used_ = lineStart_ + AlignInPlace(out_.get() + lineStart_, used_ - lineStart_, align_, width_);
  }

  // Overflow: the pending line is written even when it holds no word (a
  // streamed word loses only its blank, which is not in the buffer).
  void WritePendingLine() {
    if (!pendingStreamed_) AlignPending();
    EndLine();
  }

  // Writes the pending line, aligned unless the alignment is B, if it is not
  // empty (a paragraph end and the end of input).
  void FlushParagraphLine() {
    if (pendingStreamed_) {
      // Aligned, only the blank goes; unaligned (B), the blank stays.
      if (align_ == 'B') out_[used_++] = kBlank;
      EndLine();
      return;
    }
    if (align_ != 'B') AlignPending();
    if (used_ > lineStart_) EndLine();
  }

  // Bytes of a streamed word; the pending line is empty meanwhile.
  void PutThrough(const char* bytes, std::size_t n) {
    if (used_ + n <= kOutputChunk) {
      std::memcpy(out_.get() + used_, bytes, n);
      used_ += n;
      lineStart_ = used_;
      return;
    }
    sink_.Put(out_.get(), used_);
    sink_.Put(bytes, n);
    handed_ += used_ + n;
    used_ = lineStart_ = 0;
  }

  Sink& sink_;
  const std::size_t width_;
  const std::size_t indent_;
  const char align_;
  std::unique_ptr<char[]> out_;
  std::size_t used_ = 0;       // bytes in out_
  std::size_t lineStart_ = 0;  // where the pending line begins in out_
  std::size_t handed_ = 0;     // bytes given to the sink so far
  bool pendingStreamed_ = false;
};

// The new text of a file.
class ReplacementSink {
 public:
  static constexpr bool kWantsLineEnds = false;
  explicit ReplacementSink(FileReplacement& file) : file_(file) {}
  void Put(const char* bytes, std::size_t n) {
    if (n > 0) file_.Write(bytes, n);
  }
  void LineEnds(std::size_t) {}

 private:
  FileReplacement& file_;
};

// Input is read in pieces of this size. A word that runs across the end of
// a piece is moved to the front before the next is read behind it.
constexpr std::size_t kInputPiece = 256 * 1024;
// Behind the bytes read: the end mark and a 16-byte load's overrun.
constexpr std::size_t kInputRoom = 64;

// The first blank, CR or LF at or behind p. The bytes from p on hold one
// (the end mark behind the input), and 16 bytes can be read past each byte
// before it.
inline const char* FindSeparator(const char* p) {
#if defined(__SSE2__)
  const __m128i blank = _mm_set1_epi8(kBlank);
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (;; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, blank),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
    const int mask = _mm_movemask_epi8(hit);
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
  }
#else
  while (*p != kBlank && *p != '\r' && *p != '\n') ++p;
  return p;
#endif
}

inline bool IsSeparator(char c) {
  return c == kBlank || c == '\r' || c == '\n';
}

// Reads the text at fd and fills it into filler. CR LF, LF and a lone CR
// each end a line, Ctrl-Z ends the text; an empty line ends a paragraph, a
// line of blanks does not. False on a read error, or when stop() says so
// (checked after each piece).
template <typename Sink, typename Stop>
bool FillFromFile(int fd, Filler<Sink>& filler, const Stop& stop) {
  // Value-initialised: the loads that run past the end mark read only bytes
  // that were written.
  std::unique_ptr<char[]> buffer(new char[kLongestHeldWord + kInputPiece + kInputRoom]());
  char* const base = buffer.get();
  std::size_t carry = 0;      // bytes of an unfinished word at the front
  bool afterCr = false;       // the last piece ended in a CR
  bool lineHasBytes = false;  // the current line is not empty
  bool streaming = false;     // a word too long to be held is being written
  bool ended = false;
  while (!ended) {
    ssize_t got;
    do {
      got = read(fd, base + carry, kInputPiece);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return false;
    std::size_t len = carry + static_cast<std::size_t>(got);
    if (got == 0) {
      ended = true;
    } else if (const void* z = std::memchr(base + carry, kCtrlZ, static_cast<std::size_t>(got))) {
      len = static_cast<std::size_t>(static_cast<const char*>(z) - base);
      ended = true;
    }
    const char* p = base;
    const char* const end = base + len;
    base[len] = '\n';  // the end mark
    carry = 0;
    if (afterCr && p < end && *p == '\n') ++p;  // the LF of a CR LF across pieces
    afterCr = false;
    if (streaming && (p == end || IsSeparator(*p))) {
      filler.StreamEnd();
      streaming = false;
    }
    for (;;) {
      const char c = *p;
      if (c == kBlank) {
        lineHasBytes = true;
        do ++p;
        while (*p == kBlank);
        continue;
      }
      if (c == '\r' || c == '\n') {
        if (p == end) break;
        if (!lineHasBytes) filler.ParagraphEnd();
        lineHasBytes = false;
        if (c == '\r') {
          if (p + 1 == end) {
            afterCr = true;
          } else if (p[1] == '\n') {
            ++p;
          }
        }
        ++p;
        continue;
      }
      lineHasBytes = true;
      const char* q = FindSeparator(p + 1);
      const std::size_t n = static_cast<std::size_t>(q - p);
      if (q == end && !ended) {
        // The word goes on in the next piece.
        if (streaming) {
          filler.StreamMore(p, n);
        } else if (n > kLongestHeldWord) {
          filler.StreamStart(p, n);
          streaming = true;
        } else {
          std::memmove(base, p, n);
          carry = n;
        }
        break;
      }
      if (streaming) {
        filler.StreamMore(p, n);
        filler.StreamEnd();
        streaming = false;
      } else {
        filler.template Word<true>(p, n);
      }
      p = q;
    }
    if (stop()) return false;
  }
  filler.End();
  return true;
}

// Closes a descriptor when it goes.
class ReadDescriptor {
 public:
  explicit ReadDescriptor(int fd) : fd_(fd) {}
  ~ReadDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  ReadDescriptor(const ReadDescriptor&) = delete;
  ReadDescriptor& operator=(const ReadDescriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

// Input is read in large pieces and words are taken from them in place, a
// word that runs across two pieces joined first: a line of any length loses
// nothing, and a word longer than the width (or than 255 characters) stands
// alone on its own output line. The memory taken is the same for every file.
// The new text goes to a scratch file beside the text, which replaces it
// only when it is complete (FileReplacement): the old text stays whole on
// every failure, a link to the text stays a link, and its permissions are
// kept.
bool FormatFile(std::string_view directory, std::string_view fileName, uint8_t width,
                uint8_t indent, char alignment, ReplacementBatch* batch) {
  if (!IsBareFileName(fileName)) return false;

  std::string textPath(directory);
  textPath.append(fileName);
  if (!FileExists(textPath)) return false;
  // The text must be read as the batch's replacement left it.
  if (batch != nullptr && batch->Holds(textPath)) return false;

  struct stat st;
  const ReadDescriptor input(OpenFdRead(textPath, st));
  if (input.Get() < 0) return false;
  FileReplacement output;
  if (!output.Begin(textPath)) return false;

  ReplacementSink sink(output);
  Filler<ReplacementSink> filler(sink, width, indent, alignment);
  // The first failed write stops the run.
  if (!FillFromFile(input.Get(), filler, [&output] { return output.Failed(); }) ||
      output.Failed()) {
    output.Discard();
    return false;
  }
  if (batch != nullptr) return batch->Add(output);
  return output.Commit();
}

namespace {

// The lines of a filled paragraph, kept in memory.
class LineSink {
 public:
  static constexpr bool kWantsLineEnds = true;
  void Put(const char* bytes, std::size_t n) { text_.append(bytes, n); }
  void LineEnds(std::size_t at) { ends_.push_back(at); }

  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    lines.reserve(ends_.size());
    std::size_t from = 0;
    for (std::size_t at : ends_) {
      lines.emplace_back(text_, from, at - from);
      from = at + 2;
    }
    return lines;
  }

 private:
  std::string text_;
  std::vector<std::size_t> ends_;
};

}  // namespace

std::vector<std::string> FillLines(const std::vector<std::string_view>& lines, uint8_t width,
                                   uint8_t indent, char alignment) {
  LineSink sink;
  Filler<LineSink> filler(sink, width, indent, alignment);
  for (std::string_view line : lines) {
    if (line.empty()) {
      filler.ParagraphEnd();
      continue;
    }
    std::size_t pos = 0;
    while (pos < line.size()) {
      if (line[pos] == kBlank) {
        ++pos;
        continue;
      }
      std::size_t end = line.find(kBlank, pos);
      if (end == std::string_view::npos) end = line.size();
      filler.Word<false>(line.data() + pos, end - pos);
      pos = end;
    }
  }
  filler.End();
  return sink.Lines();
}
