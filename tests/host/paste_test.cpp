// Bracketed paste from the terminal's bytes to what each kind of reader
// gets: keys only, a one-line field, or the editor.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "common/host/keys.h"
#include "common/host/term_input.h"

namespace {

constexpr char kStart[] = "\x1b[200~";
constexpr char kEnd[] = "\x1b[201~";

std::string Paste(const std::string& body) {
  return kStart + body + kEnd;
}

// What a reader with `use` reads from `bytes`: the bytes, each pasted one
// in [brackets] (a run of them in one pair).
std::string ReadAll(const std::string& bytes, PasteUse use) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  EXPECT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fds[1]);
  TermInput input;
  input.Reset(fds[0]);
  std::string out;
  bool inPaste = false;
  while (!input.Exhausted(use)) {
    if (!input.KeyReady(use)) {
      input.WaitForKey(50, -1, use);
      continue;
    }
    bool pasted = false;
    char c = static_cast<char>(input.TakeByte(use, &pasted));
    if (pasted != inPaste) out += pasted ? "[" : "]";
    inPaste = pasted;
    out += c;
  }
  if (inPaste) out += "]";
  close(fds[0]);
  return out;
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
       "[\x84 \"Zitat\" - 5 EUR]", "[\x84 \"Zitat\" - 5 EUR]"},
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
