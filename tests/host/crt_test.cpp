#include "common/host/crt.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "common/host/terminal.h"
#include "common/host/video.h"

namespace {

class CrtTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetVideo();
    ResetCrt();
    StartHeadlessTerminal();
  }
  void TearDown() override {
    EndTerminal();
    ResetCrt();
  }

  // Characters of screen row `row`, columns from..to (1-based).
  static std::string Row(int row, int from, int to) {
    std::string text;
    for (int c = from; c <= to; ++c) text += static_cast<char>(PeekChar(c, row));
    return text;
  }
};

TEST_F(CrtTest, VideoCellsAndCursor) {
  PokeCell(80, 25, 'x', 0x1E);
  EXPECT_EQ(VideoMemory()[3998], 'x');
  EXPECT_EQ(VideoMemory()[3999], 0x1E);
  PokeCell(81, 1, 'y', 0x1E);  // off the screen: ignored
  PokeCell(1, 0, 'y', 0x1E);
  EXPECT_EQ(PeekChar(0, 1), ' ');
  EXPECT_EQ(PeekAttr(1, 26), 0x07);
  BiosSetCursor(79, 24);
  EXPECT_EQ(BiosCharUnderCursor(), 'x');
  EXPECT_EQ(BiosAttrUnderCursor(), 0x1E);
  ResetVideo();
  EXPECT_EQ(PeekChar(80, 25), ' ');
  int col = -1;
  int row = -1;
  BiosGetCursor(col, row);
  EXPECT_EQ(col, 0);
  EXPECT_EQ(row, 0);
  EXPECT_TRUE(CursorVisible());
  EXPECT_EQ(BiosVideoMode(), 3);
}

TEST_F(CrtTest, WindowWrapsAndScrolls) {
  for (int c = 1; c <= 80; ++c) {
    for (int r = 1; r <= 25; ++r) PokeCell(c, r, '.', 0x07);
  }
  CrtWindow(5, 5, 9, 6);  // 5 columns, 2 rows
  EXPECT_EQ(WindMin, (4 << 8) | 4);
  EXPECT_EQ(WindMax, (5 << 8) | 8);
  TextAttr = 0x1F;
  ClrScr();
  CrtWrite("abcdefghij");
  // The last cell of the window was written: the window scrolled at once.
  EXPECT_EQ(Row(5, 4, 10), ".fghij.");
  EXPECT_EQ(Row(6, 4, 10), ".     .");
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 2);
  CrtWrite("klm");
  EXPECT_EQ(Row(6, 5, 9), "klm  ");
  EXPECT_EQ(PeekAttr(5, 6), 0x1F);
  EXPECT_EQ(PeekAttr(9, 6), 0x1F);  // the scrolled-in row is blank in TextAttr
  // Nothing outside the window moved.
  EXPECT_EQ(Row(4, 4, 10), ".......");
  EXPECT_EQ(Row(7, 4, 10), ".......");
}

TEST_F(CrtTest, ControlBytes) {
  CrtWindow(11, 3, 30, 8);
  ClrScr();
  CrtWrite("ab\bX");  // back one and overwrite
  EXPECT_EQ(Row(3, 11, 13), "aX ");
  CrtWrite("\rZ");  // to the window's left edge
  EXPECT_EQ(Row(3, 11, 13), "ZX ");
  CrtWrite("\nQ");  // down, same column
  EXPECT_EQ(Row(4, 11, 13), " Q ");
  CrtWrite("\r\b\b");  // no further left than the window's edge
  EXPECT_EQ(WhereX(), 1);
  CrtWrite("\a");  // bell: a beep and no cell
  EXPECT_EQ(HeadlessBeepCount(), 1);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(PeekChar(11, 4), ' ');
  CrtWrite("\t\x01");  // every other byte is a glyph
  EXPECT_EQ(Row(4, 11, 12), "\t\x01");
  GotoXY(1, 6);
  CrtWriteLn("end");  // CR LF on the bottom row scrolls
  EXPECT_EQ(Row(7, 11, 13), "end");
  EXPECT_EQ(Row(8, 11, 13), "   ");
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 6);
}

TEST_F(CrtTest, PositioningClearingAndIntensity) {
  CrtWindow(5, 5, 14, 7);
  GotoXY(3, 2);
  EXPECT_EQ(WhereX(), 3);
  EXPECT_EQ(WhereY(), 2);
  GotoXY(11, 1);  // outside the window: ignored
  GotoXY(0, 1);
  GotoXY(1, 4);
  EXPECT_EQ(WhereX(), 3);
  EXPECT_EQ(WhereY(), 2);
  for (int c = 1; c <= 20; ++c) PokeCell(c, 6, '#', 0x07);
  TextAttr = 0x30;
  ClrEol();  // from column 3 of the window to its right edge only
  EXPECT_EQ(Row(6, 1, 16), "######        ##");
  EXPECT_EQ(PeekAttr(7, 6), 0x30);
  EXPECT_EQ(PeekAttr(6, 6), 0x07);
  HighVideo();
  EXPECT_EQ(TextAttr, 0x38);
  LowVideo();
  EXPECT_EQ(TextAttr, 0x30);
  CrtWindow(70, 1, 81, 2);  // not on the screen: ignored
  CrtWindow(9, 1, 8, 2);
  EXPECT_EQ(WindMin, (4 << 8) | 4);
}

TEST_F(CrtTest, ReadLnEditsAndEchoes) {
  CrtWindow(1, 10, 80, 12);
  GotoXY(5, 1);
  HeadlessPushKeys(
      "ab\x08"
      "c");
  HeadlessPushKey(0x4800);  // an extended key is not typed
  HeadlessPushKeys("\x84\r");
  EXPECT_EQ(CrtReadLn(), "ac\x84");
  EXPECT_EQ(Row(10, 5, 8), "ac\x84 ");
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 2);
  EXPECT_EQ(HeadlessPendingKeys(), 0u);

  HeadlessPushKeys("\x08xyzuvw\r");  // backspace on an empty line does nothing
  EXPECT_EQ(CrtReadLn(3), "xyz");
  EXPECT_EQ(Row(11, 1, 4), "xyz ");
}

// Into a pipe or file as onto a terminal: UTF-8, CR LF as one line end; with
// ZWEIG_CP437 set the CP437 bytes as they are, for scripts that expect them.
TEST_F(CrtTest, PlainModeWritesLinesInUtf8OrAskedForInCp437) {
  struct Case {
    const char* cp437;  // the variable's value, nullptr: not set
    std::string out;
  };
  const Case cases[] = {
      {nullptr, "Kopiere Datei: K\u00c4SE.TXT \u25ba\nzwei\na\rb"},
      {"0", "Kopiere Datei: K\u00c4SE.TXT \u25ba\nzwei\na\rb"},
      {"", "Kopiere Datei: K\u00c4SE.TXT \u25ba\nzwei\na\rb"},
      {"1",
       "Kopiere Datei: K\x8E"
       "SE.TXT \x10\nzwei\na\rb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cp437 == nullptr ? "(unset)" : c.cp437);
    if (c.cp437 == nullptr) {
      unsetenv(kCp437OutputVariable);
    } else {
      setenv(kCp437OutputVariable, c.cp437, 1);
    }
    testing::internal::CaptureStdout();
    SetCrtPlainMode(true);
    CrtWrite(
        "Kopiere Datei: K\x8E"
        "SE.TXT \x10\r\n");
    CrtWriteLn("zwei");
    CrtWrite("a\rb");
    ClrScr();  // no screen: nothing happens
    GotoXY(5, 5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
    SetCrtPlainMode(false);
  }
  unsetenv(kCp437OutputVariable);
  EXPECT_EQ(PeekChar(1, 1), ' ');
}

// A terminal gets UTF-8 whether or not ZWEIG_CP437 asks pipes for CP437.
TEST_F(CrtTest, PlainModeOnATerminalWritesUtf8) {
  for (const bool asked : {false, true}) {
    SCOPED_TRACE(asked);
    if (asked) setenv(kCp437OutputVariable, "1", 1);
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    termios modes{};
    tcgetattr(slave, &modes);
    cfmakeraw(&modes);
    tcsetattr(slave, TCSANOW, &modes);
    std::fflush(stdout);
    int savedStdout = dup(STDOUT_FILENO);
    dup2(slave, STDOUT_FILENO);
    SetCrtPlainMode(true);
    CrtWrite("M\x81ller \xC9\xCD\xBB\r\n\x01\xFF.");
    std::fflush(stdout);
    dup2(savedStdout, STDOUT_FILENO);
    close(savedStdout);
    SetCrtPlainMode(false);
    unsetenv(kCp437OutputVariable);
    char buffer[128];
    ssize_t n = read(master, buffer, sizeof buffer);
    close(slave);
    close(master);
    ASSERT_GT(n, 0);
    // Glyphs in UTF-8, control bytes of the text as glyphs, 0xFF blank.
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)), "Müller ╔═╗\n☺ .");
  }
}

}  // namespace
