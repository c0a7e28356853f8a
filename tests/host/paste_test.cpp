// Bracketed paste from the terminal's bytes to what each kind of reader
// gets: keys only, a one-line field, or the editor.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/host/key_stream.h"
#include "common/host/keys.h"
#include "common/host/term_input.h"

namespace {

constexpr char kStart[] = "\x1b[200~";
constexpr char kEnd[] = "\x1b[201~";

std::string Paste(const std::string& body) {
  return kStart + body + kEnd;
}

// The bytes a reader read, each pasted one in [brackets] (a run of them in
// one pair).
class Transcript {
 public:
  void Add(uint8_t byte, bool pasted) {
    if (pasted != inPaste_) out_ += pasted ? "[" : "]";
    inPaste_ = pasted;
    out_ += static_cast<char>(byte);
  }
  std::string Text() const { return inPaste_ ? out_ + "]" : out_; }

 private:
  std::string out_;
  bool inPaste_ = false;
};

// What a reader with `use` reads from `bytes`.
std::string ReadAll(const std::string& bytes, PasteUse use) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  EXPECT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fds[1]);
  TermInput input;
  input.Reset(fds[0]);
  Transcript read;
  while (!input.Exhausted(use)) {
    if (!input.KeyReady(use)) {
      input.WaitForKey(50, -1, use);
      continue;
    }
    bool pasted = false;
    const uint8_t byte = input.TakeByte(use, &pasted);
    read.Add(byte, pasted);
  }
  close(fds[0]);
  return read.Text();
}

TEST(Paste, EachReaderTakesWhatItMay) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string keysOnly, line, text;
  };
  const std::string tree = Paste("Teil Zwei\rLjubljana\r");
  const Case cases[] = {
      {"lines with keys around them", "q" + tree + "x", "qx", "q[Teil Zwei]x",
       "q[Teil Zwei\rLjubljana\r]x"},
      {"every line end is one CR", Paste("a\r\nb\nc\rd"), "", "[a]", "[a\rb\rc\rd]"},
      {"a Tab is text", Paste("a\tb"), "", "[a b]", "[a\tb]"},
      {"control bytes and sequences are no text",
       Paste("a\x07\x1b[Ab\x1b"
             "c\x7f"),
       "", "[abc]", "[abc]"},
      {"UTF-8 and stand-ins",
       Paste("\xc3\xa4 \xe2\x80\x9eZitat\xe2\x80\x9c \xe2\x80\x94 5 \xe2\x82\xac"), "",
       "[\x84 \"Zitat\" --- 5 EUR]", "[\x84 \"Zitat\" --- 5 EUR]"},
      {"a second paste after a cut one", Paste("a\rb") + Paste("c\rd"), "", "[ac]", "[a\rbc\rd]"},
      {"an empty paste", "x" + Paste("") + "y", "xy", "xy", "xy"},
      {"Esc after the paste is a key", tree + "\x1b", "\x1b", "[Teil Zwei]\x1b",
       "[Teil Zwei\rLjubljana\r]\x1b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadAll(c.bytes, PasteUse::None), c.keysOnly);
    EXPECT_EQ(ReadAll(c.bytes, PasteUse::Line), c.line);
    EXPECT_EQ(ReadAll(c.bytes, PasteUse::Text), c.text);
  }
}

// Bytes that arrive `afterMs` after the ones before.
struct Arrival {
  int afterMs;
  std::string bytes;
};

// What a reader with `use` reads when the bytes arrive at those times, the
// input being looked at just before each arrival, and then nothing more
// comes for a long while.
std::string ReadArrivals(const std::vector<Arrival>& arrivals, PasteUse use) {
  KeyStream stream;
  auto now = KeyStream::Clock::time_point{} + std::chrono::hours(1);
  for (const Arrival& a : arrivals) {
    now += std::chrono::milliseconds(a.afterMs);
    stream.Decode(now, false);
    stream.Arrive(a.bytes, now);
    stream.Decode(now, false);
  }
  stream.Decode(now + std::chrono::hours(1), false);
  EXPECT_FALSE(stream.Undecoded());
  Transcript read;
  while (stream.Keys().Ready(use)) {
    bool pasted = false;
    const uint8_t byte = stream.Keys().Take(use, &pasted);
    read.Add(byte, pasted);
  }
  return read.Text();
}

// A paste whose end mark does not come ends after a pause of a second: what
// came before it was pasted, what comes after it are keys.
TEST(Paste, WithoutItsEndMarkItEndsAfterAPause) {
  static_assert(kPastePause == std::chrono::milliseconds(1000));
  const std::string down = std::string(1, '\0') + static_cast<char>(scan::Down);
  struct Case {
    const char* what;
    std::vector<Arrival> arrivals;
    std::string keysOnly, text;
  };
  const Case cases[] = {
      {"a start mark alone, keys after the pause",
       {{0, kStart + std::string("x")}, {1500, "\x1b[BDB"}},
       down + "DB",
       "[x]" + down + "DB"},
      {"keys before the pause are pasted",
       {{0, kStart + std::string("a")}, {300, "\013D"}, {1000, "\013D"}},
       "\013D",
       "[aD]\013D"},
      {"an Esc before the pause is dropped",
       {{0, kStart + std::string("a")}, {200, "\x1b"}, {1500, "\x1b"}},
       "\x1b",
       "[a]\x1b"},
      {"a cut-off end mark is dropped",
       {{0, kStart + std::string("ab\x1b[20")}, {1500, "c"}},
       "c",
       "[ab]c"},
      {"a slow paste pauses and goes on",
       {{0, kStart + std::string("Teil ")},
        {900, "Zwei\r"},
        {999, "Drei" + std::string(kEnd) + "q"}},
       "q",
       "[Teil Zwei\rDrei]q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadArrivals(c.arrivals, PasteUse::None), c.keysOnly);
    EXPECT_EQ(ReadArrivals(c.arrivals, PasteUse::Text), c.text);
  }
}

TEST(Paste, MarksAndLineEndsCutBetweenReadsWait) {
  // The start mark is a sequence; within a paste, a CR waits for an LF and
  // the beginning of the end mark for the rest.
  KeyDecode d = DecodeKey(kStart, false);
  EXPECT_EQ(d.mark, KeyDecode::PasteStart);
  EXPECT_EQ(d.consumed, 6u);
  EXPECT_EQ(DecodeKey("\x1b[20", false).status, KeyDecode::NeedMore);
  for (const char* partial : {"\r", "\x1b", "\x1b[20", "\xe2\x82"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(partial)));
    EXPECT_EQ(DecodePastedText(partial, false).status, KeyDecode::NeedMore);
    EXPECT_EQ(DecodePastedText(partial, true).status, KeyDecode::Complete);
  }
  d = DecodePastedText(kEnd, false);
  EXPECT_EQ(d.mark, KeyDecode::PasteEnd);
  EXPECT_EQ(d.consumed, 6u);
  // Outside a paste the end mark is nothing.
  d = DecodeKey(kEnd, false);
  EXPECT_EQ(d.mark, KeyDecode::NoMark);
  EXPECT_EQ(d.pcBytes, "");
}

}  // namespace
