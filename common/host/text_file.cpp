#include "common/host/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>

#include "common/host/files.h"

namespace {

constexpr std::size_t kReadBufferSize = 256 * 1024;
constexpr char kCtrlZ = 26;

}  // namespace

// ---------------------------------------------------------------- TextReader

TextReader::~TextReader() {
  Close();
}

bool TextReader::Open(std::string_view path) {
  Close();
  error_ = false;
  ended_ = false;
  ctrlZ_ = false;
  pos_ = len_ = 0;
  file_ = OpenFileRead(path);
  if (file_ == nullptr) return false;
  std::setvbuf(file_, nullptr, _IONBF, 0);  // reads go straight into buf_
  // Not value-initialised: only the part that a read fills is ever touched.
  buf_.reset(new char[kReadBufferSize]);
  return true;
}

int TextReader::Peek() {
  if (pos_ < len_) return static_cast<unsigned char>(buf_[pos_]);
  if (ended_ || file_ == nullptr) return EOF;
  pos_ = 0;
  clearKnown_ = false;
  len_ = std::fread(buf_.get(), 1, kReadBufferSize, file_);
  if (len_ < kReadBufferSize) {
    if (std::ferror(file_)) error_ = true;
    ended_ = true;
  }
  if (const void* z = std::memchr(buf_.get(), kCtrlZ, len_)) {
    // What stands behind it is kept in view for HiddenAfterCtrlZ.
    ctrlZ_ = true;
    restTo_ = len_;
    restAtEnd_ = ended_;
    len_ = static_cast<std::size_t>(static_cast<const char*>(z) - buf_.get());
    restFrom_ = len_ + 1;
    ended_ = true;
  }
  if (len_ == 0) {
    ended_ = true;
    return EOF;
  }
  return static_cast<unsigned char>(buf_[pos_]);
}

int TextReader::Get() {
  int c = Peek();
  if (c != EOF) ++pos_;
  return c;
}

namespace {

// The first CR or LF in [p, end), or end: sixteen bytes at a time where the
// processor has SSE2.
const char* FindLineEnd(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
  }
#endif
  while (p < end && *p != '\r' && *p != '\n') ++p;
  return p;
}

#if defined(__SSE2__)
// Set bits of a mask (without relying on a popcount instruction).
std::size_t BitCount(uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555u);
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<std::size_t>((x * 0x0101010101010101u) >> 56);
}

// Bit i set where byte i of the 64 bytes v[0..3] equals the byte in what.
uint64_t Matches64(const __m128i (&v)[4], __m128i what) {
  uint64_t mask = 0;
  for (int k = 0; k < 4; ++k) {
    const auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v[k], what)));
    mask |= static_cast<uint64_t>(bits) << (16 * k);
  }
  return mask;
}
#endif

// Passes over the lines that start at p and end before limit, as long as
// none is longer than maxLength (each is one line to ReadLine), 64 bytes at
// a time where the processor has SSE2; adds their number to count and
// returns the start of the first line not passed over. limit must lie
// before the end of the buffer.
const char* SkipShortLines(const char* p, const char* limit, std::size_t maxLength,
                           std::size_t& count) {
#if defined(__SSE2__)
  constexpr std::size_t kBlock = 64;
  // Lines between two line ends of one block are never longer than that.
  if (maxLength < kBlock) return p;
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const char* lineStart = p;
  uint64_t afterCr = 0;  // 1 when the byte before the block is a CR
  for (const char* q = p; limit - q >= static_cast<std::ptrdiff_t>(kBlock); q += kBlock) {
    __m128i v[4];
    for (int k = 0; k < 4; ++k)
      v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * k));
    const uint64_t crs = Matches64(v, cr);
    const uint64_t lfs = Matches64(v, lf);
    const uint64_t any = crs | lfs;
    if (any == 0) {
      if (static_cast<std::size_t>(q + kBlock - lineStart) > maxLength) break;
      afterCr = 0;
      continue;
    }
    if (static_cast<std::size_t>(q + __builtin_ctzll(any) - lineStart) > maxLength) break;
    // A LF right behind a CR ends no line of its own.
    count += BitCount(crs | (lfs & ~((crs << 1) | afterCr)));
    afterCr = crs >> 63;
    lineStart = q + kBlock - __builtin_clzll(any);  // behind the block's last CR or LF
  }
  // A CR that ended the last block and the LF behind it end one line.
  if (afterCr != 0 && *lineStart == '\n') ++lineStart;
  return lineStart;
#else
  (void)limit;
  (void)maxLength;
  (void)count;
  return p;
#endif
}

}  // namespace

bool TextReader::ReadLine(std::string& line, std::size_t maxLength) {
  line.clear();
  continues_ = false;
  if (maxLength == 0) maxLength = 1;
  if (Peek() == EOF) return false;
  while (true) {
    const char* start = buf_.get() + pos_;
    const char* end = buf_.get() + len_;
    const std::size_t room = maxLength - line.size();
    if (room < static_cast<std::size_t>(end - start)) end = start + room;
    const char* p = FindLineEnd(start, end);
    line.append(start, p);
    pos_ = static_cast<std::size_t>(p - buf_.get());
    if (line.size() == maxLength) {
      // A full piece: the rest of a longer line comes as the next line; a
      // line end right behind the piece belongs to it.
      int c = Peek();
      if (c == '\r' || c == '\n') {
        Get();
        if (c == '\r' && Peek() == '\n') Get();
      } else {
        continues_ = c != EOF;
      }
      return !error_;
    }
    if (p < end) {
      // The line end: CR LF, LF or a lone CR; the buffer is only refilled
      // when a CR is its last byte.
      if (*p == '\n' || p + 1 < buf_.get() + len_) {
        pos_ += *p == '\r' && p[1] == '\n' ? 2 : 1;
        return true;
      }
      int c = Get();
      if (c == '\r' && Peek() == '\n') Get();
      return true;
    }
    if (Peek() == EOF) return !error_;  // last line without a line end
  }
}
std::size_t TextReader::SkipLines(std::size_t maxLength,
                                  const std::function<std::size_t(std::string_view)>& find) {
  if (maxLength == 0) maxLength = 1;
  std::size_t skipped = 0;
  while (Peek() != EOF) {
    const char* const base = buf_.get();
    const char* const end = base + len_;
    // The end of the line at pos_, known from an earlier call while the
    // same line is read piece by piece.
    if (!clearKnown_ || pos_ < clearFrom_ || pos_ > clearTo_) {
      clearKnown_ = true;
      clearFrom_ = pos_;
      clearTo_ = static_cast<std::size_t>(FindLineEnd(base + pos_, end) - base);
    }
    const std::size_t found = find(std::string_view(base + pos_, len_ - pos_));
    const char* const wanted = found == std::string_view::npos ? end : base + pos_ + found;
    const char* p = base + pos_;
    const char* e = base + clearTo_;
    for (;;) {
      if (e == end || wanted < e) {
        // The line goes on beyond the buffer, or holds the place: whole
        // pieces before the place are passed over, and before the buffer's
        // last byte, which must stay to tell whether a line end follows.
        const char* const stop = std::min(wanted, e == end ? end - 1 : e);
        const std::size_t pieces = stop > p ? static_cast<std::size_t>(stop - p) / maxLength : 0;
        pos_ = static_cast<std::size_t>(p - base) + pieces * maxLength;
        return skipped + pieces;
      }
      const char* next = e + 1;
      if (*e == '\r') {
        if (next == end) {  // a LF may follow in the next fill
          pos_ = static_cast<std::size_t>(p - base);
          return skipped;
        }
        if (*next == '\n') ++next;
      }
      if (wanted < next) {  // the place is the line end itself
        pos_ = static_cast<std::size_t>(p - base);
        return skipped;
      }
      const std::size_t length = static_cast<std::size_t>(e - p);
      skipped += length == 0 ? 1 : (length + maxLength - 1) / maxLength;
      p = next;
      if (p == end) break;
      p = SkipShortLines(p, std::min(wanted, end - 1), maxLength, skipped);
      e = FindLineEnd(p, end);
      clearFrom_ = static_cast<std::size_t>(p - base);
      clearTo_ = static_cast<std::size_t>(e - base);
    }
    pos_ = len_;
  }
  return skipped;
}

bool TextReader::ReadLineCut(std::string& line, std::size_t maxLength) {
  if (!ReadLine(line, maxLength)) return false;
  while (continues_) {
    const char* start = buf_.get() + pos_;
    const char* end = buf_.get() + len_;
    const char* p = FindLineEnd(start, end);
    pos_ = static_cast<std::size_t>(p - buf_.get());
    if (p < end) {
      int c = Get();
      if (c == '\r' && Peek() == '\n') Get();
      continues_ = false;
    } else if (Peek() == EOF) {
      continues_ = false;
    }
  }
  return !error_;
}

namespace {

bool OnlyCtrlZ(const char* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (bytes[i] != kCtrlZ) return false;
  }
  return true;
}

}  // namespace

bool TextReader::HiddenAfterCtrlZ() {
  if (!ctrlZ_ || file_ == nullptr) return false;
  if (!OnlyCtrlZ(buf_.get() + restFrom_, restTo_ - restFrom_)) return true;
  // The rest of the file, read on in the buffer: the lines are over.
  pos_ = len_ = 0;
  for (bool atEnd = restAtEnd_; !atEnd;) {
    const std::size_t n = std::fread(buf_.get(), 1, kReadBufferSize, file_);
    if (!OnlyCtrlZ(buf_.get(), n)) return true;
    if (n < kReadBufferSize) {
      if (std::ferror(file_)) return true;  // not known: taken as held
      atEnd = true;
    }
  }
  restFrom_ = restTo_ = 0;
  restAtEnd_ = true;
  return false;
}

bool TextReader::AtEnd() {
  return Peek() == EOF;
}

bool TextReader::Close() {
  if (file_ == nullptr) return true;
  bool ok = std::fclose(file_) == 0;
  file_ = nullptr;
  pos_ = len_ = 0;
  ended_ = true;
  buf_.reset();
  return ok;
}

// ---------------------------------------------------------------- TextWriter

bool TextWriter::Create(std::string_view path) {
  return file_.Begin(path);
}

void TextWriter::Write(std::string_view bytes) {
  if (!file_.Active()) file_.Fail();
  if (!bytes.empty()) file_.Write(bytes);
}

void TextWriter::WriteLine(std::string_view bytes) {
  Write(bytes);
  Write("\r\n");
}

bool TextWriter::Close() {
  if (!file_.Active()) return !file_.Failed();
  if (file_.Failed()) {
    file_.Discard();
    return false;
  }
  return file_.Commit();
}
