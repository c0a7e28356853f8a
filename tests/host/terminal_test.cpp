/*
 * Drives the terminal layer without a real screen. The headless backend takes queued keys and
 * counts beeps, TermInput reads key bytes from a pipe that stands in for the keyboard, and the
 * type, style and size note functions are checked by their results alone. The pipe tests depend on
 * real time: an Esc or an unfinished paste is settled only by a pause, so they sleep or wait past
 * kEscDelay and kPastePause.
 */
#include "common/host/terminal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "common/host/crt.h"
#include "common/host/curses_screen.h"
#include "common/host/keys.h"
#include "common/host/term_input.h"
#include "common/host/term_render.h"

namespace {

// Each test gets a newly started headless backend, and ending it afterwards keeps it from reaching
// tests that expect none.
class HeadlessTest : public testing::Test {
 protected:
  void SetUp() override { StartHeadlessTerminal(); }
  void TearDown() override { EndTerminal(); }
};

TEST_F(HeadlessTest, QueuedKeysInPcForm) {
  HeadlessPushKey(0x3B00);  // F1
  HeadlessPushKey('a');
  EXPECT_EQ(CurrentBackend(), BackendKind::Headless);
  // Bytes are counted, not keys: F1 has no character and becomes 0 and its scan code 3Bh = 59, 'a'
  // is one byte.
  EXPECT_EQ(HeadlessPendingKeys(), 3u);
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_TRUE(KeyPressed());  // the scan code is waiting
  EXPECT_EQ(ReadKey(), 59);
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_FALSE(KeyPressed());
  // Starting again without an end in between must drop what is still queued.
  StartHeadlessTerminal();
  EXPECT_EQ(HeadlessPendingKeys(), 0u);
}

TEST_F(HeadlessTest, StarvedReadCallsHandlerOrAborts) {
  int calls = 0;
  SetHeadlessStarvedHandler([&calls] {
    ++calls;
    return uint8_t{27};
  });
  // With the queue empty, the handler's return value becomes the byte read.
  EXPECT_EQ(ReadKey(), 27);
  EXPECT_EQ(calls, 1);
  SetHeadlessStarvedHandler(nullptr);
  // EXPECT_DEATH runs the read in a child process, so the abort does not end the test program.
  EXPECT_DEATH(ReadKey(), "none is queued");
}

TEST_F(HeadlessTest, BeepsAreCounted) {
  Beep();
  // Each BEL character in written text counts like a call of Beep: 1 + 2 = 3.
  CrtWrite("\a\a");
  EXPECT_EQ(HeadlessBeepCount(), 3);
  StartHeadlessTerminal();
  EXPECT_EQ(HeadlessBeepCount(), 0);
}

TEST(Terminal, NoTerminalNoFullScreen) {
  // Under the test runner stdout is not a terminal, or the test skips.
  if (HaveTerminal()) GTEST_SKIP() << "running on a terminal";
  EXPECT_FALSE(StartCursesTerminal());
  EXPECT_EQ(CurrentBackend(), BackendKind::None);
  EndTerminal();
  EndTerminal();  // twice is safe
}

// Key bytes through a pipe, with the Esc delay.
class TermInputTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    input_.Reset(fds_[0]);
  }
  void TearDown() override {
    close(fds_[0]);
    // A test that closes the write end itself sets it to -1, so that it is not closed twice. While
    // it is open, a silent pipe means no key yet, not the end of input.
    if (fds_[1] >= 0) close(fds_[1]);
  }
  void Send(std::string_view bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Takes what is ready now and does not wait; a sequence still incomplete stays in input_.
  std::string TakeAll() {
    std::string pc;
    while (input_.KeyReady()) pc += static_cast<char>(input_.TakeByte());
    return pc;
  }
  int fds_[2] = {-1, -1};
  TermInput input_;
};

TEST_F(TermInputTest, LoneEscWaitsForTheDelay) {
  Send("\x1b");
  EXPECT_FALSE(input_.KeyReady());
  // Until the delay is over, the Esc could still be the start of a sequence. The extra 10 ms keep
  // the check off the exact limit.
  std::this_thread::sleep_for(kEscDelay + std::chrono::milliseconds(10));
  EXPECT_EQ(TakeAll(), "\x1b");
}

TEST_F(TermInputTest, SequenceSplitAcrossReads) {
  Send("\x1b[1;");
  EXPECT_FALSE(input_.KeyReady());
  Send("5Dq");
  // Ctrl-Left is 0 and scan code 73h, the letter 's'. The length must be given, or the string
  // would end at its zero byte.
  EXPECT_EQ(TakeAll(), std::string("\0s", 2) + "q");
}

TEST_F(TermInputTest, WaitForKeyEndsAfterTheDelayAndAtEndOfInput) {
  Send("\x1b");
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(input_.WaitForKey(1000));
  // The wait must end when the Esc delay does, not after the full 1000 ms.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_EQ(input_.TakeByte(), 27);
  EXPECT_FALSE(input_.WaitForKey(10));  // nothing comes: timeout
  EXPECT_FALSE(input_.Exhausted());
  close(fds_[1]);
  fds_[1] = -1;
  // Closing the write end makes the pipe report end of input, so this wait returns instead of
  // blocking.
  EXPECT_FALSE(input_.WaitForKey(-1));
  EXPECT_TRUE(input_.Exhausted());
}

TEST_F(TermInputTest, PasteWithoutEndMarkEndsWhileAReaderWaits) {
  Send("\x1b[200~x");
  // The key comes after the pause; the paste ended while the reader waited.
  std::thread typist([this] {
    // Past the pause the paste is over and the sequence counts as a key. Sent earlier, it would be
    // dropped as a control sequence within the paste.
    std::this_thread::sleep_for(kPastePause + std::chrono::milliseconds(300));
    Send("\x1b[B");
  });
  const bool gotKey = input_.WaitForKey(5000);
  // Join before the checks: destroying a thread that is still joinable ends the program.
  typist.join();
  EXPECT_TRUE(gotKey);
  // Only Down arrives, as 0 and scan code 50h ('P'); the pasted x is not given to a reader of
  // keys.
  EXPECT_EQ(TakeAll(), std::string("\0P", 2));
}

struct StyleCase {
  uint8_t attr;
  ColorDepth depth;
  CellStyle style;
};

// What the terminal's type allows: the types of ncurses-base.
TEST(Terminal, TypesThatRunFallBackOrAreRefused) {
  EXPECT_EQ(CheckTerminalType("xterm"), TerminalTypeCheck::Usable);
  EXPECT_EQ(CheckTerminalType("linux"), TerminalTypeCheck::Usable);
  // Unlike an unknown name, this type has an entry, but one that cannot place the cursor.
  EXPECT_EQ(CheckTerminalType("dumb"), TerminalTypeCheck::NoCursor);
  EXPECT_EQ(CheckTerminalType("zw-kein-solches-terminal"), TerminalTypeCheck::Unknown);
  EXPECT_EQ(CheckTerminalType(""), TerminalTypeCheck::Unknown);
}

TEST(Render, AttributeStyles) {
  // PC attributes hold the background in the high four bits and count blue as 1 and red as 4;
  // terminals count red as 1 and blue as 4. So 0x1E, yellow 14 on blue 1, becomes 11 on 4. With
  // eight colours 11 turns into 3 plus the bright flag. Without colour both numbers are -1 and
  // only the flags tell attributes apart.
  const StyleCase cases[] = {
      // yellow on blue; bright fg, dark bg
      {0x1E, ColorDepth::Sixteen, {11, 4, false, false, false}},
      {0x1E, ColorDepth::Eight, {3, 4, true, false, false}},
      // white on bright red: the background becomes its dark twin
      {0xCF, ColorDepth::Sixteen, {15, 9, false, false, false}},
      {0xCF, ColorDepth::Eight, {7, 1, true, false, false}},
      {0x07, ColorDepth::Eight, {7, 0, false, false, false}},
      {0x36, ColorDepth::Sixteen, {3, 6, false, false, false}},  // brown on cyan
      // monochrome
      {0x07, ColorDepth::None, {-1, -1, false, false, false}},
      {0x0F, ColorDepth::None, {-1, -1, true, false, false}},
      {0x01, ColorDepth::None, {-1, -1, false, true, false}},
      {0x09, ColorDepth::None, {-1, -1, true, true, false}},
      {0x70, ColorDepth::None, {-1, -1, false, false, true}},
      {0xF0, ColorDepth::None, {-1, -1, false, false, true}},
      {0x71, ColorDepth::None, {-1, -1, false, true, true}},
      {0x30, ColorDepth::None, {-1, -1, false, false, true}},  // black on cyan
      {0x34, ColorDepth::None, {-1, -1, false, true, true}},   // red on cyan
      {0x4E, ColorDepth::None, {-1, -1, true, true, false}},   // yellow on red
      {0x1F, ColorDepth::None, {-1, -1, true, false, false}},
  };
  for (const StyleCase& c : cases) {
    // Without int() the attribute would be printed as a character.
    SCOPED_TRACE(testing::Message() << "attr " << int(c.attr) << " depth " << int(c.depth));
    EXPECT_EQ(StyleForAttribute(c.attr, c.depth), c.style);
  }
}

TEST(Render, SizeNoteFitsTheWidth) {
  EXPECT_EQ(SizeNote(60, 20), "Terminal zu klein (60x20), n\x94tig: 80x25");
  // A note longer than the width is cut, here to 10 characters; the full one above has 39.
  EXPECT_EQ(SizeNote(10, 20), "Terminal z");
}

}  // namespace
